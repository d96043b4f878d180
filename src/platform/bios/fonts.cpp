/*
 * Copies the glyph tables into the machine's memory at the fixed ROM addresses, and picks among
 * those same addresses by adapter and character height, so both halves rely on one adapter test.
 */
#include "platform/bios/fonts.hpp"

#include <cstring>

#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::bios {
namespace {

constexpr std::uint32_t kVideoRomSize = 0x4000;
// Option ROM header: 55h AAh, then the length in 512-byte blocks.
constexpr std::uint8_t kRomSignature[] = {0x55, 0xAA, kVideoRomSize / 512};

// Copies straight into the backing storage with no bounds check, so the whole span must fit there.
void put(Machine& m, FarAddress at, std::span<const std::uint8_t> bytes) {
    std::memcpy(m.memory().storage(at.linear()), bytes.data(), bytes.size());
}

bool has_video_bios(Machine& m) {
    auto a = m.config().video.adapter;
    return a == MachineConfig::VideoSettings::Adapter::kEga ||
           a == MachineConfig::VideoSettings::Adapter::kVga;
}

}  // namespace

void install_fonts(Machine& m) {
    put(m, kRomFont8Low, font8x8().first(128 * 8));
    put(m, kRomFont8High, font8x8().subspan(128 * 8));
    if (!has_video_bios(m)) return;
    const std::uint32_t rom = linear(kVideoRomSegment, 0);
    put(m, FarAddress{0, kVideoRomSegment}, kRomSignature);
    // The sets lie back to back: 1000h + 256 * 14 bytes after 1800h gives 2600h, and the last ends
    // at 3600h, inside the 4000h ROM.
    put(m, kVideoFont8, font8x8());
    put(m, kVideoFont14, font8x14());
    put(m, kVideoFont16, font8x16());
    m.memory().map_rom(rom, kVideoRomSize, m.memory().storage(rom));
}

FarAddress font_address(Machine& m, int height) {
    // Height is ignored here, and only codes 0-127 follow this address.
    if (!has_video_bios(m)) return kRomFont8Low;
    if (height >= 16) return kVideoFont16;
    if (height >= 14) return kVideoFont14;
    return kVideoFont8;
}

}  // namespace keel::bios
