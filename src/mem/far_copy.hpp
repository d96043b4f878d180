#pragma once
// Byte moves between far blocks with the results the processor's string
// instructions leave. Offsets wrap inside their segment (a block running
// past FFFFh goes on at offset 0 of the same segment) and addresses wrap at
// 1 MiB; overlapping blocks come out exactly as the instruction sequence
// named at each helper leaves them. Plain memory is moved in bulk wherever
// the result is the same as that sequence's; video memory, where the
// adapter sees every access (the EGA/VGA latches), and the overlaps that a
// bulk move would get wrong go through the sequence itself, access by
// access.

#include <cstdint>

#include "frame/address.hpp"
#include "platform/machine.hpp"

namespace keel::mem {

// The far address count bytes on from a, inside a's segment.
constexpr FarAddress advance(FarAddress a, std::uint32_t count) {
    return FarAddress{static_cast<std::uint16_t>(a.offset + count), a.segment};
}

// A byte-by-byte ascending copy (REP MOVSB with the direction flag clear)
// of count bytes, at most 65536.
void copy_upward(Machine& m, FarAddress to, FarAddress from, std::uint32_t count);

// How a descending copy moves its bytes.
enum class Unit : std::uint8_t {
    kBytes,  // REP MOVSB with the direction flag set
    // REP MOVSW with the direction flag set, then one byte for an odd count:
    // the words cover the top count - 1 bytes, the byte completes the block
    // at its bottom.
    kWords,
};

// A descending copy of count bytes (at most 65536), the blocks given by
// their lowest byte: the top bytes move first.
void copy_downward(Machine& m, FarAddress to_low, FarAddress from_low, std::uint32_t count, Unit unit);

// Exchanges count bytes (at most 65536) between two blocks, one byte at a
// time from the lowest offset upward.
void swap_blocks(Machine& m, FarAddress a, FarAddress b, std::uint32_t count);

}  // namespace keel::mem
