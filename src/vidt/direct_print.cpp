// QPRINT, XQPRINT, XQPRINTOVER and HILITE: text and attributes stored
// straight into text video memory, without moving the BIOS cursor.

#include <algorithm>
#include <array>

#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace {

using namespace vidt;

enum class Store : std::uint8_t { kCharacters, kCells, kCellsOverBlanks };

// Text is taken in pieces of this many characters on the fast path.
constexpr std::uint16_t kPiece = 256;

// One byte of a cell as each printer stores it: the character byte gets
// the character (over blanks: a character other than a blank), the
// attribute byte the attribute (QPRINT leaves it as it is).
template <Store store>
void store_character(std::uint8_t& b, std::uint8_t c) {
    if (store != Store::kCellsOverBlanks || c != kBlank) b = c;
}
template <Store store>
void store_attribute(std::uint8_t& b, std::uint8_t c, std::uint8_t attribute) {
    if (store == Store::kCells || (store == Store::kCellsOverBlanks && c != kBlank)) b = attribute;
}

// Stores a span of a piece's cells, the span beginning at byte k of them.
template <Store store>
void store_span(std::span<std::uint8_t> span, const std::uint8_t* chars, std::size_t k,
                std::uint8_t attribute) {
    std::uint8_t* b = span.data();
    std::size_t n = span.size();
    if (n > 0 && (k & 1) != 0) {  // the span begins on an attribute byte
        store_attribute<store>(*b++, chars[k >> 1], attribute);
        --n;
        ++k;
    }
    const std::uint8_t* c = chars + (k >> 1);
    const std::size_t cells = n / 2;
    for (std::size_t i = 0; i < cells; ++i) {
        store_character<store>(b[2 * i], c[i]);
        store_attribute<store>(b[2 * i + 1], c[i], attribute);
    }
    if (n & 1) store_character<store>(b[n - 1], c[cells]);
}

// The fast path: the text in pieces, each piece's cells stored span by span.
template <Store store>
void print_fast(Machine& m, const TextBlock& t, const Screen& s, std::uint16_t at, std::uint8_t attribute) {
    Memory& mem = m.memory();
    std::array<std::uint8_t, kPiece> chars;
    for (std::uint32_t done = 0; done < t.length;) {
        const auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(kPiece, t.length - done));
        mem.read_block(t.segment, static_cast<std::uint16_t>(t.offset + done), std::span(chars.data(), n));
        std::size_t k = 0;  // byte of the piece's cells, across spans
        mem.modify(s.segment, at, 2u * n, [&](std::span<std::uint8_t> span) {
            store_span<store>(span, chars.data(), k, attribute);
            k += span.size();
        });
        at = static_cast<std::uint16_t>(at + 2 * n);
        done += n;
    }
}

// The one procedure of the three printers. The cell offset is formed as the
// 8 x 8-bit product of the low byte of row - 1 and the column count's low
// byte, plus the 16-bit column; the text runs on through consecutive cells.
void print(Machine& m, StringRef text, std::uint8_t row, std::uint16_t column, std::uint8_t attribute,
           std::uint16_t page, bool fast, Store store) {
    const TextBlock t = text.text(m);
    if (t.length == 0) return;
    const Screen s = screen_by_mono_port(m);
    const auto line = static_cast<std::uint16_t>(static_cast<std::uint8_t>(row - 1) * column_byte(m));
    auto at = static_cast<std::uint16_t>((line + column - 1) * 2);
    at = static_cast<std::uint16_t>(at + page_start(m, s, page));
    Memory& mem = m.memory();

    if (fast) {
        switch (store) {
            case Store::kCharacters:
                return print_fast<Store::kCharacters>(m, t, s, at, attribute);
            case Store::kCells:
                return print_fast<Store::kCells>(m, t, s, at, attribute);
            case Store::kCellsOverBlanks:
                return print_fast<Store::kCellsOverBlanks>(m, t, s, at, attribute);
        }
        return;
    }

    RetraceWait retrace(m, status_port(m), WaitCli::kBeforeWait);
    for (std::uint32_t i = 0; i < t.length; ++i, at = static_cast<std::uint16_t>(at + 2)) {
        const std::uint8_t c = mem.read8(t.segment, static_cast<std::uint16_t>(t.offset + i));
        if (store == Store::kCellsOverBlanks && c == kBlank) continue;
        retrace.cell([&] {
            if (store == Store::kCharacters)
                mem.write8(s.segment, at, c);
            else
                mem.write16(s.segment, at, cell_word(c, attribute));
        });
    }
}

}  // namespace

void QPRINT(Machine& m, StringRef text, IntegerRef row, WordValue column, IntegerRef page, IntegerRef fast) {
    print(m, text, row.byte(m), column.value, 0, page.word(m), fast.word(m) != 0, Store::kCharacters);
}

void XQPRINT(Machine& m, StringRef text, IntegerRef row, IntegerRef column, IntegerRef attribute,
             IntegerRef page, IntegerRef fast) {
    print(m, text, row.byte(m), column.word(m), attribute.byte(m), page.word(m), fast.word(m) != 0,
          Store::kCells);
}

void XQPRINTOVER(Machine& m, StringRef text, IntegerRef row, IntegerRef column, IntegerRef attribute,
                 IntegerRef page, IntegerRef fast) {
    print(m, text, row.byte(m), column.word(m), attribute.byte(m), page.word(m), fast.word(m) != 0,
          Store::kCellsOverBlanks);
}

void HILITE(Machine& m, IntegerRef row, IntegerRef first_column, IntegerRef last_column,
            IntegerRef attribute) {
    const std::uint8_t first = first_column.byte(m);
    // A byte count of cells; 0 (last column before the first) stores none.
    const auto count = static_cast<std::uint8_t>(last_column.byte(m) - (first - 1));
    const std::uint8_t a = attribute.byte(m);
    const Screen s = screen_by_mono_port(m);
    const auto cell = static_cast<std::uint16_t>((row.byte(m) - 1) * kFixedColumns + (first - 1));
    const std::uint16_t active = bios::bda16(m, KEEL_BDA(video_page_start));
    auto at = static_cast<std::uint16_t>(2 * cell + active + 1);
    RetraceWait retrace(m, status_port(m), WaitCli::kBetweenHalves);
    for (unsigned i = 0; i < count; ++i, at = static_cast<std::uint16_t>(at + 2)) {
        if (s.colour)
            retrace.cell([&] { m.memory().write8(s.segment, at, a); });
        else
            m.memory().write8(s.segment, at, a);
    }
}

}  // namespace keel
