// TINSTR: the position of the first byte of a text whose character class is
// among the classes asked for.

#include <array>
#include <cstdint>

#include "str/routines.hpp"

namespace keel {
namespace {

namespace char_class {
// Each class has a bit of its own, so a caller asks for several by adding them: 22h means digit or
// space.
constexpr std::uint8_t kLetter = 0x01;
constexpr std::uint8_t kDigit = 0x02;
constexpr std::uint8_t kOtherPrintable = 0x04;
constexpr std::uint8_t kControl = 0x08;
constexpr std::uint8_t kHigh = 0x10;
constexpr std::uint8_t kSpace = 0x20;
}  // namespace char_class

// Gives every byte value exactly one class; what no earlier test takes is other printable.
constexpr std::uint8_t class_of(unsigned c) {
    if (c >= 0x80) return char_class::kHigh;
    if (c == 0x20) return char_class::kSpace;
    if (c < 0x20 || c == 0x7F) return char_class::kControl;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return char_class::kLetter;
    if (c >= '0' && c <= '9') return char_class::kDigit;
    return char_class::kOtherPrintable;
}

constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = class_of(c);
    return t;
}();
// These four codes lie just outside the digit, small-letter and control ranges, where an
// off-by-one in class_of would show.
static_assert(kClasses[0x2F] == char_class::kOtherPrintable && kClasses[0x3A] == char_class::kOtherPrintable);
static_assert(kClasses[0x60] == char_class::kOtherPrintable && kClasses[0x7E] == char_class::kOtherPrintable);

}  // namespace

void TINSTR(Machine& m, StringRef text, IntegerRef classes, IntegerRef position) {
    TextBlock t = text.text(m);
    const std::uint8_t wanted = classes.byte(m);
    std::uint16_t found = 0, counted = 0;
    m.memory().scan(t.segment, t.offset, t.length, [&](std::span<const std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) {
            // Returning ends only the current span, so this test also keeps later spans from
            // moving a position already found.
            if (found) return;
            ++counted;
            // Positions count from 1 and 0 means no match: "AB 7" gives 4 for class 02h and 3 for
            // 22h.
            if (kClasses[b] & wanted) found = counted;
        }
    });
    position.set_word(m, found);
}

}  // namespace keel
