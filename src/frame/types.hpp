#pragma once
// The value types every call shares: the real-mode address model, far
// addresses, and the two descriptors through which the host hands strings and
// arrays to a routine. The layouts are the QuickBASIC 4.x mixed-language
// calling conventions (Microsoft Mixed-Language Programming Guide).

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

// The host's two-word string descriptor: length, then the text's offset in
// the host data segment. Routines read it and never write it.
struct StringDescriptor {
    std::uint16_t length = 0;
    std::uint16_t text = 0;
};
static_assert(sizeof(StringDescriptor) == 4);

// The first two words of the host's array record: where element 0 lies.
struct ArrayDescriptor {
    std::uint16_t data_offset = 0;
    std::uint16_t data_segment = 0;
};
static_assert(sizeof(ArrayDescriptor) == 4);

}  // namespace keel
