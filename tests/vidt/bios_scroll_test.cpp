// The routines that clear and scroll through the video BIOS, on the active
// page (page 1 where the adapter has pages), in every text mode; the whole
// of video memory is compared with the expected screen.

#include "vidt/text_modes.hpp"

namespace keel {
namespace {

using A = Argument;
using testing::ScreenImage;

// Each test predicts the screen from a snapshot: it takes image(), edits the copy as the routine
// should, calls the routine through the host and compares with expect_screen. The routines are
// given no page number, so they must find the shown page themselves.
class BiosScreen : public testing::TextModeTest {
  protected:
    void SetUp() override {
        TextModeTest::SetUp();
        page = other_page();
        show_page(page);
    }
    // Blanks cells first ... last - 1 of the page, counted from its top left.
    void blank_run(ScreenImage& s, int first, int last, std::uint8_t attribute) {
        // The run is counted across line ends, so one call can blank several rows, and it is empty
        // when last is not above first. A cell holds the character in its low byte and the
        // attribute in its high byte.
        for (int k = first; k < last; ++k) s.set(page, k / columns(), k % columns(), 0x20 | attribute << 8);
    }
    int page = 0;
};

TEST_P(BiosScreen, ClearingBlanksFromTheCursorWithItsAttribute) {
    const int c = columns(), last_row = rows() - 1;
    struct Case {
        const char* routine;
        int row, column;          // the cursor, 0-based
        int first = 0, last = 0;  // CLRCOLS's columns
    };
    // The cursor positions include the corners, where a run shrinks to one cell or grows to a
    // whole line or page.
    std::vector<Case> cases = {
        {"CLREOL", 3, 10},
        {"CLREOL", 0, 0},
        {"CLREOL", last_row, c - 1},
        {"CLREOP", 3, 10},
        {"CLREOP", 24, c - 1},
        {"CLREOP", 0, 0},
        {"CLRSOL", 3, 10},
        {"CLRSOL", 5, 0},
        {"CLRSOL", last_row, c - 1},
        {"CLRSOP", 3, 10},
        {"CLRSOP", 0, 0},
        {"CLRSOP", last_row, c - 1},
        {"CLRCOLS", 3, 10, 5, 12},
        {"CLRCOLS", 3, 10, 1, c},
        {"CLRCOLS", 9, 0, 7, 7},
        // Last column before the first: no cells.
        {"CLRCOLS", 3, 10, 8, 7},
        {"CLRCOLS", 3, 10, 9, 3},
    };
    // Below row 25 CLREOP has nothing to clear: it assumes 25 rows.
    if (rows() > 25) cases.push_back({"CLREOP", 30, 5});
    // The screen is not refilled between cases, so each expectation starts from what the previous
    // case left.
    for (const Case& k : cases) {
        put_cursor(page, k.row, k.column);
        ScreenImage expected = image();
        const auto attribute = static_cast<std::uint8_t>(expected.cell(page, k.row, k.column) >> 8);
        // Both are cell counts from the page's top left: here is the cursor's cell, line the first
        // cell of its row.
        const int here = k.row * c + k.column, line = k.row * c;
        const std::string_view r = k.routine;
        if (r == "CLREOL") blank_run(expected, here, line + c, attribute);
        // The end is fixed at 25 rows. With the cursor on row index 30 the start lies past it, so
        // the run is empty.
        if (r == "CLREOP") blank_run(expected, here, 25 * c, attribute);
        if (r == "CLRSOL") blank_run(expected, line, here + 1, attribute);
        if (r == "CLRSOP") blank_run(expected, 0, here + 1, attribute);
        // 1-based inclusive columns become a half-open run: 5 to 12 covers offsets 4 to 11 of the
        // line, and 8 to 7 gives an empty run.
        if (r == "CLRCOLS") blank_run(expected, line + k.first - 1, line + k.last, attribute);
        if (r == "CLRCOLS")
            host->call(k.routine, {i(k.first), i(k.last)});
        else
            host->call(k.routine, {});
        const std::string what =
            std::string(r) + " at " + std::to_string(k.row) + "," + std::to_string(k.column);
        expect_screen(expected, what);
        // The routine must leave the cursor where it found it, row in the high byte and column in
        // the low.
        EXPECT_EQ(cursor(page), k.row << 8 | k.column) << what;
    }
}

TEST_P(BiosScreen, ScrollAndBkscrollMoveTheWindow) {
    const int c = columns(), r = rows();
    // The window 3,5 to 10,20 is 8 lines high: 7 keeps one line, 8 and 0 blank it all, and 256 + 3
    // acts as 3.
    struct Case {
        const char* routine;
        int r1, c1, r2, c2, lines;
    } cases[] = {
        {"SCROLL", 1, 1, r, c, 1},   {"SCROLL", 3, 5, 10, 20, 2},     {"SCROLL", 3, 5, 10, 20, 7},
        {"SCROLL", 3, 5, 10, 20, 0}, {"SCROLL", 3, 5, 10, 20, 8},     {"SCROLL", 3, 5, 10, 20, 256 + 3},
        {"BKSCROLL", 1, 1, r, c, 1}, {"BKSCROLL", 2, c - 9, r, c, 3}, {"BKSCROLL", 5, 5, 5, 5, 1},
        {"BKSCROLL", r, 1, r, c, 0}, {"BKSCROLL", 4, 2, 9, 3, 5},
    };
    for (const Case& k : cases) {
        // The moves read from this untouched copy; reading from expected would pick up lines
        // already moved.
        ScreenImage before = image();
        ScreenImage expected = before;
        const int top = k.r1 - 1, left = k.c1 - 1, height = k.r2 - k.r1 + 1;
        // Vacated lines take the attribute of the window's top left cell as it was before the
        // scroll.
        const auto attribute = static_cast<std::uint8_t>(before.cell(page, top, left) >> 8);
        int n = k.lines & 0xFF;
        if (n >= height) n = 0;  // the whole window blanked
        const bool up = std::string_view(k.routine) == "SCROLL";
        for (int y = 0; y < height; ++y)
            for (int x = left; x < k.c2; ++x) {
                const int from = up ? y + n : y - n;
                const bool vacated = n == 0 || from < 0 || from >= height;
                expected.set(page, top + y, x,
                             vacated ? 0x20 | attribute << 8 : before.cell(page, top + from, x));
            }
        host->call(k.routine, {i(k.r1), i(k.c1), i(k.r2), i(k.c2), i(k.lines)});
        const std::string what = std::string(k.routine) + " " + std::to_string(k.r1) + "," +
                                 std::to_string(k.c1) + "-" + std::to_string(k.r2) + "," +
                                 std::to_string(k.c2) + " by " + std::to_string(k.lines);
        expect_screen(expected, what);
        // The cursor stays on the window's top left cell.
        EXPECT_EQ(cursor(page), top << 8 | left) << what;
    }
}

TEST_P(BiosScreen, InslineAndDellineMoveTheLinesBelow) {
    const int c = columns(), r = rows();
    for (const char* routine : {"INSLINE", "DELLINE"})
        for (int row : {1, 7, r - 1, r}) {
            // An arbitrary position, checked again after the call, since these routines take their
            // row as an argument and must not move the cursor.
            put_cursor(page, 2, 3);
            ScreenImage before = image();
            ScreenImage expected = before;
            const bool insert = std::string_view(routine) == "INSLINE";
            const int at = row - 1;
            for (int y = at; y < r; ++y)
                for (int x = 0; x < c; ++x) {
                    const int from = insert ? y - 1 : y + 1;
                    // On the last row there is nothing below to move, so both routines just blank
                    // it.
                    const bool blank = row == r ? true : (insert ? y == at : y == r - 1);
                    if (row == r && y != at) continue;
                    // The new line's attribute is the routine's second argument, not one read from
                    // the screen. Choosing blank first also keeps from, which can be -1 or r here,
                    // from being used as a row.
                    expected.set(page, y, x, blank ? 0x5A20 : before.cell(page, from, x));
                }
            host->call(routine, {i(row), i(0x5A)});
            const std::string what = std::string(routine) + " " + std::to_string(row);
            expect_screen(expected, what);
            EXPECT_EQ(cursor(page), 2 << 8 | 3) << what;
        }
}

INSTANTIATE_TEST_SUITE_P(Modes, BiosScreen, ::testing::ValuesIn(testing::kTextModes),
                         testing::text_mode_name);

}  // namespace
}  // namespace keel
