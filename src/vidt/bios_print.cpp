// BIGPRINT and BKSPACE: text drawn cell by cell through the video BIOS on
// the active page.

#include "platform/bios/fonts.hpp"
#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace {

using namespace vidt;

// The 8x8 patterns of codes 0-127 in the system ROM, one byte per pattern
// row, bit 7 leftmost.
constexpr FarAddress kRomFont = bios::kRomFont8Low;
constexpr std::uint8_t kPatternRows = 8;
constexpr std::uint8_t kFullBlock = 0xDB;

}  // namespace

void BIGPRINT(Machine& m, StringRef text, StringRef drawing, IntegerRef row, IntegerRef column,
              IntegerRef attribute) {
    const TextBlock t = text.text(m);
    if (t.length == 0) return;
    Memory& mem = m.memory();
    const TextBlock d = drawing.text(m);
    const std::uint8_t ink = d.length == 0 ? kFullBlock : mem.read8(d.segment, d.offset);
    const auto top = static_cast<std::uint8_t>(row.byte(m) - 1);
    const auto left = static_cast<std::uint8_t>(column.byte(m) - 1);
    const std::uint8_t a = attribute.byte(m);

    for (std::uint8_t r = 0; r < kPatternRows; ++r) {
        auto x = left;
        for (std::uint32_t i = 0; i < t.length; ++i) {
            const std::uint8_t code = mem.read8(t.segment, static_cast<std::uint16_t>(t.offset + i));
            // Codes above 127 address past the table, within the ROM's
            // segment, as the 16-bit offset arithmetic gives.
            const std::uint8_t pattern = mem.read8(
                kRomFont.segment, static_cast<std::uint16_t>(kRomFont.offset + kPatternRows * code + r));
            for (int bit = 7; bit >= 0; --bit, ++x) {
                if (!(pattern & (1u << bit))) continue;
                const std::uint8_t page = video_state(m).page;
                set_cursor(m, page, static_cast<std::uint8_t>(top + r), x);
                Registers w = m.cpu();
                w.set_ah(int10::kWriteCharAttr);
                w.set_al(ink);
                w.set_bh(page);
                w.set_bl(a);
                w.cx = 1;
                video_bios(m, w);
            }
        }
    }
}

void BKSPACE(Machine& m, IntegerRef row, IntegerRef column) {
    const VideoState state = video_state(m);
    const std::uint8_t page = state.page, columns = state.columns;
    const Registers c = cursor_of(m, page);
    std::uint8_t y = c.dh(), x = c.dl();
    if (x > 0) {
        --x;
    } else if (y > 0) {
        --y;
        x = static_cast<std::uint8_t>(columns - 1);
    }
    set_cursor(m, page, y, x);
    teletype(m, page, kBlank);
    row.set_word(m, static_cast<std::uint16_t>(y + 1));
    column.set_word(m, static_cast<std::uint16_t>(x + 1));
}

}  // namespace keel
