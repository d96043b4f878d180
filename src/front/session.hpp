#pragma once
// The live display: the machine's screen in the user's terminal, the
// terminal's keys and mouse as the PC's. The session puts the terminal in
// raw mode on the alternate screen with mouse reporting, draws frames at a
// rate bounded by the machine clock (and by the host's, so a fast virtual
// clock does not flood the terminal), turns input into scan codes and mouse
// events, and gives the terminal back as it found it on every way out: stop(),
// the destructor (a runtime error or machine fault unwinding), and the
// signals that end or stop a process. While it runs, whatever the process
// writes to stderr goes to a log file (or is held back and written to stderr
// when the display has ended), so that only the machine's screen reaches
// the terminal.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include <termios.h>

#include "front/keys.hpp"
#include "front/png.hpp"
#include "front/renderer.hpp"
#include "front/snapshot.hpp"
#include "front/terminfo.hpp"
#include "platform/machine.hpp"

namespace keel::front {

// How a key name is shown to the user: "ctrl+f12" as "Ctrl+F12".
std::string key_label(std::string_view name);

// The user pressed the leave key: the run ends at once.
class DisplayLeft : public std::exception {
public:
    const char* what() const noexcept override { return "the user left the program"; }
};

// A mouse event for the mouse driver: the report, and the pointer position
// in the driver's virtual coordinates (text cells are 8 units high and
// 640 / columns wide; 320-pixel graphics modes count x in half pixels).
struct MouseInput {
    MouseReport report;
    int x = 0, y = 0;
};

// A live display of the machine (the terminal's or the window's): it takes
// over its device when the run starts and gives it back when it ends, and
// is the machine's input source meanwhile.
class LiveDisplay : public InputSource {
public:
    // Throws std::runtime_error (device untouched) when it cannot start.
    virtual void start(Machine& m) = 0;
    // Gives the device back; safe to call twice.
    virtual void stop() = 0;
    // The program has ended: its last screen stays, with the prompt, until
    // the user has seen it (a display that cannot show one returns at once).
    virtual void hold_final_screen(Machine&, std::string_view /*prompt*/) {}
};

struct SignalRestore;

class TerminalSession final : public LiveDisplay {
public:
    struct Options {
        std::string leave_key{KeyDecoder::kDefaultLeave};
        std::string screenshot_key{KeyDecoder::kDefaultScreenshot};
        // Numbered screenshots are written beside this name (keel-001.png).
        std::filesystem::path screenshot_base = "keel.png";
        // Where diagnostics go while the display runs; empty: held back and
        // written to stderr afterwards.
        std::filesystem::path log_file;
        double frames_per_second = 30;  // of machine time
        std::uint64_t min_host_frame_ns = 1'000'000'000 / 60;
        std::uint64_t esc_timeout_ns = 30'000'000;
    };
    // What the session needs from the rest of the machine; the runner
    // connects them. Unset hooks leave that part out.
    struct Hooks {
        // Scan code bytes for the keyboard controller (default:
        // devices::keyboard_send, one byte at a time).
        std::function<void(Machine&, std::span<const std::uint8_t>)> keyboard;
        // Mouse events for the mouse driver.
        std::function<void(Machine&, const MouseInput&)> mouse;
        // The cell where the driver shows its text pointer, if it does.
        std::function<std::optional<CellPosition>(Machine&)> pointer;
        // The adapter's planes, palette and Hercules switch.
        std::function<const VideoHardware&(Machine&)> video;
        // The machine's font for a character height (8, 14, 16).
        std::function<std::optional<Font>(Machine&, int height)> font;
        // Whether the mouse driver shows its pointer now (the window then
        // hides the host's over it).
        std::function<bool(Machine&)> pointer_shown;
    };

