// DATE2INT, INT2DATE, DATEN2S and DATES2N: a date as three INTEGERs, as the
// packed word of a directory entry, and as month/day/year text.

#include "time/common.hpp"
#include "time/routines.hpp"

namespace keel {
namespace {

using namespace time;

// The position of the separator that DATEN2S takes from the caller's text.
constexpr std::uint16_t kSeparatorAt = 2;
// The shortest text DATEN2S writes into, and the shortest that takes a
// four-digit year.
constexpr std::uint16_t kShortDateText = 8;
constexpr std::uint16_t kLongDateText = 10;

constexpr std::uint8_t kLastBlank = 0x20;

// DATES2N's reader: one number from the text at *at. Blanks and control
// characters are passed over wherever they stand, digits accumulate on 16
// bits, and any other character ends the number and is used up, as is the
// end of the text.
std::uint16_t read_number(Machine& m, TextBlock text, std::uint16_t& at) {
    std::uint16_t n = 0;
    while (at < text.length) {
        const std::uint8_t c = text_byte(m, text, at++);
        if (c <= kLastBlank) continue;
        if (c < '0' || c > '9') break;
        n = static_cast<std::uint16_t>(n * 10 + (c - '0'));
    }
    return n;
}

}  // namespace

// Month and day are not masked: values beyond their fields run into the
// neighbouring bits, and only the low seven bits of the year survive.
void DATE2INT(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year, IntegerRef packed) {
    const std::uint16_t y = widen_year_from_1900(year.word(m));
    packed.set_word(m, static_cast<std::uint16_t>((y - kDateEpoch) << kDateYearShift |
                                                  month.word(m) << kDateMonthShift | day.word(m)));
}

void INT2DATE(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year, IntegerRef packed) {
    const std::uint16_t p = packed.word(m);
    month.set_word(m, (p >> kDateMonthShift) & kDateMonthMask);
    day.set_word(m, p & kDateDayMask);
    year.set_word(m, static_cast<std::uint16_t>((p >> kDateYearShift) + kDateEpoch));
}

// MM?DD?YY or MM?DD?YYYY, where ? is the separator the text already holds
// at its third character. Month 0 (its low byte) stands for today's date
// from DOS, whose year is taken as it is. A text shorter than eight
// characters is left alone; one of ten or more gets four year digits.
void DATEN2S(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year, StringRef text) {
    const TextBlock t = text.text(m);
    if (t.length < kShortDateText) return;
    const char separator = static_cast<char>(text_byte(m, t, kSeparatorAt));
    unsigned mm = month.byte(m), dd = day.byte(m), yyyy;
    if (mm == 0) {
        const Registers today = dos_call(m, dos::fn::kGetDate);
        mm = today.dh();
        dd = today.dl();
        yyyy = today.cx;
    } else {
        yyyy = widen_two_digit_year(year.word(m));
    }
    TextWriter out(m, t);
    out.put(two_digits(mm));
    out.put(separator);
    out.put(two_digits(dd));
    out.put(separator);
    if (t.length >= kLongDateText) out.put(two_digits(yyyy / 100));
    out.put(two_digits(yyyy % 100));
}

// Three numbers, read one after the other; nothing is checked, and a
// missing number is 0 (so the year of an empty text is 2000).
void DATES2N(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year, StringRef text) {
    const TextBlock t = text.text(m);
    std::uint16_t at = 0;
    const std::uint16_t mm = read_number(m, t, at);
    const std::uint16_t dd = read_number(m, t, at);
    const std::uint16_t yy = read_number(m, t, at);
    month.set_word(m, mm);
    day.set_word(m, dd);
    year.set_word(m, widen_two_digit_year(yy));
}

}  // namespace keel
