// MOUSECURSOR: one of six graphics pointer shapes handed to the driver
// (function 09h), each a hot spot and a screen mask ANDed with the screen,
// then a cursor mask XORed with it; in each word bit 15 is the leftmost
// pixel.

#include <array>

#include "frame/library_data.hpp"
#include "inout/calls.hpp"
#include "inout/routines.hpp"

namespace keel {
namespace {

using namespace inout;

constexpr int kLines = 16;

struct PointerShape {
    std::int16_t hot_x, hot_y;
    std::array<std::uint16_t, kLines> screen, cursor;
};
static_assert(sizeof(PointerShape::screen) + sizeof(PointerShape::cursor) ==
              sizeof(LibraryData::pointer_masks));

// The module's pointer-shape table.
constexpr std::array<PointerShape, 6> kShapes{{
    // 0: hourglass.
    {0,
     0,
     {0x0001, 0x0001, 0x0001, 0x8003, 0xC007, 0xE00F, 0xF01F, 0xF83F, 0xF83F, 0xF01F, 0xE00F, 0xC007, 0x0001,
      0x0001, 0x0001, 0x0001},
     {0x0000, 0x7FFC, 0x4004, 0x2018, 0x1870, 0x0EE0, 0x07C0, 0x0380, 0x0380, 0x0540, 0x0920, 0x1310, 0x27C8,
      0x7FFC, 0x7FFC, 0x0000}},
    // 1: arrow pointing up and to the left, its hot spot one line above its top.
    {1,
     -1,
     {0x9FFF, 0x8FFF, 0x87FF, 0x83FF, 0x81FF, 0x80FF, 0x807F, 0x803F, 0x801F, 0x800F, 0x8007, 0x807F, 0x887F,
      0xBC3F, 0xFC3F, 0xFE3F},
     {0x0000, 0x2000, 0x3000, 0x3800, 0x3C00, 0x3E00, 0x3F00, 0x3F80, 0x3FC0, 0x3FE0, 0x3F00, 0x2300, 0x0300,
      0x0180, 0x0180, 0x0000}},
    // 2: hand with the index finger raised.
    {4,
     0,
     {0xE1FF, 0xF3FF, 0xE1FF, 0xE1FF, 0xE049, 0xE000, 0x8000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
      0x0000, 0x0000, 0x0000},
     {0x0C00, 0x1200, 0x1200, 0x1200, 0x1200, 0x13B6, 0x1249, 0x1249, 0x7249, 0x9001, 0x9001, 0x9001, 0x8001,
      0x8001, 0x8001, 0xFFFF}},
    // 3: crosshair.
    {7,
     7,
     {0xFFFF, 0xFC7F, 0xFEFF, 0xFEFF, 0xFEFF, 0xB01B, 0xB01B, 0x8003, 0xB01B, 0xB01B, 0xFEFF, 0xFEFF, 0xFEFF,
      0xFC7F, 0xFFFF, 0xFFFF},
     {0x0000, 0x07C0, 0x0100, 0x0100, 0x0100, 0x4104, 0x4004, 0x7C7C, 0x4004, 0x4104, 0x0100, 0x0100, 0x0100,
      0x07C0, 0x0000, 0x0000}},
    // 4: square target, a box within a box.
    {7,
     7,
     {0xFFFF, 0x8003, 0xBFFB, 0xBFFB, 0xB00B, 0xB00B, 0xB00B, 0xB00B, 0xB00B, 0xB00B, 0xB00B, 0xBFFB, 0xBFFB,
      0x8003, 0xFFFF, 0xFFFF},
     {0x0000, 0x7FFC, 0x4004, 0x4004, 0x4004, 0x47C4, 0x4444, 0x4444, 0x4444, 0x47C4, 0x4004, 0x4004, 0x4004,
      0x7FFC, 0x0000, 0x0000}},
    // 5: closed hand.
    {9,
     5,
     {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xF249, 0xE000, 0x8000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
      0x0000, 0x0000, 0x0000},
     {0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0DB6, 0x1249, 0x1249, 0x7249, 0x9001, 0x9001, 0x9001, 0x8001,
      0x8001, 0x8001, 0xFFFF}},
}};

constexpr std::uint16_t kShapeIndexMask = 0x07;

}  // namespace

// Only the low three bits of shape count. Indexes 6 and 7 name no shape of
// the table: the pointer keeps the shape it has and the driver is not
// called, rather than being handed masks from past the table's end.
void MOUSECURSOR(Machine& m, IntegerRef shape) {
    const std::uint16_t n = shape.word(m) & kShapeIndexMask;
    if (n >= kShapes.size()) return;
    const PointerShape& s = kShapes[n];
    // The masks go where the driver reads them, in the library's data.
    Memory& mem = m.memory();
    const std::uint16_t ds = m.cpu().ds;
    constexpr std::uint16_t at = KEEL_LIBDATA(pointer_masks);
    for (int i = 0; i < kLines; ++i) {
        mem.write16(ds, static_cast<std::uint16_t>(at + 2 * i), s.screen[static_cast<std::size_t>(i)]);
        mem.write16(ds, static_cast<std::uint16_t>(at + 2 * (kLines + i)),
                    s.cursor[static_cast<std::size_t>(i)]);
    }
    Registers r = m.cpu();
    r.ax = mouse_fn::kGraphicsPointer;
    r.bx = static_cast<std::uint16_t>(s.hot_x);
    r.cx = static_cast<std::uint16_t>(s.hot_y);
    r.es = ds;
    r.dx = at;
    mouse_driver(m, r);
}

}  // namespace keel
