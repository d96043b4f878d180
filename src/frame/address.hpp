#pragma once
// The real-mode address model: linear addresses in the first mebibyte and
// segment:offset pairs. Everything from the frame up to the front ends uses
// these two, so they sit on their own at the very bottom.

#include <cstdint>

namespace keel {

// Linear address of segment:offset in the first mebibyte (20 address lines).
constexpr std::uint32_t kAddressSpace = 0x100000;
constexpr std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
    return ((static_cast<std::uint32_t>(segment) << 4) + offset) & (kAddressSpace - 1);
}

// A segment:offset pair. In memory (an interrupt vector, a saved vector) the
// offset word comes first, then the segment word.
struct FarAddress {
    std::uint16_t offset = 0;
    std::uint16_t segment = 0;

    constexpr std::uint32_t linear() const { return keel::linear(segment, offset); }
    constexpr bool is_null() const { return segment == 0 && offset == 0; }
    friend constexpr bool operator==(FarAddress, FarAddress) = default;
};
static_assert(sizeof(FarAddress) == 4);

}  // namespace keel
