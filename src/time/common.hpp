#pragma once
// What the routines of the module TIME share: the DOS packed date and time
// words, the two rules that widen a two-digit year, decimal digits and BCD,
// text written into a string's existing bytes, the BIOS's and DOS's time
// services, and the wait for the display's retrace. The public routines are
// in keel:: (time/routines.hpp); these helpers are the module's, in
// keel::time.

#include <cstdint>

#include "frame/args.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/dos/codes.hpp"
#include "platform/machine.hpp"

namespace keel::time {

// ---- the packed words of a directory entry (MS-DOS Programmer's Reference) ----

// Date: bits 15-9 the year since 1980, 8-5 the month, 4-0 the day.
constexpr int kDateYearShift = 9, kDateMonthShift = 5;
constexpr std::uint16_t kDateMonthMask = 0x0F, kDateDayMask = 0x1F;
constexpr std::uint16_t kDateEpoch = 1980;
// Time: bits 15-11 the hour, 10-5 the minute, 4-0 the second halved.
constexpr int kTimeHourShift = 11, kTimeMinuteShift = 5;
constexpr std::uint16_t kTimeMinuteMask = 0x3F, kTimeHalfSecondMask = 0x1F;

// ---- two-digit years ----

// The rule of DATE2INT: below 1980, add 1900; still below 1980, add 100
// more (0-79 become 2000-2079, 80-99 1980-1999, 101-1979 gain 1900). The
// year is a word, compared as unsigned.
constexpr std::uint16_t widen_year_from_1900(std::uint16_t year) {
    if (year < kDateEpoch) year = static_cast<std::uint16_t>(year + 1900);
    if (year < kDateEpoch) year = static_cast<std::uint16_t>(year + 100);
    return year;
}
// The rule of DATES2N and DATEN2S: only 0-100 widen (0-79 to 2000-2079,
// 80-99 to 1980-1999, 100 to 2000); the rest stays as given.
constexpr std::uint16_t widen_two_digit_year(std::uint16_t year) {
    if (year > 100) return year;
    year = static_cast<std::uint16_t>(year + 1900);
    if (year < kDateEpoch) year = static_cast<std::uint16_t>(year + 100);
    return year;
}

// ---- digits and BCD ----

// The two decimal digits of a value's last two places.
struct TwoDigits {
    char tens, units;
};
constexpr TwoDigits two_digits(unsigned value) {
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// A value 0-99 as one BCD byte, tens in the high nibble; larger values,
// which have no BCD form, keep the low eight bits of the same sum.
constexpr std::uint8_t to_bcd(std::uint8_t value) {
    return static_cast<std::uint8_t>((value / 10) * 16 + value % 10);
}
constexpr int from_bcd(std::uint8_t bcd) {
    return (bcd >> 4) * 10 + (bcd & 0x0F);
}

// ---- text into a string's own bytes ----

// Writes characters from the start of a string's text, each only while the
// text has room; the length never changes.
class TextWriter {
  public:
    TextWriter(Machine& m, TextBlock text) : m_(m), text_(text) {}
    void put(char c) {
        if (at_ < text_.length)
            m_.memory().write8(text_.segment, static_cast<std::uint16_t>(text_.offset + at_),
                               static_cast<std::uint8_t>(c));
        ++at_;
    }
    void put(TwoDigits d) {
        put(d.tens);
        put(d.units);
    }

  private:
    Machine& m_;
    TextBlock text_;
    std::uint32_t at_ = 0;
};

// Byte k of a string's text, or nothing past its end.
inline std::uint8_t text_byte(Machine& m, TextBlock text, std::uint16_t k) {
    return m.memory().read8(text.segment, static_cast<std::uint16_t>(text.offset + k));
}

// ---- the machine's clocks ----

// Int 21h with AH = function, the other registers as the program has them.
inline Registers dos_call(Machine& m, std::uint8_t function) {
    Registers r = m.cpu();
    r.set_ah(function);
    m.interrupt(dos::kServicesVector, r);
    return r;
}
// Int 1Ah with AH = function and CX, DX as given.
inline Registers time_of_day_call(Machine& m, std::uint8_t function, std::uint16_t cx = 0,
                                  std::uint16_t dx = 0) {
    Registers r = m.cpu();
    r.set_ah(function);
    r.cx = cx;
    r.dx = dx;
    m.interrupt(bios::int1a::kVector, r);
    return r;
}

// The low byte of the BIOS tick count at 0040:006C, which int 08h moves on.
inline std::uint8_t tick_byte(Machine& m) {
    return m.memory().read8(layout::kBiosDataSegment, KEEL_BDA(tick_count));
}

// ---- the display's retrace ----

// The CRT status port: the CRT controller's base in the data area + 6.
std::uint16_t crt_status_port(Machine& m);

// Waits while bit 0 of the status port is set, then while it is clear: the
// start of the next horizontal or vertical retrace. False when the port did
// not change within two frames' worth of machine time, as when no adapter
// answers there, so that a caller gives up waiting instead of hanging.
bool wait_retrace_start(Machine& m, std::uint16_t status_port);

}  // namespace keel::time
