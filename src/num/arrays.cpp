// ADDMATI, MULMATI, SETMATI, INITPTR and ARRAYPTR: whole INTEGER arrays
// anywhere in memory, and the address of a BASIC variable.

#include <cstdint>

#include "num/routines.hpp"
#include "num/work_buffer.hpp"

namespace keel {
namespace {

constexpr std::int16_t kOverflow = -1;

// Tests the 32-bit result before it is narrowed; once cast to 16 bits a value would always pass.
constexpr bool fits(std::int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

}  // namespace

// Adds in 32 bits and stores the low 16, so 32767 + 1 is kept as -32768 and reported as overflow.
void ADDMATI(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef count, IntegerRef value,
             IntegerRef overflow) {
    // Read once before any element is written, so the addend stays the same even if its variable
    // lies inside the array.
    const std::int32_t add = value.get(m);
    bool over = false;
    num::for_each_block(m, segment.word(m), offset.word(m), count.word(m),
                        [&](std::span<std::uint8_t> b, std::uint32_t n, std::uint32_t) {
                            for (std::uint32_t k = 0; k < n; ++k) {
                                const std::int32_t sum = num::word_at(b, k) + add;
                                // One overflow anywhere sets the flag for good; the loop still
                                // goes on, so every element gets its sum.
                                over = over || !fits(sum);
                                num::set_word_at(b, k, static_cast<std::int16_t>(sum));
                            }
                        });
    overflow.set(m, over ? kOverflow : 0);
}

void MULMATI(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef count, IntegerRef multiplier,
             IntegerRef overflow) {
    // 0 and 1 (compared unsigned) leave the array as it is.
    if (multiplier.word(m) <= 1) return overflow.set(m, 0);
    // Signed here, unlike the test above: -1 is 65535 there, so it passes on and negates the
    // elements. The one element that then overflows is -32768, whose product 32768 is stored as
    // -32768 again.
    const std::int32_t factor = multiplier.get(m);
    bool over = false;
    num::for_each_block(m, segment.word(m), offset.word(m), count.word(m),
                        [&](std::span<std::uint8_t> b, std::uint32_t n, std::uint32_t) {
                            for (std::uint32_t k = 0; k < n; ++k) {
                                // The largest magnitude, -32768 times -32768, is 2^30 and fits in
                                // 32 bits.
                                const std::int32_t product = num::word_at(b, k) * factor;
                                over = over || !fits(product);
                                num::set_word_at(b, k, static_cast<std::int16_t>(product));
                            }
                        });
    overflow.set(m, over ? kOverflow : 0);
}

void SETMATI(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef count, IntegerRef value) {
    const std::int16_t v = value.get(m);
    num::for_each_block(m, segment.word(m), offset.word(m), count.word(m),
                        [&](std::span<std::uint8_t> b, std::uint32_t n, std::uint32_t) {
                            for (std::uint32_t k = 0; k < n; ++k) num::set_word_at(b, k, v);
                        });
}

void INITPTR(Machine& m, ArrayRef array, IntegerRef count) {
    const ArrayDescriptor a = array.descriptor(m);
    num::for_each_block(m, a.data_segment, a.data_offset, count.word(m),
                        [&](std::span<std::uint8_t> b, std::uint32_t n, std::uint32_t first) {
                            // first counts the elements before this block, so numbering runs on
                            // across blocks: first = 100, k = 0 stores 101. Position 32768 is
                            // stored as -32768.
                            for (std::uint32_t k = 0; k < n; ++k)
                                num::set_word_at(b, k, static_cast<std::int16_t>(first + k + 1));
                        });
}

// Gives the variable's own offset paired with the data segment; its value is never read.
void ARRAYPTR(Machine& m, AnyRef variable, IntegerRef segment, IntegerRef offset) {
    segment.set_word(m, data_segment(m));
    offset.set_word(m, variable.offset);
}

}  // namespace keel
