// MMGETLOC, MMSETLOC, MMSETRANGE, GETMOUSELOC and SETMOUSELOC: the pointer's
// place in the driver's coordinates (8 units a text cell) or in text rows
// and columns, and the range it may move in.

#include "inout/calls.hpp"
#include "inout/routines.hpp"

namespace keel {
namespace {

using namespace inout;

constexpr unsigned kUnitsPerCellShift = 3;  // 8 units a cell
// SETMOUSELOC places the pointer this far inside its cell.
constexpr std::uint16_t kInsideCell = 3;

// A 1-based row or column to driver units, in 16-bit arithmetic.
std::uint16_t cell_to_units(std::uint16_t cell) {
    return static_cast<std::uint16_t>(((cell - 1u) << kUnitsPerCellShift) + kInsideCell);
}
std::uint16_t units_to_cell(std::uint16_t units) {
    return static_cast<std::uint16_t>((units >> kUnitsPerCellShift) + 1u);
}

}  // namespace

void MMGETLOC(Machine& m, IntegerRef x, IntegerRef y) {
    const Registers r = mouse_driver(m, mouse_fn::kPositionAndButtons);
    x.set_word(m, r.cx);
    y.set_word(m, r.dx);
}

void MMSETLOC(Machine& m, IntegerRef x, IntegerRef y) {
    mouse_driver(m, mouse_fn::kSetPosition, 0, x.word(m), y.word(m));
}

void MMSETRANGE(Machine& m, IntegerRef min_x, IntegerRef min_y, IntegerRef max_x, IntegerRef max_y) {
    const std::uint16_t x0 = min_x.word(m), y0 = min_y.word(m), x1 = max_x.word(m), y1 = max_y.word(m);
    mouse_driver(m, mouse_fn::kHorizontalRange, 0, x0, x1);
    mouse_driver(m, mouse_fn::kVerticalRange, 0, y0, y1);
}

void GETMOUSELOC(Machine& m, IntegerRef row, IntegerRef column) {
    if (!mouse_present(m)) {
        // No driver: no cell either.
        row.set(m, 0);
        column.set(m, 0);
        return;
    }
    const Registers r = mouse_driver(m, mouse_fn::kPositionAndButtons);
    column.set_word(m, units_to_cell(r.cx));
    row.set_word(m, units_to_cell(r.dx));
}

void SETMOUSELOC(Machine& m, IntegerRef row, IntegerRef column) {
    mouse_driver(m, mouse_fn::kSetPosition, 0, cell_to_units(column.word(m)), cell_to_units(row.word(m)));
}

}  // namespace keel
