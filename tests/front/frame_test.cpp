// The frame renderer's text cells beyond the screenshots' eight dots: the
// 9-dot cells with line graphics, and the blink phases the window shows.

#include "front/frame.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace keel::front {
namespace {

constexpr Rgb kBlue = kPcColours[1], kGrey = kPcColours[7];

// Every glyph one line of dots 0 and 7 (the edges of the byte) on all rows.
std::vector<std::uint8_t> edge_font(int height) {
    return std::vector<std::uint8_t>(256 * height, 0x81);
}

TextScreen one_row(int columns, std::uint8_t ch, std::uint8_t attr) {
    TextScreen s;
    s.columns = columns;
    s.rows = 1;
    s.cells.assign(static_cast<std::size_t>(columns), Cell{ch, attr});
    s.cursor_start = 0x20;  // hidden
    return s;
}

TEST(FrameRenderer, NineDotCellsRepeatTheEighthDotOnlyForLineGraphics) {
    const std::vector<std::uint8_t> glyphs = edge_font(16);
    const Font font{16, glyphs};
    struct Case {
        std::uint8_t ch;
        bool line_graphics;
        Rgb ninth;
    };
    for (const Case c : {Case{0xC4, true, kGrey}, Case{0xDF, true, kGrey}, Case{0xE0, true, kBlue},
                         Case{0xBF, true, kBlue}, Case{0xC4, false, kBlue}}) {
        TextScreen s = one_row(80, c.ch, 0x17);
        s.char_height = 16;
        s.dot_width = 9;
        s.line_graphics = c.line_graphics;
        const Image img = render_frame(s, [&](int) { return font; });
        ASSERT_EQ(img.width, 720);
        EXPECT_EQ(img.at(0, 3), kGrey);  // dot 0
        EXPECT_EQ(img.at(1, 3), kBlue);
        EXPECT_EQ(img.at(7, 3), kGrey);  // dot 7
        EXPECT_EQ(img.at(8, 3), c.ninth) << int(c.ch) << " " << c.line_graphics;
        EXPECT_EQ(img.at(9, 3), kGrey);  // the next cell's dot 0
    }
    // 40 columns: every dot twice as wide, 9 of them a cell.
    TextScreen wide = one_row(40, 0xC4, 0x17);
    wide.char_height = 16;
    wide.dot_width = 9;
    wide.line_graphics = true;
    const Image img = render_frame(wide, [&](int) { return font; });
    ASSERT_EQ(img.width, 720);
    EXPECT_EQ(img.at(17, 0), kGrey);
    EXPECT_EQ(img.at(18, 0), kGrey);
    EXPECT_EQ(img.at(19, 0), kGrey);
    EXPECT_EQ(img.at(20, 0), kBlue);
}

TEST(FrameRenderer, BlinkPhasesHideBlinkingCharactersAndTheCursor) {
    std::vector<std::uint8_t> glyphs(256 * 8, 0x00);
    for (int y = 0; y < 8; ++y) glyphs['X' * 8 + y] = 0xFF;  // a solid X, blank elsewhere
    const Font font{8, glyphs};
    TextScreen s = one_row(80, 'X', 0x17);
    s.char_height = 8;
    s.at(0, 1).attr = 0x97;  // blinking
    s.at(0, 0).ch = ' ';
    s.cursor = {0, 0};
    s.cursor_start = 6;
    s.cursor_end = 7;
    const auto fonts = [&](int) { return font; };
    const Image lit = render_frame(s, fonts, {true, true});
    const Image dark = render_frame(s, fonts, {false, false});
    EXPECT_EQ(lit.at(8, 0), kGrey);   // the blinking cell shows its character
    EXPECT_EQ(dark.at(8, 0), kBlue);  // and then only its background
    EXPECT_EQ(lit.at(0, 7), kGrey);   // the cursor on lines 6-7
    EXPECT_EQ(dark.at(0, 7), kBlue);
    // With blink off, bit 7 brightens the background and nothing blinks.
    s.blink = false;
    EXPECT_EQ(render_frame(s, fonts, {false, true}).at(8, 0), kGrey);
}

TEST(FrameRenderer, BlinkPhaseByFrame) {
    struct Case {
        std::uint64_t frame;
        bool characters, cursor;
    };
    for (const Case c :
         {Case{0, true, true}, Case{7, true, true}, Case{8, true, false}, Case{15, true, false},
          Case{16, false, true}, Case{24, false, false}, Case{32, true, true}}) {
        const BlinkPhase p = blink_phase(c.frame);
        EXPECT_EQ(p.characters, c.characters) << c.frame;
        EXPECT_EQ(p.cursor, c.cursor) << c.frame;
    }
}

}  // namespace
}  // namespace keel::front
