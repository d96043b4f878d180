#pragma once
// The mouse driver's state, shared by its interrupt functions and its
// pointer drawing: a part of the machine, m.mouse(), present when the
// configuration loads the driver. Private to the driver.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/address.hpp"

namespace keel {
class Machine;
}

namespace keel::drivers::mouse {

constexpr int kMaxButtons = 3;
constexpr int kMaskLines = 16;

// What functions 16h and 17h save to and restore from the caller's buffer:
// everything the program has set or the driver has counted for it. The
// buttons held down belong to the hardware and are not part of it.
#pragma pack(push, 1)
struct SavedState {
    std::int16_t x, y;
    std::int16_t min_x, max_x, min_y, max_y;
    std::int16_t show_counter;  // 0 shown, below 0 hidden
    std::uint16_t press_count[kMaxButtons];
    std::int16_t press_x[kMaxButtons];
    std::int16_t press_y[kMaxButtons];
    std::uint16_t light_pen;
    std::int16_t hot_x, hot_y;
    std::uint16_t screen_mask[kMaskLines];
    std::uint16_t cursor_mask[kMaskLines];
};
#pragma pack(pop)
static_assert(sizeof(SavedState) == 102);
static_assert(offsetof(SavedState, screen_mask) == 38);

// One byte of video memory the pointer changed: put back on erase if it
// still holds what the pointer left there. In the EGA and VGA planar modes
// a byte of one display plane (0-3); elsewhere plain memory (plane -1).
struct Patch {
    std::uint32_t address;
    std::uint8_t original;
    std::uint8_t drawn;
    std::int8_t plane = -1;
};

struct State {
    int buttons = 2;
    std::uint16_t version_bcd = 0x0820;
    std::uint8_t type = 2;
    std::uint8_t irq = 4;
    std::uint16_t buttons_down = 0;
    SavedState s{};
    std::vector<Patch> drawn;
    FarAddress previous_10h{};  // the video BIOS under the driver's hook
};

// The virtual screen of the present video mode: 640 wide, 200 high in text
// and CGA modes, 350 or 480 in the EGA and VGA high-resolution modes, 8
// units a text row; 720 x 348 in Hercules graphics.
struct Extent {
    int width, height;
};
Extent screen_extent(Machine& m);

// Takes the pointer off the screen, and draws it where it now is when the
// show counter is 0.
void erase_pointer(Machine& m, State& st);
void draw_pointer(Machine& m, State& st);
inline void redraw_pointer(Machine& m, State& st) {
    erase_pointer(m, st);
    if (st.s.show_counter == 0) draw_pointer(m, st);
}

}  // namespace keel::drivers::mouse
