// Text in the EGA/VGA 16-colour modes: the four planes after EXQPRINTC,
// plane by plane, against the test's model of a planar screen (a line of
// the BIOS's column count of bytes, a text row of the BIOS's character
// height in lines) and of the font int 43h names; and the graphics
// controller as the routine leaves it.

#include "platform/bios/data_area.hpp"
#include "vidg/graphics_fixture.hpp"

namespace keel {
namespace {

using testing::Card;

class EgaText : public testing::GraphicsTest {};

struct Case {
    const char* what;
    Card card;
    std::uint8_t mode;
    std::string text;
    int row, column, foreground, background;
    std::uint8_t function = 0x00;  // graphics controller register 3, the program's
    std::uint8_t map_mask = 0x0F;  // sequencer register 2, the program's
    bool own_font = false;         // int 43h at a font of the program's
};

TEST_F(EgaText, PlanesTakeTheForegroundInTheGlyphAndTheBackgroundAround) {
    const Case cases[] = {
        {"14-line font, row 2", Card::kVga, 0x10, "Ab", 2, 1, 14, 1},
        {"16-line font, past the last column", Card::kVga, 0x12, "Hello", 30, 76, 15, 4},
        {"EGA 40 columns", Card::kEga, 0x0D, "EGA", 25, 38, 2, 0},
        {"the whole row word", Card::kEga, 0x0E, "far", 257, 3, 0x13, 0x1F0},
        {"the program's XOR", Card::kVga, 0x12, "X", 1, 1, 9, 6, 0x18},
        {"the program's map mask", Card::kVga, 0x10, "map", 5, 10, 15, 10, 0x00, 0x05},
        {"the program's font", Card::kVga, 0x12, std::string("\x00\x80\xFF", 3), 3, 3, 12, 3, 0x00, 0x0F,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        power_on(c.card, c.mode);
        scramble_planes(17);
        const std::uint16_t columns = m->memory().peek16(layout::kBiosDataSegment, KEEL_BDA(video_columns));
        const std::uint16_t height = m->memory().peek16(layout::kBiosDataSegment, KEEL_BDA(char_height));
        if (c.own_font) {
            for (std::uint32_t i = 0; i < 256u * height; ++i)
                m->memory().write8(0x6000, static_cast<std::uint16_t>(i),
                                   static_cast<std::uint8_t>(i * 37 + 11));
            m->set_vector(0x43, FarAddress{0, 0x6000});
        }
        m->out16(0x3CE, static_cast<std::uint16_t>(0x03 | c.function << 8));
        m->out16(0x3C4, static_cast<std::uint16_t>(0x02 | c.map_mask << 8));
        m->out8(0x3CE, 0x02);  // an index of the program's

        auto expected = planes();
        const FarAddress font = m->vector(0x43);
        auto at = static_cast<std::uint16_t>((c.row - 1) * height * columns + (c.column - 1));
        for (std::size_t i = 0; i < c.text.size(); ++i, ++at) {
            const auto code = static_cast<std::uint8_t>(c.text[i]);
            auto line = at;
            for (int k = 0; k < height; ++k, line = static_cast<std::uint16_t>(line + columns)) {
                const std::uint8_t glyph = m->memory().peek8(
                    linear(font.segment, static_cast<std::uint16_t>(font.offset + code * height + k)));
                for (int x = 0; x < 8; ++x) {
                    const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> x);
                    int old = 0;
                    for (int p = 0; p < 4; ++p) old |= ((expected[p][line] & bit) ? 1 : 0) << p;
                    int colour = (glyph & bit) ? c.foreground : c.background;
                    if (c.function == 0x18) colour ^= old;
                    for (int p = 0; p < 4; ++p) {
                        if (!(c.map_mask & (1 << p))) continue;
                        auto& b = expected[p][line];
                        b = static_cast<std::uint8_t>((colour >> p) & 1 ? (b | bit) : (b & ~bit));
                    }
                }
            }
        }
        call("EXQPRINTC", {c.text, c.row, c.column, c.foreground, c.background});
        const auto after = planes();
        for (int p = 0; p < 4; ++p) EXPECT_TRUE(after[p] == expected[p]) << "plane " << p;
        // The BIOS's settings, whatever the program's were; what the routine
        // does not set stays the program's.
        const devices::VideoDevice& v = m->video();
        EXPECT_EQ(v.graphics(5), 0x00);
        EXPECT_EQ(v.graphics(8), 0xFF);
        EXPECT_EQ(v.graphics(7), 0x0F);
        EXPECT_EQ(v.graphics(3), c.function);
        EXPECT_EQ(v.sequencer(2), c.map_mask);
        EXPECT_EQ(m->ports().peek(0x3CE), 0x07);
    }
}

TEST_F(EgaText, RowTwoOfAFourteenLineFontStartsAtByte1120) {
    power_on(Card::kEga, 0x10);
    call("EXQPRINTC", {"\xDB", 2, 1, 15, 0});
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(m->video().plane_byte(p, 1119), 0x00) << p;
        EXPECT_EQ(m->video().plane_byte(p, 1120), 0xFF) << p;
    }
}

TEST_F(EgaText, AnEmptyStringTouchesNeitherThePlanesNorTheController) {
    power_on(Card::kVga, 0x12);
    scramble_planes(3);
    m->out16(0x3CE, 0x0305);  // write mode 3
    const auto before = planes();
    call("EXQPRINTC", {"", 1, 1, 15, 1});
    EXPECT_TRUE(planes() == before);
    EXPECT_EQ(m->video().graphics(5), 0x03);
}

}  // namespace
}  // namespace keel
