// BLOCKMOVE, MEMSWAP, FARPOKE and FARPOKEI: blocks, bytes and words at any
// far address of the first mebibyte. Offsets never carry into the segment:
// a block that runs past FFFFh goes on at offset 0 of the same segment.

#include "mem/far_copy.hpp"
#include "mem/routines.hpp"

namespace keel {
namespace {

// A downward BLOCKMOVE's offsets name the byte below the last of each
// block, so a block of count bytes starts count - 2 bytes below its offset.
FarAddress downward_block_start(FarAddress given, std::uint16_t count) {
    return FarAddress{static_cast<std::uint16_t>(given.offset + 2 - count), given.segment};
}

}  // namespace

// Every argument is read before anything moves. Upward (direction 0) the
// result is that of a byte-by-byte ascending copy, right for overlapping
// blocks whose destination lies below the source. Downward (any other
// direction) the words move from the given offsets down, right for a
// destination above the source; the single byte of an odd count is the one
// that completes the block, just below the lowest word, and moves last, so
// nothing outside the count bytes ending one above each offset is read or
// written.
void BLOCKMOVE(Machine& m, IntegerRef from_segment, IntegerRef from_offset, IntegerRef to_segment,
               IntegerRef to_offset, IntegerRef bytes, IntegerRef direction) {
    const FarAddress from{from_offset.word(m), from_segment.word(m)};
    const FarAddress to{to_offset.word(m), to_segment.word(m)};
    const std::uint16_t count = bytes.word(m);
    const bool downward = direction.word(m) != 0;
    if (!downward) return mem::copy_upward(m, to, from, count);
    mem::copy_downward(m, downward_block_start(to, count), downward_block_start(from, count), count,
                       mem::Unit::kWords);
}

void MEMSWAP(Machine& m, IntegerRef segment1, IntegerRef offset1, IntegerRef segment2, IntegerRef offset2,
             IntegerRef bytes) {
    const FarAddress a{offset1.word(m), segment1.word(m)};
    const FarAddress b{offset2.word(m), segment2.word(m)};
    mem::swap_blocks(m, a, b, bytes.word(m));
}

void FARPOKE(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef value) {
    m.memory().write8(segment.word(m), offset.word(m), value.byte(m));
}

// Low byte first; a word at offset FFFFh ends at offset 0 of the segment.
void FARPOKEI(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef value) {
    m.memory().write16(segment.word(m), offset.word(m), value.word(m));
}

}  // namespace keel
