// CLREOL, CLREOP, CLRSOL, CLRSOP and CLRCOLS: blanks written through the
// video BIOS on the active page, with the attribute of the cell under the
// cursor. Function 09h runs on across the ends of rows, so one call blanks
// any stretch of consecutive cells.

#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace {

using namespace vidt;

// What each routine reads first: the active page and the column count, the
// attribute under the cursor, the cursor.
struct Place {
    std::uint8_t page, columns, attribute, row, column;
};

Place place(Machine& m) {
    const VideoState state = video_state(m);
    const std::uint8_t attribute = attribute_at_cursor(m, state.page);
    const Registers cursor = cursor_of(m, state.page);
    return {state.page, state.columns, attribute, cursor.dh(), cursor.dl()};
}

// A count that comes out below 1 (the cursor past the row's end, or past
// row 25 for CLREOP; CLRCOLS's last column before its first) names no
// cell, and nothing is blanked: as a 16-bit count for the BIOS it would
// blank the whole of the video segment, every page.
void blank(Machine& m, const Place& p, int count) {
    if (count > 0) write_blanks(m, p.page, p.attribute, static_cast<std::uint16_t>(count));
}

// Blanks count cells from (row, column) and puts the cursor back.
void blank_from(Machine& m, const Place& p, std::uint8_t row, std::uint8_t column, int count) {
    if (count <= 0) return;
    set_cursor(m, p.page, row, column);
    blank(m, p, count);
    set_cursor(m, p.page, p.row, p.column);
}

// The 0-based last row CLREOP clears to: it assumes 25 rows.
constexpr int kLastRowAssumed = 24;

}  // namespace

void CLREOL(Machine& m) {
    const Place p = place(m);
    blank(m, p, p.columns - p.column);
}

void CLREOP(Machine& m) {
    const Place p = place(m);
    // Below row 25 the count comes out below 1.
    blank(m, p, (p.columns - p.column) + (kLastRowAssumed - p.row) * p.columns);
}

void CLRSOL(Machine& m) {
    const Place p = place(m);
    blank_from(m, p, p.row, 0, p.column + 1);
}

void CLRSOP(Machine& m) {
    const Place p = place(m);
    blank_from(m, p, 0, 0, p.column + 1 + p.row * p.columns);
}

void CLRCOLS(Machine& m, IntegerRef first_column, IntegerRef last_column) {
    const std::uint8_t first = first_column.byte(m), last = last_column.byte(m);
    const Place p = place(m);
    blank_from(m, p, p.row, static_cast<std::uint8_t>(first - 1), last + 1 - first);
}

}  // namespace keel
