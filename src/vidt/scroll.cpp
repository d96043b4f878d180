// SCROLL, BKSCROLL, INSLINE and DELLINE: windows and lines of the active
// page moved up or down by the video BIOS's scroll.

#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace vidt {
namespace {

// BIOSSCROLL, which SCROLL and BKSCROLL share: the cursor goes to the
// window's top left cell, whose attribute fills the vacated lines; a line
// count that is not smaller than the window's height becomes 0, which the
// BIOS takes as blanking the whole window.
void bios_scroll(Machine& m, Scroll direction, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2,
                 IntegerRef lines) {
    const std::uint8_t top = r1.byte(m), bottom = r2.byte(m);
    const auto left = static_cast<std::uint8_t>(c1.byte(m) - 1);
    const std::uint8_t page = video_state(m).page;
    set_cursor(m, page, static_cast<std::uint8_t>(top - 1), left);
    const std::uint8_t attribute = attribute_at_cursor(m, page);
    std::uint8_t count = lines.byte(m);
    if (count >= bottom - top + 1) count = 0;
    scroll_window(m, direction, count, attribute, static_cast<std::uint8_t>(top - 1), left,
                  static_cast<std::uint8_t>(bottom - 1), static_cast<std::uint8_t>(c2.byte(m) - 1));
}

// INSLINE and DELLINE: the lines from the row to the last move by one. On
// the last row there is nothing to move, and the row is blanked in place
// with the cursor kept where it was.
void move_lines_from(Machine& m, IntegerRef row, IntegerRef attribute, Scroll direction) {
    const ScreenRows screen = screen_rows(m);
    const std::uint8_t r = row.byte(m), a = attribute.byte(m);
    if (r == screen.rows) {
        const std::uint8_t page = video_state(m).page;
        const Registers cursor = cursor_of(m, page);
        set_cursor(m, page, static_cast<std::uint8_t>(r - 1), 0);
        write_blanks(m, page, a, screen.columns);
        set_cursor(m, page, cursor.dh(), cursor.dl());
        return;
    }
    scroll_window(m, direction, 1, a, static_cast<std::uint8_t>(r - 1), 0,
                  static_cast<std::uint8_t>(screen.rows - 1), static_cast<std::uint8_t>(screen.columns - 1));
}

}  // namespace
}  // namespace vidt

using namespace vidt;

void SCROLL(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2, IntegerRef lines) {
    bios_scroll(m, Scroll::kUp, r1, c1, r2, c2, lines);
}

void BKSCROLL(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2, IntegerRef lines) {
    bios_scroll(m, Scroll::kDown, r1, c1, r2, c2, lines);
}

void INSLINE(Machine& m, IntegerRef row, IntegerRef attribute) {
    move_lines_from(m, row, attribute, Scroll::kDown);
}

void DELLINE(Machine& m, IntegerRef row, IntegerRef attribute) {
    move_lines_from(m, row, attribute, Scroll::kUp);
}

}  // namespace keel
