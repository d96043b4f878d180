#pragma once
// The value types every call shares: the real-mode address model and far
// addresses (frame/address.hpp), and the two descriptors through which the
// host hands strings and arrays to a routine. The layouts are the QuickBASIC
// 4.x mixed-language calling conventions (Microsoft Mixed-Language
// Programming Guide).

#include <cstdint>

#include "frame/address.hpp"

namespace keel {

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
