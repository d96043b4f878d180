// The routines that shift and recolour windows straight in video memory:
// page 0 (RECOLORAREA: the page argument, 4096 bytes a page, on colour),
// rows 160 bytes apart after the first, in every text mode; the whole of
// video memory is compared with the expected screen.

#include "vidt/text_modes.hpp"

namespace keel {
namespace {

using testing::ScreenImage;

class DirectArea : public testing::TextModeTest {
  protected:
    // Byte offset of cell x of row y of a window whose first cell is at
    // first: the rows after the first are 160 bytes apart.
    static std::uint16_t cell_at(std::uint16_t first, int y, int x) {
        return static_cast<std::uint16_t>(first + y * 160 + 2 * x);
    }
};

TEST_P(DirectArea, LscrollAndRscrollShiftTheWindowsCharactersAndAttributes) {
    const int c = columns();
    struct Case {
        const char* routine;
        int r1, c1, r2, c2, columns;
    } cases[] = {
        {"LSCROLL", 3, 5, 8, 30, 4},
        {"RSCROLL", 3, 5, 8, 30, 4},
        {"LSCROLL", 1, 1, 25, 80, 1},
        {"RSCROLL", 1, 1, 25, 80, 79},
        {"LSCROLL", 2, 10, 4, 20, 0},   // 0: the whole width; characters blanked, attributes kept
        {"RSCROLL", 2, 10, 4, 20, 12},  // more than the width: the same
        {"LSCROLL", 6, 7, 6, 7, 1},     // one column by one: blanked
        {"RSCROLL", 20, 71, 25, 80, 3},
        {"LSCROLL", 25, 1, 25, 80, 256 + 2},
        // A window whose last row or column comes before its first: nothing.
        {"LSCROLL", 5, 10, 5, 9, 1},
        {"RSCROLL", 5, 10, 4, 20, 1},
        {"LSCROLL", 9, 1, 3, 10, 2},
    };
    for (const Case& k : cases) {
        ScreenImage before = image();
        ScreenImage expected = before;
        const int width = k.c2 - k.c1 + 1, height = k.r2 - k.r1 + 1;
        const auto first = static_cast<std::uint16_t>((k.r1 - 1) * 2 * c + (k.c1 - 1) * 2);
        int n = k.columns & 0xFF;
        if (n == 0 || n > width) n = width;
        const bool left = std::string_view(k.routine) == "LSCROLL";
        for (int y = 0; width > 0 && y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint16_t at = cell_at(first, y, x);
                const int from = left ? x + n : x - n;
                if (from >= 0 && from < width)
                    expected.put(at, before.at(cell_at(first, y, from)));
                else
                    expected.byte(at) = 0x20;  // the character only
            }
        host->call(k.routine, {i(k.r1), i(k.c1), i(k.r2), i(k.c2), i(k.columns)});
        expect_screen(expected, std::string(k.routine) + " " + std::to_string(k.r1) + "," +
                                    std::to_string(k.c1) + "-" + std::to_string(k.r2) + "," +
                                    std::to_string(k.c2) + " by " + std::to_string(k.columns));
    }
}

TEST_P(DirectArea, RecolorChangesOnlyMatchingAttributesOfTheFirst2000Cells) {
    // The old attribute also stands in character bytes, past the 2000
    // cells and on page 1: none of those change.
    m->memory().fill(video_segment(), 0, 0x8000, 0x3C);
    for (std::uint16_t k = 0; k < 4000; k += 6)
        m->memory().write8(video_segment(), static_cast<std::uint16_t>(k + 1), 0x17);
    ScreenImage expected = image();
    for (std::uint16_t k = 1; k < 4000; k += 2)
        if (expected.byte(k) == 0x3C) expected.byte(k) = 0x4F;
    host->call("RECOLOR", {i(0x3C), i(0x100 | 0x4F)});  // read as bytes
    expect_screen(expected, "RECOLOR");
    EXPECT_TRUE(status.reads().empty());
}

TEST_P(DirectArea, RecolorareaSetsTheAttributesOfTheRectangle) {
    struct Case {
        int r1, c1, r2, c2, page, fast;
    } cases[] = {
        {1, 1, 25, 80, 0, 1},
        {4, 6, 9, 30, 1, 1},
        {25, 80, 25, 80, 0, 1},
        {12, 1, 12, 80, 2, 256},
        {3, 70, 7, 80, 1, 0},
        {10, 10, 10, 10, 0, 0},
        // A window whose last row or column comes before its first: nothing.
        {5, 10, 4, 20, 0, 1},
        {5, 10, 8, 9, 1, 0},
    };
    for (const Case& k : cases) {
        ScreenImage expected = image();
        const int page = colour() ? k.page : 0;  // 4096 bytes a page; monochrome has one
        const bool empty = k.r2 < k.r1 || k.c2 < k.c1;
        for (int y = k.r1 - 1; !empty && y < k.r2; ++y)
            for (int x = k.c1 - 1; x < k.c2; ++x)
                expected.byte(static_cast<std::uint16_t>(page * 4096 + (y * 80 + x) * 2 + 1)) = 0x2D;
        status.clear();
        host->call("RECOLORAREA", {i(k.r1), i(k.c1), i(k.r2), i(k.c2), i(0x2D), i(k.page), i(k.fast)});
        const std::string what = "RECOLORAREA " + std::to_string(k.r1) + "," + std::to_string(k.c1) + "-" +
                                 std::to_string(k.r2) + "," + std::to_string(k.c2) + " page " +
                                 std::to_string(k.page) + " fast " + std::to_string(k.fast);
        expect_screen(expected, what);
        // A retrace wait before each cell when the flag is 0, on colour only.
        const std::size_t cells = empty ? 0 : static_cast<std::size_t>((k.r2 - k.r1 + 1) * (k.c2 - k.c1 + 1));
        EXPECT_EQ(status.waits().size(), k.fast == 0 && colour() ? cells : 0u) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DirectArea, ::testing::ValuesIn(testing::kTextModes),
                         testing::text_mode_name);

}  // namespace
}  // namespace keel
