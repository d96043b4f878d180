// READBITF and WRITEBITF: fields of 1 to 16 bits packed one after another in
// a run of bytes anywhere in memory. Stream bit b is bit (b mod 8) of byte
// (b div 8); field k of width w starts at stream bit k*w and is reached
// through the little-endian word at its first byte.

#include <cstdint>

#include "num/routines.hpp"

namespace keel {
namespace {

constexpr unsigned kWordBits = 16;

struct FieldPlace {
    std::uint16_t mask;   // w low bits set
    std::uint16_t byte;   // the first byte of the field's word, from the run's start
    unsigned shift;       // the field's first bit within that word, 0 to 7
};

// A width of 16 or more gives the full mask, as a shift by the whole count
// does on the 8086.
FieldPlace place(std::uint16_t field, std::uint16_t width) {
    const std::uint16_t mask =
        width >= kWordBits ? 0xFFFF : static_cast<std::uint16_t>((1u << width) - 1u);
    const std::uint32_t p = static_cast<std::uint32_t>(width) * field;
    return FieldPlace{mask, static_cast<std::uint16_t>(p >> 3), static_cast<unsigned>(p & 7)};
}

}  // namespace

void READBITF(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef field, IntegerRef width,
              IntegerRef value) {
    const FieldPlace f = place(field.word(m), width.word(m));
    const std::uint16_t at = static_cast<std::uint16_t>(offset.word(m) + f.byte);
    const std::uint16_t word = m.memory().read16(segment.word(m), at);
    value.set_word(m, static_cast<std::uint16_t>((word >> f.shift) & f.mask));
}

void WRITEBITF(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef field, IntegerRef width,
               IntegerRef value) {
    const FieldPlace f = place(field.word(m), width.word(m));
    const std::uint16_t seg = segment.word(m);
    const std::uint16_t at = static_cast<std::uint16_t>(offset.word(m) + f.byte);
    const std::uint16_t word = m.memory().read16(seg, at);
    const auto cleared = static_cast<std::uint16_t>(word & ~static_cast<std::uint16_t>(f.mask << f.shift));
    m.memory().write16(seg, at, static_cast<std::uint16_t>(cleared | static_cast<std::uint16_t>(value.word(m) << f.shift)));
}

}  // namespace keel
