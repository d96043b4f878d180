/*
 * Reads glyphs from a ROM table that holds eight bytes per character code.
 */
#include "vidg/glyphs.hpp"

namespace keel::vidg {

Glyph rom_glyph(Machine& m, std::uint8_t code) {
    Glyph g;
    m.memory().read_block(kRomGlyphSegment, static_cast<std::uint16_t>(kRomGlyphOffset + 8 * code), g);
    return g;
}

}  // namespace keel::vidg
