// CHECKSUM, CRC and CRC1: values computed over a string's text.

#include <cstdint>

#include "str/routines.hpp"

namespace keel {
namespace {

constexpr std::uint16_t kPolynomial = 0x1021;  // CCITT: x^16 + x^12 + x^5 + 1

// One byte of CRC-16/XMODEM without a table: the register's bytes are
// exchanged, the byte is added, and the three taps of the polynomial are
// folded in by shifts.
constexpr std::uint16_t xmodem_step(std::uint16_t r, std::uint8_t b) {
    r = static_cast<std::uint16_t>((r >> 8) | (r << 8));
    r ^= b;
    r ^= (r & 0xFF) >> 4;
    r ^= static_cast<std::uint16_t>(r << 12);
    r ^= static_cast<std::uint16_t>((r & 0xFF) << 5);
    return r;
}

// One byte of the bare remainder (the message bits shifted in at the low
// end, nothing appended). Shifting eight bits in at once moves the high byte
// out, and what it contributes is exactly the XMODEM step of that byte from
// a zero register, so this equals eight rounds of the bit-wise division.
constexpr std::uint16_t remainder_step(std::uint16_t r, std::uint8_t b) {
    return static_cast<std::uint16_t>(((r << 8) | b) ^ xmodem_step(0, static_cast<std::uint8_t>(r >> 8)));
}

// The same, bit by bit, as the division is defined; kept to prove the
// shortcut above at compile time.
constexpr std::uint16_t remainder_step_bitwise(std::uint16_t r, std::uint8_t b) {
    for (int bit = 7; bit >= 0; --bit) {
        bool carry = (r & 0x8000) != 0;
        r = static_cast<std::uint16_t>((r << 1) | ((b >> bit) & 1));
        if (carry) r ^= kPolynomial;
    }
    return r;
}

constexpr bool shortcut_matches_division() {
    for (unsigned r = 0; r < 0x10000; r += 0x0101)
        for (unsigned b = 0; b < 256; ++b)
            if (remainder_step(static_cast<std::uint16_t>(r), static_cast<std::uint8_t>(b)) !=
                remainder_step_bitwise(static_cast<std::uint16_t>(r), static_cast<std::uint8_t>(b)))
                return false;
    return true;
}
static_assert(shortcut_matches_division());

template <class Step>
std::uint16_t crc_of(Machine& m, StringRef text, Step step) {
    TextBlock t = text.text(m);
    std::uint16_t r = 0;
    m.memory().scan(t.segment, t.offset, t.length, [&](std::span<const std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) r = step(r, b);
    });
    return r;
}

void split(Machine& m, std::uint16_t r, IntegerRef high, IntegerRef low) {
    high.set(m, static_cast<std::int16_t>(r >> 8));
    low.set(m, static_cast<std::int16_t>(r & 0xFF));
}

}  // namespace

void CHECKSUM(Machine& m, StringRef text, IntegerRef sum) {
    TextBlock t = text.text(m);
    std::uint8_t s = 0;
    m.memory().scan(t.segment, t.offset, t.length, [&](std::span<const std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) s = static_cast<std::uint8_t>(s + b);
    });
    sum.set(m, s);
}

void CRC(Machine& m, StringRef text, IntegerRef high, IntegerRef low) {
    split(m, crc_of(m, text, remainder_step), high, low);
}

void CRC1(Machine& m, StringRef text, IntegerRef high, IntegerRef low) {
    split(m, crc_of(m, text, xmodem_step), high, low);
}

}  // namespace keel
