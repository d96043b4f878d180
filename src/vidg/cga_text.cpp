// GQPRINT, DGQPRINT, GXQPRINT, DGXQPRINT, GXQPRINT1, DGXQPRINT1 and DGCLEAR:
// text in the CGA's graphics modes, 8 pixels a character cell, on the
// screen at B800:0000 or in a virtual screen (far memory laid out as that
// screen: the even scan lines from its start, the odd ones 8192 bytes on),
// and the clearing of a virtual screen.

#include "vidg/adapter.hpp"
#include "vidg/glyphs.hpp"
#include "vidg/routines.hpp"

namespace keel {
namespace {

using namespace vidg;

// A text row is eight scan lines, four in each bank.
constexpr std::uint16_t kRowBytes = 4 * kCgaLineBytes;
constexpr std::uint8_t kFourColourColumns = 40;
constexpr std::uint8_t kLastRow = 24;  // counted from 0
// A virtual screen: both banks' 100 lines of 80 bytes.
constexpr std::uint32_t kVirtualScreenBytes = 16000;

// Where glyph line k of a cell lies from the cell's first byte.
constexpr std::uint16_t line_offset(std::size_t k) {
    return static_cast<std::uint16_t>((k & 1) * kCgaOddBank + (k >> 1) * kCgaLineBytes);
}

// The screen or virtual screen a printer draws on: its segment and the
// offset of its first byte.
struct Target {
    std::uint16_t segment, base;
};

// The current cell, counted from 0, kept in bytes as the printers keep it.
struct Cell {
    std::uint8_t row, column;
};
Cell first_cell(Machine& m, IntegerRef row, IntegerRef column) {
    return {static_cast<std::uint8_t>(row.byte(m) - 1), static_cast<std::uint8_t>(column.byte(m) - 1)};
}

// Two colours, 640x200: each glyph byte is a line of the cell as it is, and
// the column goes on past the last one into the memory that follows.
void print_two_colour(Machine& m, Target to, StringRef text, Cell cell) {
    const TextBlock t = text.text(m);
    Memory& mem = m.memory();
    for (std::uint16_t i = 0; i < t.length; ++i) {
        const Glyph g = rom_glyph(m, mem.read8(t.segment, static_cast<std::uint16_t>(t.offset + i)));
        const auto at = static_cast<std::uint16_t>(to.base + cell.row * kRowBytes + cell.column);
        for (std::size_t k = 0; k < g.size(); ++k)
            mem.write8(to.segment, static_cast<std::uint16_t>(at + line_offset(k)), g[k]);
        ++cell.column;
    }
}

enum class Font : std::uint8_t { kRom, kFont8x8 };

// Four colours, 320x200: each glyph byte becomes two screen bytes of four
// pixels, the set ones in the foreground pattern and the clear ones in the
// background's. After column 40 the text goes on at the start of the next
// row, and on the last row at the start of that row again.
void print_four_colour(Machine& m, Target to, StringRef text, Cell cell, Font font, std::uint8_t foreground,
                       std::uint8_t background) {
    const TextBlock t = text.text(m);
    Memory& mem = m.memory();
    const std::uint8_t f = colour_pattern(foreground), b = colour_pattern(background);
    for (std::uint16_t i = 0; i < t.length; ++i) {
        const std::uint8_t code = mem.read8(t.segment, static_cast<std::uint16_t>(t.offset + i));
        const Glyph g = font == Font::kRom ? rom_glyph(m, code) : font8x8_glyph(code);
        const auto at = static_cast<std::uint16_t>(to.base + cell.row * kRowBytes + 2 * cell.column);
        for (std::size_t k = 0; k < g.size(); ++k) {
            const std::uint8_t left = kPixelPairs[g[k] >> 4], right = kPixelPairs[g[k] & 0x0F];
            const auto line = static_cast<std::uint16_t>(at + line_offset(k));
            mem.write8(to.segment, line, static_cast<std::uint8_t>((left & f) | (~left & b)));
            mem.write8(to.segment, static_cast<std::uint16_t>(line + 1),
                       static_cast<std::uint8_t>((right & f) | (~right & b)));
        }
        if (++cell.column >= kFourColourColumns) {
            cell.column = 0;
            if (cell.row < kLastRow) ++cell.row;
        }
    }
}

Target screen() {
    return {kCgaSegment, 0};
}
Target virtual_screen(Machine& m, IntegerRef segment, IntegerRef offset) {
    return {segment.word(m), offset.word(m)};
}

}  // namespace

void GQPRINT(Machine& m, StringRef text, IntegerRef row, IntegerRef column, IntegerRef) {
    print_two_colour(m, screen(), text, first_cell(m, row, column));
}

void DGQPRINT(Machine& m, IntegerRef segment, IntegerRef offset, StringRef text, IntegerRef row,
              IntegerRef column) {
    print_two_colour(m, virtual_screen(m, segment, offset), text, first_cell(m, row, column));
}

void GXQPRINT(Machine& m, StringRef text, IntegerRef row, IntegerRef column, IntegerRef colour, IntegerRef) {
    print_four_colour(m, screen(), text, first_cell(m, row, column), Font::kRom, colour.byte(m), 0);
}

void DGXQPRINT(Machine& m, IntegerRef segment, IntegerRef offset, StringRef text, IntegerRef row,
               IntegerRef column, IntegerRef colour) {
    print_four_colour(m, virtual_screen(m, segment, offset), text, first_cell(m, row, column), Font::kRom,
                      colour.byte(m), 0);
}

void GXQPRINT1(Machine& m, StringRef text, IntegerRef row, IntegerRef column, IntegerRef foreground,
               IntegerRef background, IntegerRef) {
    print_four_colour(m, screen(), text, first_cell(m, row, column), Font::kFont8x8, foreground.byte(m),
                      background.byte(m));
}

void DGXQPRINT1(Machine& m, IntegerRef segment, IntegerRef offset, StringRef text, IntegerRef row,
                IntegerRef column, IntegerRef foreground, IntegerRef background) {
    print_four_colour(m, virtual_screen(m, segment, offset), text, first_cell(m, row, column), Font::kFont8x8,
                      foreground.byte(m), background.byte(m));
}

void DGCLEAR(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef colour) {
    m.memory().fill(segment.word(m), offset.word(m), kVirtualScreenBytes, colour_pattern(colour.byte(m)));
}

}  // namespace keel
