// TIME2INT, INT2TIME, TIMEN2S and TIMES2N: a time of day as three INTEGERs,
// as the packed word of a directory entry, and as HH:MM:SS text.

#include "time/common.hpp"
#include "time/routines.hpp"

namespace keel {
namespace {

using namespace time;

// Where TIMES2N finds its pairs of digits, and the one length of text
// whose seconds it reads.
constexpr std::uint16_t kHourAt = 0, kMinuteAt = 3, kSecondAt = 6;
constexpr std::uint16_t kTextWithSeconds = 8;

// A digit's value; a character that is no digit, or a place past the end
// of the text, counts as 0 (so " 9:05", as the on-screen clock shows it,
// reads as 9:05).
unsigned digit_at(Machine& m, TextBlock text, std::uint16_t k) {
    if (k >= text.length) return 0;
    const std::uint8_t c = text_byte(m, text, k);
    return c >= '0' && c <= '9' ? c - '0' : 0;
}
std::uint16_t pair_at(Machine& m, TextBlock text, std::uint16_t k) {
    return static_cast<std::uint16_t>(digit_at(m, text, k) * 10 +
                                      digit_at(m, text, static_cast<std::uint16_t>(k + 1)));
}

}  // namespace

// Nothing is masked, and an odd second loses its last bit.
void TIME2INT(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second, IntegerRef packed) {
    packed.set_word(m, static_cast<std::uint16_t>(hour.word(m) << kTimeHourShift |
                                                  minute.word(m) << kTimeMinuteShift | second.word(m) >> 1));
}

void INT2TIME(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second, IntegerRef packed) {
    const std::uint16_t p = packed.word(m);
    hour.set_word(m, p >> kTimeHourShift);
    minute.set_word(m, (p >> kTimeMinuteShift) & kTimeMinuteMask);
    second.set_word(m, static_cast<std::uint16_t>((p & kTimeHalfSecondMask) * 2));
}

// The low bytes of the three values, two digits each, as far as the text
// has room; characters after the eighth are left as they are.
void TIMEN2S(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second, StringRef text) {
    TextWriter out(m, text.text(m));
    out.put(two_digits(hour.byte(m)));
    out.put(':');
    out.put(two_digits(minute.byte(m)));
    out.put(':');
    out.put(two_digits(second.byte(m)));
}

// HH:MM, or HH:MM:SS when the text is exactly eight characters long; the
// separators are not looked at.
void TIMES2N(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second, StringRef text) {
    const TextBlock t = text.text(m);
    hour.set_word(m, pair_at(m, t, kHourAt));
    minute.set_word(m, pair_at(m, t, kMinuteAt));
    second.set_word(m, t.length == kTextWithSeconds ? pair_at(m, t, kSecondAt) : 0);
}

}  // namespace keel
