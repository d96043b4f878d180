// SETBIT, ROTATEL, ROTATER, SHIFTL and SHIFTR: bit operations on one
// INTEGER. Only the low byte of the count is used.

#include <cstdint>

#include "num/routines.hpp"

namespace keel {
namespace {

constexpr unsigned kBits = 16;

// A shift by the whole count, as the 8086 does it: 16 or more gives 0.
constexpr std::uint16_t shifted_left(std::uint16_t v, unsigned count) {
    return count >= kBits ? 0 : static_cast<std::uint16_t>(v << count);
}
constexpr std::uint16_t shifted_right(std::uint16_t v, unsigned count) {
    return count >= kBits ? 0 : static_cast<std::uint16_t>(v >> count);
}
constexpr std::uint16_t rotated_left(std::uint16_t v, unsigned count) {
    count %= kBits;
    return count == 0 ? v : static_cast<std::uint16_t>((v << count) | (v >> (kBits - count)));
}

}  // namespace

void SETBIT(Machine& m, IntegerRef value, IntegerRef bit) {
    value.set_word(m, static_cast<std::uint16_t>(value.word(m) | shifted_left(1, bit.byte(m))));
}

void ROTATEL(Machine& m, IntegerRef value, IntegerRef count) {
    value.set_word(m, rotated_left(value.word(m), count.byte(m)));
}

void ROTATER(Machine& m, IntegerRef value, IntegerRef count) {
    value.set_word(m, rotated_left(value.word(m), kBits - count.byte(m) % kBits));
}

void SHIFTL(Machine& m, IntegerRef value, IntegerRef count) {
    value.set_word(m, shifted_left(value.word(m), count.byte(m)));
}

void SHIFTR(Machine& m, IntegerRef value, IntegerRef count) {
    value.set_word(m, shifted_right(value.word(m), count.byte(m)));
}

}  // namespace keel
