#pragma once
// The character patterns in ROM: the system BIOS's 8x8 patterns of codes
// 0-127 at F000:FA6E (IBM PC AT Technical Reference, "CRT_CHAR_GEN"), the
// upper half that int 1Fh points at, and on the EGA/VGA the video BIOS's
// full 8x8, 8x14 and 8x16 sets, one of which int 43h names for the current
// mode. The glyphs are this project's own design (see fonts_data.cpp).

#include <cstdint>
#include <span>

#include "frame/address.hpp"

namespace keel {
class Machine;
}

namespace keel::bios {

constexpr FarAddress kRomFont8Low{0xFA6E, 0xF000};
constexpr FarAddress kRomFont8High{0xF000, 0xF000};  // codes 128-255, int 1Fh
// The video BIOS of the EGA/VGA at C000h.
constexpr std::uint16_t kVideoRomSegment = 0xC000;
constexpr FarAddress kVideoFont8{0x1000, kVideoRomSegment};
constexpr FarAddress kVideoFont14{0x1800, kVideoRomSegment};
constexpr FarAddress kVideoFont16{0x2600, kVideoRomSegment};

// 256 glyphs each, glyph c at byte c * height.
std::span<const std::uint8_t> font8x8();
std::span<const std::uint8_t> font8x14();
std::span<const std::uint8_t> font8x16();

// Writes the patterns into ROM (the video BIOS only on an EGA/VGA).
void install_fonts(Machine& m);
// The full 256-glyph font of a character height (8, 14 or 16) the adapter has:
// on an EGA/VGA its video BIOS set, otherwise the system ROM's 8x8 patterns.
FarAddress font_address(Machine& m, int height);

}  // namespace keel::bios
