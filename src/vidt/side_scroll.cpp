// LSCROLL and RSCROLL: a window of page 0 shifted sideways, straight in
// video memory. The first row is found with the BIOS's column count; the
// rows after it are 160 bytes apart, as in an 80-column mode.

#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace {

using namespace vidt;

enum class Side : std::uint8_t { kLeft, kRight };

void shift(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2, IntegerRef columns,
           Side side) {
    const std::uint8_t top = r1.byte(m), bottom = r2.byte(m), first = c1.byte(m), last = c2.byte(m);
    // A window whose last row or column comes before its first names no
    // cell. (Taken as a byte count, its height would wrap round to 256
    // rows or more across the whole of the video segment.)
    if (bottom < top || last < first) return;
    const Screen s = screen_by_colour_port(m);
    const int width = last - first + 1, height = bottom - top + 1;
    int n = columns.byte(m);
    if (n == 0 || n > width) n = width;
    const auto kept = static_cast<std::uint32_t>(width - n);
    Memory& mem = m.memory();
    auto row = static_cast<std::uint16_t>((top - 1) * 2 * column_word(m) + (first - 1) * 2);
    for (int y = 0; y < height; ++y, row = static_cast<std::uint16_t>(row + kFixedRowBytes)) {
        const auto moved = static_cast<std::uint16_t>(row + 2 * n);
        if (side == Side::kLeft) {
            mem.copy(s.segment, row, s.segment, moved, 2 * kept);
            store_half(m, s.segment, static_cast<std::uint16_t>(row + 2 * kept),
                       static_cast<std::uint32_t>(n), Half::kCharacter, kBlank);
        } else {
            mem.copy(s.segment, moved, s.segment, row, 2 * kept);
            store_half(m, s.segment, row, static_cast<std::uint32_t>(n), Half::kCharacter, kBlank);
        }
    }
}

}  // namespace

void LSCROLL(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2, IntegerRef columns) {
    shift(m, r1, c1, r2, c2, columns, Side::kLeft);
}

void RSCROLL(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2, IntegerRef columns) {
    shift(m, r1, c1, r2, c2, columns, Side::kRight);
}

}  // namespace keel
