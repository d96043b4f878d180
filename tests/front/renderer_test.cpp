/*
 * Checks the exact bytes a TextRenderer sends to a terminal, and the glyph grid, colours and
 * cursor shape behind them. A test builds a TextScreen or PixelScreen by hand, passes it with a
 * terminal size to frame, and compares the returned string or searches it. The renderer keeps what
 * it sent last, so a later call on the same object returns just the difference; cases that need a
 * full redraw use a new renderer, change the mode or size, or call invalidate. The grid from
 * layout carries no escape bytes, so tests can index it by row times terminal width plus column.
 */
#include "front/renderer.hpp"

#include <gtest/gtest.h>

namespace keel::front {
namespace {

// Fills the page with blanks in attribute 07h, light grey on black, and leaves the other fields at
// their defaults. The cell count must equal columns times rows, because tests change the two sizes
// together with the cells.
TextScreen small_screen(int columns, int rows) {
    TextScreen s;
    s.columns = columns;
    s.rows = rows;
    s.cells.assign(static_cast<std::size_t>(columns * rows), Cell{0x20, 0x07});
    return s;
}

// Does not wrap at the end of a row, so the caller must keep the text inside it. The cast turns a
// char into a character code of 0 to 255 even where char is signed.
void put(TextScreen& s, int row, int column, std::string_view text, std::uint8_t attr) {
    for (char ch : text) s.at(row, column++) = Cell{static_cast<std::uint8_t>(ch), attr};
}

TEST(Renderer, FirstFrameDrawsEveryCellWithGlyphsColoursAndCursor) {
    TextScreen s = small_screen(3, 2);
    put(s, 0, 0, "Hi\x01", 0x07);
    // 1Eh splits into background 1, blue, and foreground 14, yellow, which gives 255,255,85 on
    // 0,0,170 in the expected bytes.
    s.at(0, 2).attr = 0x1E;
    s.at(1, 0).ch = 0xC9;
    s.at(1, 2).attr = 0x70;
    s.cursor = {1, 1};
    TextRenderer r(ColourDepth::kTrue);
    // A colour is sent when it changes and matters: the last cell is a blank with attribute 70h,
    // so its new black foreground is left out and just the grey background goes out. The closing
    // move needs a column alone, since drawing ended on the cursor's row.
    EXPECT_EQ(r.frame(s, {5, 3}),
              "\x1b[0m\x1b[H\x1b[2J"
              "\x1b[0;38;2;170;170;170;48;2;0;0;0mHi"
              "\x1b[38;2;255;255;85;48;2;0;0;170m\xE2\x98\xBA"  // white smiling face
              "\x1b[2H\x1b[38;2;170;170;170;48;2;0;0;0m\xE2\x95\x94 "
              "\x1b[48;2;170;170;170m "
              "\x1b[2G\x1b[3 q\x1b[?25h");  // underline cursor at row 2, column 2
    EXPECT_EQ(r.frame(s, {5, 3}), "") << "an unchanged screen sends nothing";
}

TEST(Renderer, EightCellClockChangeSendsTensOfBytes) {
    TextScreen s;  // 80 x 25, blank
    s.cursor = {24, 0};
    TextRenderer r(ColourDepth::kTrue);
    const std::string first = r.frame(s, {80, 25});
    // 80 x 25 is 2000 cells of at least one byte, and the opening escapes push the total above
    // that.
    EXPECT_GT(first.size(), 2000u);

    put(s, 0, 72, "12:34:56", 0x1F);
    const std::string clock = r.frame(s, {80, 25});
    EXPECT_EQ(clock, "\x1b[1;73H\x1b[38;2;255;255;255;48;2;0;0;170m12:34:56\x1b[25H");
    EXPECT_LT(clock.size(), 64u);

    // Column 79 held the 6 of 56, so one cell differs. The colours are still set in the terminal
    // from the previous frame and are not sent again.
    put(s, 0, 79, "7", 0x1F);
    EXPECT_EQ(r.frame(s, {80, 25}), "\x1b[1;80H7\x1b[25H");
}

TEST(Renderer, ColoursFollowTheTerminalsDepth) {
    TextScreen s = small_screen(1, 1);
    s.at(0, 0) = Cell{'A', 0x1E};
    s.cursor_start = 0x20;  // hidden
    struct Case {
        ColourDepth depth;
        // For 256 colours, yellow FFFF55h is nearest to cube steps 5,5,1: 16 + 36*5 + 6*5 + 1 =
        // 227. Blue 0000AAh is nearest to step 3: 16 + 3 = 19. In 16 colours the PC's blue 1
        // becomes ANSI 4, hence 44.
        const char* sgr;
    } cases[] = {{ColourDepth::kTrue, "0;38;2;255;255;85;48;2;0;0;170"},
                 {ColourDepth::k256, "0;38;5;227;48;5;19"},
                 {ColourDepth::k16, "0;93;44"}};
    for (const Case& c : cases) {
        TextRenderer r(c.depth);
        EXPECT_EQ(r.frame(s, {1, 1}), std::string("\x1b[0m\x1b[H\x1b[2J\x1b[") + c.sgr + "mA\x1b[?25l");
    }
    EXPECT_EQ(nearest_pc_colour({0xA0, 0x50, 0x10}), 6);  // brown
    // Grey ramp entry 248 is 8 + 10*16 = 168, 2 away from 170; the closest cube level is 175, 5
    // away.
    EXPECT_EQ(xterm256_index({0xAA, 0xAA, 0xAA}), 248);    // nearer the grey ramp than the cube
}

TEST(Renderer, AttributeBitSevenBlinksOrBrightensTheBackground) {
    TextScreen s = small_screen(1, 1);
    // 9Eh has bit 7 set, background 1 and foreground 14. With blink on, bit 7 becomes SGR 5 and
    // the background stays 44; with blink off it joins the background as colour 9, sent as 104.
    s.at(0, 0) = Cell{'B', 0x9E};
    s.cursor_start = 0x20;
    TextRenderer blinking(ColourDepth::k16);
    EXPECT_NE(blinking.frame(s, {1, 1}).find("\x1b[0;5;93;44mB"), std::string::npos);
    s.blink = false;
    TextRenderer bright(ColourDepth::k16);
    EXPECT_NE(bright.frame(s, {1, 1}).find("\x1b[0;93;104mB"), std::string::npos);
}

TEST(Renderer, MonochromeAttributesAndTheMousePointer) {
    TextScreen s = small_screen(4, 1);
    s.mono = true;
    s.cursor_scale = 14;
    s.cursor_start = 0x20;
    put(s, 0, 0, "abcd", 0x07);
    s.at(0, 1).attr = 0x01;  // underline
    s.at(0, 2).attr = 0x70;  // reverse
    s.at(0, 3).attr = 0x0F;  // intense
    TextRenderer r(ColourDepth::k16);
    // Changes are sent one by one: b adds underline with 4, c ends it with 24 and swaps the
    // colours, and d goes to bright white on black without a full reset.
    EXPECT_EQ(r.frame(s, {4, 1}),
              "\x1b[0m\x1b[H\x1b[2J\x1b[0;37;40ma\x1b[4mb\x1b[24;30;47mc\x1b[97;40md\x1b[?25l");

    TextScreen c = small_screen(2, 1);
    c.cursor_start = 0x20;
    c.pointer = CellPosition{0, 1};
    put(c, 0, 0, "xy", 0x17);
    EXPECT_EQ(cell_look(c, 0, 1).fg, kPcColours[0]);  // 17h XOR 77h = 60h: black on brown
    EXPECT_EQ(cell_look(c, 0, 1).bg, kPcColours[6]);
    EXPECT_EQ(cell_look(c, 0, 0).bg, kPcColours[1]);
}

TEST(Renderer, CursorShapeFromTheBiosScanLines) {
    struct Case {
        std::uint8_t start, end;
        int height;
        // Bit 5 of the start line hides the cursor, as in 26h, and so does a start after the end,
        // as in 8 to 7. Otherwise the covered share of the cell decides: 14 to 15 of 16 lines is
        // an underline, 2 to 13 a block.
        CursorKind kind;
    } cases[] = {
        {6, 7, 8, CursorKind::kUnderline},    {0, 7, 8, CursorKind::kBlock},
        {11, 12, 14, CursorKind::kUnderline}, {0x26, 7, 8, CursorKind::kHidden},
        {8, 7, 8, CursorKind::kHidden},       {14, 15, 16, CursorKind::kUnderline},
        {2, 13, 16, CursorKind::kBlock},
    };
    for (const Case& c : cases) {
        TextScreen s;
        s.cursor_start = c.start, s.cursor_end = c.end, s.cursor_scale = c.height;
        EXPECT_EQ(cursor_kind(s), c.kind) << int(c.start) << "-" << int(c.end);
    }
    TextScreen off;
    off.cursor = {25, 0};  // below the last row
    EXPECT_EQ(cursor_kind(off), CursorKind::kHidden);

    TextScreen s = small_screen(2, 1);
    TextRenderer r(ColourDepth::k16);
    r.frame(s, {2, 1});
    s.cursor = {0, 1};
    s.cursor_start = 0;
    EXPECT_EQ(r.frame(s, {2, 1}), "\x1b[2G\x1b[1 q");  // moved, now a block
    s.cursor_start = 0x20;
    // A hidden cursor needs neither position nor shape, so one escape is the whole frame.
    EXPECT_EQ(r.frame(s, {2, 1}), "\x1b[?25l");
}

TEST(Renderer, GraphicsAsHalfBlocksWithAStatusLine) {
    PixelScreen p;
    p.mode = 0x04;
    p.name = "CGA 4x4";
    p.width = 4, p.height = 4;
    p.palette[1] = {255, 0, 0};
    p.palette[2] = {0, 0, 255};
    // Top half red over blue in the left column pair; all red on the right.
    p.pixels = {1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    TextRenderer r(ColourDepth::kTrue);
    r.set_graphics_hint("Ctrl+F12 saves a screenshot");
    // The last of the three terminal rows is the status line, leaving two for the picture. A cell
    // shows two pixel rows, the upper in the foreground and the lower in the background, so 4 x 4
    // pixels fit in 4 x 2 cells.
    const std::vector<TextRenderer::Glyph> cells = r.layout(p, {4, 3});
    ASSERT_EQ(cells.size(), 12u);
    EXPECT_EQ(TextRenderer::picture_cells(p, {4, 3}), (TerminalSize{4, 2}));
    EXPECT_EQ(cells[0].ch, U'\u2580');
    EXPECT_EQ(cells[0].look.fg, (Rgb{255, 0, 0}));
    EXPECT_EQ(cells[0].look.bg, (Rgb{0, 0, 255}));
    EXPECT_EQ(cells[2].ch, U' ');  // one colour: a blank in that colour
    EXPECT_EQ(cells[2].look.bg, (Rgb{255, 0, 0}));
    EXPECT_EQ(cells[8].ch, U'G');  // status line
    const std::string bytes = r.frame(p, {80, 25});
    EXPECT_NE(bytes.find("Graphics mode 04h (CGA 4x4): Ctrl+F12 saves a screenshot"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[?25l"), std::string::npos);

    // A larger picture is averaged down to the terminal.
    PixelScreen big;
    big.width = 640, big.height = 200;
    big.pixels.assign(640 * 200, 0);
    for (int x = 0; x < 640; x += 2) big.pixels[static_cast<std::size_t>(x)] = 15;  // top line, every other
    big.palette[15] = {255, 255, 255};
    const TerminalSize cells_size = TextRenderer::picture_cells(big, {80, 25});
    // 24 rows hold 48 half blocks, and 64 by 48 is the 4:3 shape of a monitor, not the 640:200
    // ratio of the pixels.
    EXPECT_EQ(cells_size, (TerminalSize{64, 24}));
    const auto g = r.layout(big, {80, 25});
    // The top half of the first cell covers 10 pixels across and about 4 lines, with 5 of them
    // white, so its average lies strictly between black and white. Picking a single pixel would
    // give 0 or 255.
    EXPECT_GT(g[0].look.fg.r, 0);
    EXPECT_LT(g[0].look.fg.r, 255);
}

TEST(Renderer, ATerminalShorterThanThePageKeepsTheCursorRowInView) {
    TextScreen s;  // 25 rows
    put(s, 0, 0, "top", 0x07);
    put(s, 24, 0, "bottom", 0x07);
    s.cursor = {24, 6};
    TextRenderer r(ColourDepth::k16);
    const std::vector<TextRenderer::Glyph> cells = r.layout(s, {80, 24});
    // Page row 24 lands on terminal row 23, so the view starts at page row 1 and "top" has
    // scrolled out.
    EXPECT_EQ(cells[23 * 80].ch, U'b');
    EXPECT_EQ(cells[0].ch, U' ');
    const std::string bytes = r.frame(s, {80, 24});
    EXPECT_NE(bytes.find("\x1b[24;7H\x1b[3 q\x1b[?25h"), std::string::npos) << "the cursor on the terminal's last row";
    s.cursor = {0, 0};
    EXPECT_EQ(r.layout(s, {80, 24})[0].ch, U't');
}

TEST(Renderer, ModeChangeOrResizeRedrawsEverything) {
    TextScreen s;
    TextRenderer r(ColourDepth::k256);
    r.frame(s, {80, 25});
    TextScreen forty = small_screen(40, 25);
    // rfind with position 0 can match at the start alone, so a result of 0 means the string begins
    // with the reset, home and clear sequence.
    EXPECT_EQ(r.frame(forty, {80, 25}).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_EQ(r.frame(forty, {100, 30}).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_EQ(r.frame(forty, {100, 30}), "");
    r.invalidate();
    EXPECT_EQ(r.frame(forty, {100, 30}).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
}

}  // namespace
}  // namespace keel::front
