// DEC2ANY: an INTEGER, taken as unsigned, written as digits in a base from 2
// to 35, right-aligned in a string.

#include <cstdint>

#include "num/routines.hpp"

namespace keel {
namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXY";
constexpr std::uint16_t kLowestBase = 2;
constexpr std::uint16_t kHighestBase = sizeof kDigits - 1;  // 35
static_assert(kHighestBase == 35);
constexpr std::int16_t kRefused = -1;

}  // namespace

void DEC2ANY(Machine& m, IntegerRef number, IntegerRef base, StringRef digits, IntegerRef count) {
    const std::uint16_t b = base.word(m);
    if (b < kLowestBase || b > kHighestBase) return count.set(m, kRefused);
    const TextBlock t = digits.text(m);
    std::uint16_t n = number.word(m);
    std::uint16_t written = 0;
    do {
        if (written == t.length) return count.set(m, kRefused);  // the string is too short
        const auto at = static_cast<std::uint16_t>(t.offset + t.length - 1u - written);
        m.memory().write8(t.segment, at, static_cast<std::uint8_t>(kDigits[n % b]));
        n = static_cast<std::uint16_t>(n / b);
        ++written;
    } while (n != 0);
    count.set_word(m, written);
}

}  // namespace keel
