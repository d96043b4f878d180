#pragma once
// What the interpreter keeps for sound, event trapping and graphics: the
// note queue and PLAY's settings, each trap's handler and state, and the
// graphics state of the screen mode (last point, colours, view, window).
// Nothing outside src/host/basic includes it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/basic/graphics.hpp"
#include "host/basic/interpreter.hpp"
#include "host/basic/music.hpp"

namespace keel::basic {

// One trap: its handler (a statement of the module's code, or -1), whether
// it is on, off or stopped, an event waiting for it, and whether its
// handler is running (which holds further events back until RETURN).
struct Trap {
    std::int32_t target = -1;
    EventAction state = EventAction::kOff;
    bool pending = false;
    bool in_handler = false;
};

// The trap numbers: 0 TIMER, 1-31 KEY(1)-KEY(31), 32 PLAY, 33-36 COM(1)-(4).
namespace trap_index {
constexpr int kTimer = 0, kKeys = 1, kKeyCount = 31, kPlay = 32, kCom = 33, kComCount = 4, kCount = 37;
}

// QuickBASIC's keyboard hook: int 09h runs the BIOS's handler, then a key
// it put in the buffer that a trap is on for is taken out again and its
// trap's event set.
class KeyTrapHook final : public NativeCode {
  public:
    KeyTrapHook(Machine& m, Interpreter::Media& media);
    ~KeyTrapHook();
    void run(Machine& m, Registers& r) override;

  private:
    Machine& m_;
    Interpreter::Media& media_;
    FarAddress previous_;
    FarAddress self_;
};

struct Interpreter::Media {
    explicit Media(Machine& m) : music(m), canvas(m) {}

    MusicQueue music;
    MusicState music_state;

    std::array<Trap, trap_index::kCount> traps{};
    std::uint64_t timer_interval = 0, timer_due = 0;
    int play_threshold = 0;
    // KEY 15-25: the shift flags and scan code each user key is.
    std::array<std::pair<std::uint8_t, std::uint8_t>, 11> user_keys{};
    // The handlers running, innermost last, each with the depth of GOSUBs
    // its RETURN comes back to.
    std::vector<std::pair<int, std::size_t>> handlers;
    // A handler just returned: the statement it came back to runs before
    // the next trap, so that a handler slower than its events still lets
    // the program go on.
    bool returned = false;
    std::unique_ptr<KeyTrapHook> key_hook;  // while a key trap has been on

    Canvas canvas;
    // VIEW: coordinates from the view's corner unless VIEW SCREEN.
    bool view_relative = false;
    // WINDOW: logical coordinates over the view, y growing upwards
    // unless WINDOW SCREEN.
    bool window = false, window_screen = false;
    double wx1 = 0, wy1 = 0, wx2 = 0, wy2 = 0;
    // The last point referenced, in logical coordinates (STEP's origin).
    double last_x = 0, last_y = 0;
    int foreground = 7;
    // DRAW's settings, kept between DRAWs.
    int draw_angle = 0;  // degrees, anticlockwise
    int draw_scale = 4;  // quarter pixels a unit
    // BSAVE's and BLOAD's file name and header in the data segment, made
    // on first use.
    std::uint16_t file_buffer = 0;
};

}  // namespace keel::basic
