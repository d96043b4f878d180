#pragma once
// The window display: the machine's screen in a window of its own (SDL2),
// drawn by the same frame renderer as the screenshots and scaled to a 4:3
// monitor's shape; the host keyboard's keys as the PC keyboard's scan codes
// into the keyboard controller, the host pointer as the mouse. Frames follow
// the display's vertical retrace in machine time (60 or 70 a second in real
// time); a program waiting for input blocks in the window system's event
// wait until the machine has something to do, so it costs the host next to
// nothing.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "front/keys.hpp"
#include "front/png.hpp"
#include "front/scancodes.hpp"
#include "front/session.hpp"
#include "front/window_geometry.hpp"
#include "platform/machine.hpp"

namespace keel::front {

// Why a window cannot open here (no X11 or Wayland display named in the
// environment), or nothing when one may.
std::optional<std::string> window_unavailable(const char* display, const char* wayland_display);

// The window system would not give a window (no display server, or none
// that answers).
class WindowUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct WindowHandles;

class WindowSession final : public LiveDisplay {
  public:
    struct Options {
        std::string leave_key{KeyDecoder::kDefaultLeave};
        std::string screenshot_key{KeyDecoder::kDefaultScreenshot};
        // Numbered screenshots are written beside this name (keel-001.png).
        std::filesystem::path screenshot_base = "keel.png";
        std::string title = "keel";
        // The fewest host nanoseconds between two frames (a fast virtual
        // clock does not flood the window).
        std::uint64_t min_host_frame_ns = 1'000'000'000 / 100;
    };
    using Hooks = TerminalSession::Hooks;

    // Throws std::invalid_argument for a bad key name in the options.
    WindowSession(Options options, Hooks hooks, HostTime& host);
    ~WindowSession() override;
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // Opens the window; throws WindowUnavailable when it cannot.
    void start(Machine& m) override;
    void stop() override;
    bool running() const { return running_; }

    // Takes what the window system reports and passes the next input on
    // (true when something reached the machine); draws a frame now.
    bool pump_input(Machine& m);
    void draw(Machine& m);
    // Writes what the window shows as the next numbered screenshot.
    std::filesystem::path screenshot();

    bool waiting(Machine& m, InputWait what) override;
    void polled(Machine& m) override;

  private:
    // Input for the machine, one item per input check: a key's scan code
    // bytes, or the mouse at a window point with its buttons.
    struct MouseState {
        int window_x = 0, window_y = 0;
        std::uint8_t buttons = 0;
        bool move = false;  // a move, which a later move replaces
    };
    using Pending = std::variant<std::vector<std::uint8_t>, MouseState>;

    void schedule_frame(Machine& m);
    void frame_tick(Machine& m);
    void collect_events(Machine& m);
    void key_event(int usage, bool down, bool repeat);
    // The mouse at a window point: a move (joined to a move before it) or a
    // change of the buttons.
    void mouse_at(int window_x, int window_y, bool move);
    void release_all_keys();
    bool deliver_one(Machine& m);
    void present();
    int wait_timeout_ms(Machine& m) const;
    std::uint64_t frame_cycles(Machine& m) const;
    HeldModifiers held() const;
    bool is_command(const KeyStroke& command, int usage) const;
    void set_capture(bool on);

    Options options_;
    Hooks hooks_;
    HostTime& host_;
    KeyStroke leave_key_, screenshot_key_;
    std::unique_ptr<WindowHandles> sdl_;
    Machine* machine_ = nullptr;
    bool running_ = false;
    bool leave_ = false;
    bool captured_ = false;
    bool pointer_inside_ = false;
    std::deque<Pending> pending_;
    std::set<int> down_;        // usages down, as the PC got them
    std::set<int> swallowed_;   // the display's own keys, down: their releases go nowhere
    std::uint8_t buttons_ = 0;  // the driver's button bits
    std::uint64_t frame_count_ = 0;
    std::uint64_t last_frame_ns_ = 0;
    std::uint64_t last_poll_ns_ = 0;
    int screenshots_ = 0;
    std::optional<Screen> last_screen_;
    BlinkPhase last_phase_;
    Image last_image_;
    PictureRect rect_;
    PointerSpace space_;
    bool host_pointer_hidden_ = false;
    // Cleared when the session ends, so that a frame still scheduled on the
    // machine does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace keel::front
