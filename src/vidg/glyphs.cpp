#include "vidg/glyphs.hpp"

namespace keel::vidg {

Glyph rom_glyph(Machine& m, std::uint8_t code) {
    Glyph g;
    const auto at = static_cast<std::uint16_t>(kRomGlyphOffset + 8 * code);
    for (std::size_t k = 0; k < g.size(); ++k)
        g[k] = m.memory().read8(kRomGlyphSegment, static_cast<std::uint16_t>(at + k));
    return g;
}

}  // namespace keel::vidg
