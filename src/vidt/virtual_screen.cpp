// DCLEAR, DCLEARSS, DXQPRINT, DRECOLOR, DRECOLORAREA and GETLINE: 80x25
// cell buffers in the program's memory, composed out of sight. None of
// them touches video memory or waits for the display.

#include <array>

#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {

using namespace vidt;

// Fills, prints into, recolours and reads text cells in ordinary memory, each cell a character
// byte followed by its attribute byte. The routines keep nothing between calls: the caller passes
// the buffer's segment and offset each time, and must see that the cells named lie inside it. Rows
// and columns are 1-based and become byte offsets cut to 16 bits. The others write cells, while
// GETLINE copies characters out to a string.
void DCLEAR(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef attribute) {
    fill_cells(m, segment.word(m), offset.word(m), kScreenCells, cell_word(kBlank, attribute.byte(m)));
}

void DCLEARSS(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef attribute, IntegerRef rows,
              IntegerRef columns) {
    // Multiplied as unsigned 32-bit values, since two large words would overflow an int; the low
    // 16 bits are the cell count. 25 rows of 132 give 3300.
    const auto cells = static_cast<std::uint16_t>(std::uint32_t{rows.word(m)} * columns.word(m));
    fill_cells(m, segment.word(m), offset.word(m), cells, cell_word(kBlank, attribute.byte(m)));
}

void DXQPRINT(Machine& m, IntegerRef segment, IntegerRef offset, StringRef text, IntegerRef row,
              IntegerRef column, IntegerRef attribute) {
    const TextBlock t = text.text(m);
    if (t.length == 0) return;
    Memory& mem = m.memory();
    const std::uint16_t seg = segment.word(m);
    const auto line = static_cast<std::uint16_t>(static_cast<std::uint8_t>(row.byte(m) - 1) * kFixedColumns);
    // Row 3, column 5 gives (160 + 5 - 1) * 2 = 328 bytes past the buffer's start.
    auto at = static_cast<std::uint16_t>(offset.word(m) + (line + column.byte(m) - 1) * 2);
    const std::uint8_t a = attribute.byte(m);
    // Nothing stops at the right edge: four characters from column 79 put the last two at the
    // start of the next row.
    for (std::uint32_t i = 0; i < t.length; ++i, at = static_cast<std::uint16_t>(at + 2))
        mem.write16(seg, at, cell_word(mem.read8(t.segment, static_cast<std::uint16_t>(t.offset + i)), a));
}

void DRECOLOR(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef old_attribute,
              IntegerRef new_attribute) {
    const std::uint8_t from = old_attribute.byte(m), to = new_attribute.byte(m);
    const std::uint16_t off = offset.word(m);
    // Attribute bytes lie at odd distances from the buffer's start.
    std::size_t k = 0;
    // The callback may get the range in several pieces, so k lives outside it and keeps counting
    // across them. It stands first in the test so that character bytes are counted too. Attributes
    // must match as whole bytes: 07h leaves 17h alone.
    m.memory().modify(segment.word(m), off, kScreenBytes, [&](std::span<std::uint8_t> span) {
        for (std::uint8_t& b : span)
            if ((k++ & 1) && b == from) b = to;
    });
}

void DRECOLORAREA(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef r1, IntegerRef c1,
                  IntegerRef r2, IntegerRef c2, IntegerRef attribute) {
    const std::uint8_t top = r1.byte(m), left = c1.byte(m);
    // Height in 16 bits, width a byte; corners that give 0 change nothing.
    const auto h = static_cast<std::uint16_t>(r2.byte(m) - (top - 1));
    const auto w = static_cast<std::uint8_t>(c2.byte(m) - (left - 1));
    if (w == 0) return;
    const std::uint16_t seg = segment.word(m);
    const std::uint8_t a = attribute.byte(m);
    // The final 1 steps from a cell's character to its attribute: row 2, column 3 gives (80 + 2) *
    // 2 + 1 = 165.
    auto row = static_cast<std::uint16_t>(offset.word(m) + ((top - 1) * kFixedColumns + (left - 1)) * 2 + 1);
    for (std::uint16_t y = 0; y < h; ++y, row = static_cast<std::uint16_t>(row + kFixedRowBytes))
        for (std::uint16_t x = 0; x < w; ++x)
            m.memory().write8(seg, static_cast<std::uint16_t>(row + 2 * x), a);
}

void GETLINE(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef row, StringRef text,
             IntegerRef length) {
    const TextBlock t = text.text(m);
    // The string's length doubles as the width of the buffer's rows, so the two must agree: with
    // 40 characters, row 2 starts 80 bytes in.
    const std::uint16_t n = t.length;
    if (n == 0) {
        length.set_word(m, 0);
        return;
    }
    Memory& mem = m.memory();
    const std::uint16_t seg = segment.word(m);
    const auto start = static_cast<std::uint16_t>(offset.word(m) + (row.byte(m) - 1) * 2 * n);
    auto char_at = [&](std::uint32_t cell) {
        return mem.read8(seg, static_cast<std::uint16_t>(start + 2 * cell));
    };
    // Codes below kBlank are trimmed like blanks, and a row of nothing else ends at 0.
    std::uint32_t last = n;  // cells up to and including the last character above a blank
    while (last > 0 && char_at(last - 1) <= kBlank) --last;
    // The string keeps its old bytes past last, so the caller needs length to know where the text
    // ends.
    for (std::uint32_t i = 0; i < last; ++i)
        mem.write8(t.segment, static_cast<std::uint16_t>(t.offset + i), char_at(i));
    length.set_word(m, static_cast<std::uint16_t>(last));
}

}  // namespace keel