    // in_fd and out_fd are the terminal (usually 0 and 1). Throws
    // std::invalid_argument for a bad key name in the options.
    TerminalSession(int in_fd, int out_fd, TerminalCapabilities caps, Options options, Hooks hooks, HostTime& host);
    ~TerminalSession() override;
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Takes over the terminal and starts the frame loop on the machine;
    // throws std::runtime_error (terminal untouched) when it cannot.
    void start(Machine& m) override;
    // Gives the terminal back; safe to call twice.
    void stop() override;
    bool running() const { return running_; }

    // Reads what the terminal sent and passes it on (true when a key or a
    // mouse event reached the machine); draws a frame now.
    bool pump_input(Machine& m);
    void draw(Machine& m);
    // The program has ended: draws its last screen and keeps it, with a line
    // of the display's own (not the machine's) on the terminal's last row,
    // until the user presses a key, clicks or presses the leave key; what
    // was typed before the line appeared does not count. Returns at once
    // when the session is not running or its input has closed.
    void hold_final_screen(Machine& m, std::string_view prompt) override;
    // Writes the next numbered screenshot; returns its name.
    std::filesystem::path screenshot(Machine& m);

    std::uint64_t frames_drawn() const { return frames_; }

    // InputSource: the program waits for a key or looks for one. A wait
    // blocks on the terminal until the machine's next event is due (under
    // real time; a frame under virtual time), so a waiting program costs
    // the host next to nothing.
    bool waiting(Machine& m, InputWait what) override;
    void polled(Machine& m) override;

private:
    void schedule_frame(Machine& m);
    void frame_tick(Machine& m);
    // Passes one event on; true when it reached the machine at once.
    bool handle(Machine& m, const InputEvent& e);
    bool deliver_one_key(Machine& m);
    // How long a wait may block on the terminal, in milliseconds.
    int wait_timeout_ms(Machine& m) const;
    TerminalSize terminal_size() const;
    Screen snapshot(Machine& m) const;
    void write_all(const std::string& bytes) const;
    void redirect_diagnostics();
    void restore_diagnostics();

    int in_fd_, out_fd_;
    TerminalCapabilities caps_;
    Options options_;
    Hooks hooks_;
    HostTime& host_;
    KeyDecoder decoder_;
    TextRenderer renderer_;
    Machine* machine_ = nullptr;
    bool running_ = false;
    termios saved_termios_{};
    int saved_stderr_ = -1;
    int log_fd_ = -1;
    bool log_is_temporary_ = false;
    std::uint64_t frame_cycles_ = 0;
    std::uint64_t last_frame_ns_ = 0;
    std::uint64_t last_input_ns_ = 0;
    std::uint64_t frames_ = 0;
    int screenshots_ = 0;
    std::vector<KeyStroke> keys_;  // waiting for the keyboard, one per input check
    bool leave_ = false;
    TerminalSize last_size_;
    std::optional<Screen> last_screen_;  // what the last frame drew
    std::uint64_t last_poll_ns_ = 0;
    // What the last frame showed, for placing mouse events.
    struct Geometry {
        bool text = true;
        int width = 80, height = 25;  // columns and rows, or pixels
        TerminalSize cells;           // the picture's cells in the terminal
        int first_row = 0;            // the text row at the terminal's top
    };
    std::optional<Geometry> geometry_;
    std::unique_ptr<SignalRestore> signal_record_;
    bool keyboard_pushed_ = false;  // the terminal reports key events
    // Cleared when the session ends, so that a frame still scheduled on the
    // machine does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Terminal bytes that switch the live display's modes on and off.
inline constexpr std::string_view kEnterDisplay = "\x1b[?1049h\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?25l";
inline constexpr std::string_view kLeaveDisplay =
    "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";
// The progressive keyboard enhancement: the query a terminal that has it
// answers (CSI ? flags u), and the flags the display pushes when it does,
// then pops: disambiguated keys (1), event types (2), all keys as escape
// codes (8) and the text they type (16).
inline constexpr std::string_view kQueryKeyboard = "\x1b[?u";
inline constexpr std::string_view kPushKeyboard = "\x1b[>27u";
inline constexpr std::string_view kPopKeyboard = "\x1b[<u";

}  // namespace keel::front
