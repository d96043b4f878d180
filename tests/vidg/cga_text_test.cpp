// Text in the CGA graphics modes: every printer's result compared, as the
// bytes of the whole screen or virtual-screen segment, with the test's model
// of the CGA's two banks and of the glyph tables.

#include "vidg/glyphs.hpp"
#include "vidg/graphics_fixture.hpp"

namespace keel {
namespace {

using testing::Bytes;
using testing::Card;
using testing::cga_line;
using testing::four_pixels;
using testing::Glyph8;

constexpr std::uint16_t kScreen = layout::kColourTextSegment;
constexpr std::uint16_t kVirtual = 0x5000;

class CgaText : public testing::GraphicsTest {
  protected:
    void SetUp() override {
        power_on(Card::kCga, 0x04);
        scramble(kScreen, 0, 0x8000, 1);
        scramble(kVirtual, 0, 0x8000, 2);
        scramble(kVirtual, 0x8000, 0x8000, 3);
    }
    Glyph8 font8x8(std::uint8_t code) {
        Glyph8 g;
        for (std::size_t k = 0; k < 8; ++k) g[k] = vidg::font8x8()[8u * code + k];
        return g;
    }
};

struct Print {
    const char* routine;
    std::string text;
    int row, column;
    int foreground = 0, background = 0;  // the colour argument is the foreground
    std::uint16_t offset = 0;            // of the virtual screen
};

// The cells a string's characters land in, counted from 0, from the low
// bytes of the row and column: one after the other along the row (the
// two-colour printers), or 40 to a row and then the first column of the
// next, the last row taking the text again from its start (the others).
std::vector<std::pair<int, int>> cells(const Print& p, bool four_colour) {
    std::vector<std::pair<int, int>> out;
    int r = ((p.row & 0xFF) - 1) & 0xFF, c = ((p.column & 0xFF) - 1) & 0xFF;
    for (std::size_t i = 0; i < p.text.size(); ++i) {
        out.emplace_back(r, c);
        c = (c + 1) & 0xFF;
        if (four_colour && c >= 40) {
            c = 0;
            if (r < 24) ++r;
        }
    }
    return out;
}

TEST_F(CgaText, EveryPrinterDrawsWholeCellsWhereTheLayoutSays) {
    const Print cases[] = {
        {"GQPRINT", "Hi!", 3, 78},  // on past column 80, no wrap
        {"GQPRINT", "row 257 is row 1", 257, 258},
        {"GQPRINT", "\x80\xC8\xFF", 12, 12},  // past the ROM table
        {"DGQPRINT", "Virtual", 25, 1, 0, 0, 0x0100},
        {"DGQPRINT", "wraps in its segment", 20, 70, 0, 0, 0xF000},
        {"GXQPRINT", "colour 6 is 2", 10, 5, 6},
        {"GXQPRINT", "XYZ", 25, 40, 3},  // Y and Z start row 25 again
        {"DGXQPRINT", "abcd", 24, 39, 3, 0, 0x0200},
        {"GXQPRINT1", std::string(45, 'A'), 1, 1, 3, 1},
        {"GXQPRINT1", "\x01\x02\xB0\xB3\xC4\xDB\xFF", 7, 20, 2, 3},
        {"DGXQPRINT1", "Font8x8 \x80\xE1", 5, 36, 1, 2, 0x1000},
        {"DGXQPRINT1", "", 5, 36, 1, 2, 0x1000},
        {"GQPRINT", "", 1, 1},
        {"GXQPRINT", "", 1, 1, 3},
    };
    for (const Print& p : cases) {
        const std::string name = p.routine;
        SCOPED_TRACE(name + " \"" + p.text + "\"");
        const bool on_virtual = name[0] == 'D';
        const bool four_colour = name.find('X') != std::string::npos;
        const bool own_font = name.back() == '1';
        const std::uint16_t segment = on_virtual ? kVirtual : kScreen;
        const std::uint16_t base = on_virtual ? p.offset : 0;

        Bytes expected = segment_bytes(segment);
        const auto at = cells(p, four_colour);
        for (std::size_t i = 0; i < p.text.size(); ++i) {
            const auto code = static_cast<std::uint8_t>(p.text[i]);
            const Glyph8 g = own_font ? font8x8(code) : testing::rom_printer_glyph(*m, code);
            const auto [r, c] = at[i];
            for (int k = 0; k < 8; ++k) {
                const auto line = static_cast<std::uint16_t>(base + cga_line(8 * r + k));
                if (!four_colour) {
                    expected[static_cast<std::uint16_t>(line + c)] = g[k];
                    continue;
                }
                int px[8];
                for (int x = 0; x < 8; ++x) px[x] = ((g[k] >> (7 - x)) & 1) ? p.foreground : p.background;
                expected[static_cast<std::uint16_t>(line + 2 * c)] = four_pixels(px[0], px[1], px[2], px[3]);
                expected[static_cast<std::uint16_t>(line + 2 * c + 1)] =
                    four_pixels(px[4], px[5], px[6], px[7]);
            }
        }

        // The argument that is not read gets a value that would show.
        if (name == "GQPRINT") call(name, {p.text, p.row, p.column, 0x7FFF});
        if (name == "DGQPRINT") call(name, {kVirtual, p.offset, p.text, p.row, p.column});
        if (name == "GXQPRINT") call(name, {p.text, p.row, p.column, p.foreground, -1});
        if (name == "DGXQPRINT") call(name, {kVirtual, p.offset, p.text, p.row, p.column, p.foreground});
        if (name == "GXQPRINT1") call(name, {p.text, p.row, p.column, p.foreground, p.background, -1});
        if (name == "DGXQPRINT1")
            call(name, {kVirtual, p.offset, p.text, p.row, p.column, p.foreground, p.background});
        EXPECT_TRUE(segment_bytes(segment) == expected);
    }
}

TEST_F(CgaText, FourColourLinesComeFromThePixelPairs) {
    // The left half block is F0h on every line: foreground 1 on the left,
    // background 2 on the right. Only the low two bits of each colour count.
    call("DGXQPRINT1", {kVirtual, 0, "\xDD", 1, 1, 1 + 4, 2 + 0x100});
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(m->memory().peek8(linear(kVirtual, cga_line(k))), 0x55) << k;
        EXPECT_EQ(m->memory().peek8(linear(kVirtual, static_cast<std::uint16_t>(cga_line(k) + 1))), 0xAA)
            << k;
    }
    // The forty-first character starts row 2.
    call("GXQPRINT1", {std::string(40, ' ') + "\xDB", 1, 1, 3, 0, 0});
    EXPECT_EQ(m->memory().peek16(kScreen, cga_line(8)), 0xFFFF);
}

TEST(Font8x8, TheGlyphsThatAreGiven) {
    const std::pair<int, Glyph8> given[] = {
        {0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {255, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {1, {0x3C, 0x42, 0xA5, 0x81, 0xBD, 0x99, 0x42, 0x3C}},
        {2, {0x3C, 0x7E, 0xDB, 0xFF, 0xC3, 0xE7, 0x7E, 0x3C}},
        {48, {0x7C, 0xCE, 0xDE, 0xF6, 0xE6, 0xC6, 0x7C, 0x00}},
        {65, {0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
        {97, {0x00, 0x00, 0x38, 0x0C, 0x7C, 0xCC, 0x76, 0x00}},
        {176, {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88}},
        {179, {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},
        {196, {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}},
        {219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& [code, glyph] : given)
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ(vidg::font8x8()[8u * code + k], glyph[k]) << code << " " << k;
    // Every other printable character has a glyph of its own.
    for (int c = 33; c < 127; ++c) {
        bool blank = true;
        for (std::size_t k = 0; k < 8; ++k) blank = blank && vidg::font8x8()[8u * c + k] == 0;
        EXPECT_FALSE(blank) << c;
    }
}

TEST_F(CgaText, DgclearFillsSixteenThousandBytesWithTheColourPattern) {
    struct Case {
        int colour;
        std::uint16_t offset;
        std::uint8_t pattern;
    } cases[] = {{3, 0, 0xFF}, {0x106, 0x0300, 0xAA}, {1, 0xF000, 0x55}, {4, 0x8000, 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        Bytes expected = segment_bytes(kVirtual);
        for (std::uint32_t i = 0; i < 16000; ++i)
            expected[static_cast<std::uint16_t>(c.offset + i)] = c.pattern;
        call("DGCLEAR", {kVirtual, c.offset, c.colour});
        EXPECT_TRUE(segment_bytes(kVirtual) == expected);
    }
}

}  // namespace
}  // namespace keel
