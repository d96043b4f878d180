// EXQPRINTC: text in the EGA/VGA 16-colour modes, drawn through the
// graphics controller with the current font: for each glyph line, write
// mode 2 puts the foreground into the glyph's pixels (the bit mask) and
// then the background into the others, the latches keeping what the mask
// leaves out.

#include <algorithm>

#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "vidg/adapter.hpp"
#include "vidg/routines.hpp"

namespace keel {
namespace {

using namespace vidg;

// Write mode 2 (each plane's bit from the data's colour bits) with read
// mode 1: a read gives the colour compare result and loads the latches.
constexpr std::uint8_t kWriteMode2ReadMode1 = 0x02 | gc::kReadMode1;
// With no plane counted in the colour compare, every read gives FFh: it
// only loads the latches.
constexpr std::uint8_t kNoPlaneCompared = 0x00;
// What the BIOS leaves: write mode 0, read mode 0, every plane compared,
// every bit written.
constexpr std::uint8_t kBiosMode = 0x00, kBiosDontCare = 0x0F, kBiosBitMask = 0xFF;
constexpr std::uint16_t kMaxCellHeight = 32;

// Read and write one byte of the planes with a colour: the read loads the
// latches, and the write puts the colour into the pixels of the bit mask.
void paint(Memory& mem, std::uint16_t at, std::uint8_t colour) {
    (void)mem.read8(kPlanarSegment, at);
    mem.write8(kPlanarSegment, at, colour);
}

}  // namespace

void EXQPRINTC(Machine& m, StringRef text, IntegerRef row, IntegerRef column, IntegerRef foreground,
               IntegerRef background) {
    const TextBlock t = text.text(m);
    if (t.length == 0) return;
    Memory& mem = m.memory();
    const std::uint16_t columns = bios::bda16(m, KEEL_BDA(video_columns));
    // No adapter's character cell is taller than 32 lines; a BIOS data area
    // a program filled with more would have each character take minutes.
    const std::uint16_t height = std::min<std::uint16_t>(bios::bda16(m, KEEL_BDA(char_height)), kMaxCellHeight);
    const FarAddress font = m.vector(bios::kFontVector);
    const std::uint8_t f = foreground.byte(m), b = background.byte(m);
    const std::uint32_t line = static_cast<std::uint16_t>(row.word(m) - 1);
    auto at = static_cast<std::uint16_t>(line * height * columns + static_cast<std::uint16_t>(column.word(m) - 1));

    set_graphics(m, gc::kMode, kWriteMode2ReadMode1);
    set_graphics(m, gc::kDontCare, kNoPlaneCompared);
    for (std::uint16_t i = 0; i < t.length; ++i, ++at) {
        const std::uint8_t code = mem.read8(t.segment, static_cast<std::uint16_t>(t.offset + i));
        const auto glyph = static_cast<std::uint16_t>(font.offset + code * height);
        std::uint16_t line = at;
        for (std::uint16_t k = 0; k < height; ++k, line = static_cast<std::uint16_t>(line + columns)) {
            const std::uint8_t bits = mem.read8(font.segment, static_cast<std::uint16_t>(glyph + k));
            set_graphics(m, gc::kBitMask, bits);
            paint(mem, line, f);
            set_graphics(m, gc::kBitMask, static_cast<std::uint8_t>(~bits));
            paint(mem, line, b);
        }
    }
    set_graphics(m, gc::kBitMask, kBiosBitMask);
    set_graphics(m, gc::kMode, kBiosMode);
    set_graphics(m, gc::kDontCare, kBiosDontCare);
}

}  // namespace keel
