// RECOLOR and RECOLORAREA: attribute bytes changed in place in video
// memory, the characters left as they are. Both assume 80 columns.

#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace {

using namespace vidt;

// RECOLORAREA finds a page 4096 bytes on from the one before it, whatever
// the page size.
constexpr std::uint16_t kFixedPageBytes = 4096;

}  // namespace

void RECOLOR(Machine& m, IntegerRef old_attribute, IntegerRef new_attribute) {
    const std::uint8_t from = old_attribute.byte(m), to = new_attribute.byte(m);
    std::size_t k = 0;  // attribute bytes lie at odd offsets
    m.memory().modify(screen_by_mono_port(m).segment, 0, kScreenBytes, [&](std::span<std::uint8_t> span) {
        for (std::uint8_t& b : span)
            if ((k++ & 1) && b == from) b = to;
    });
}

void RECOLORAREA(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2, IntegerRef attribute,
                 IntegerRef page, IntegerRef fast) {
    const std::uint8_t top = r1.byte(m), bottom = r2.byte(m), first = c1.byte(m), last = c2.byte(m);
    // A window whose last row or column comes before its first names no
    // cell. (Its height, a 16-bit count, would wrap round to 65536 rows
    // over the whole of the video segment.)
    if (bottom < top || last < first) return;
    const auto height = static_cast<std::uint16_t>(bottom - (top - 1));
    const auto width = static_cast<std::uint8_t>(last - (first - 1));
    const std::uint8_t a = attribute.byte(m);
    const Screen s = screen_by_mono_port(m);
    const std::uint16_t start = s.colour ? static_cast<std::uint16_t>(page.word(m) * kFixedPageBytes) : 0;
    auto row = static_cast<std::uint16_t>(start + ((top - 1) * kFixedColumns + (first - 1)) * 2);

    if (s.colour && fast.word(m) == 0) {
        RetraceWait retrace(m, status_port(m), WaitCli::kBetweenHalves);
        for (std::uint16_t y = 0; y < height; ++y, row = static_cast<std::uint16_t>(row + kFixedRowBytes))
            for (std::uint16_t x = 0; x < width; ++x) {
                const auto at = static_cast<std::uint16_t>(row + 2 * x + 1);
                retrace.cell([&] { m.memory().write8(s.segment, at, a); });
            }
        return;
    }
    // Rows of 80 cells follow each other without a gap: one run.
    if (width == kFixedColumns && static_cast<std::uint32_t>(height) * kFixedRowBytes <= 0x10000) {
        store_half(m, s.segment, row, static_cast<std::uint32_t>(height) * width, Half::kAttribute, a);
        return;
    }
    for (std::uint16_t y = 0; y < height; ++y, row = static_cast<std::uint16_t>(row + kFixedRowBytes))
        store_half(m, s.segment, row, width, Half::kAttribute, a);
}

}  // namespace keel
