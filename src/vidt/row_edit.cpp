// INSCHR and DELCHR: a cell inserted into or taken out of a row of page 0,
// the rest of the row shifting by one cell.

#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace {

using namespace vidt;

// Shifts n cells from one cell offset to the next one up (right) or down
// (left), as a string move working from the far end for a shift right. A
// count past half the segment overlaps itself across the wrap and is moved
// word by word, as the move instruction would.
void shift(Machine& m, std::uint16_t segment, std::uint16_t from_cell, std::uint16_t n, bool right) {
    Memory& mem = m.memory();
    const auto src = static_cast<std::uint16_t>(2 * from_cell);
    const auto dst = static_cast<std::uint16_t>(right ? src + 2 : src - 2);
    if (n <= 0x7FFF) {
        mem.copy(segment, dst, segment, src, 2u * n);
        return;
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t i = right ? n - 1 - k : k;
        mem.write16(segment, static_cast<std::uint16_t>(dst + 2 * i),
                    mem.read16(segment, static_cast<std::uint16_t>(src + 2 * i)));
    }
}

struct RowCell {
    std::uint16_t segment;
    std::uint16_t cell;   // cell offset of (row, column) in page 0
    std::uint16_t right;  // cells right of it in the row
};

RowCell locate(Machine& m, IntegerRef row, IntegerRef column) {
    const std::uint16_t c = column_word(m);
    const std::uint8_t col = column.byte(m);
    const auto cell = static_cast<std::uint16_t>((row.byte(m) - 1) * c + (col - 1));
    return {screen_by_mono_port(m).segment, cell, static_cast<std::uint16_t>(c - col)};
}

}  // namespace

void INSCHR(Machine& m, IntegerRef row, IntegerRef column) {
    const RowCell r = locate(m, row, column);
    shift(m, r.segment, r.cell, r.right, true);
    m.memory().write8(r.segment, static_cast<std::uint16_t>(2 * r.cell), kBlank);
}

void DELCHR(Machine& m, IntegerRef row, IntegerRef column) {
    const RowCell r = locate(m, row, column);
    shift(m, r.segment, static_cast<std::uint16_t>(r.cell + 1), r.right, false);
    m.memory().write8(r.segment, static_cast<std::uint16_t>(2 * (r.cell + r.right)), kBlank);
}

}  // namespace keel
