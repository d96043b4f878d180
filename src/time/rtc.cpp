// GETDATEAT, GETTIMEAT, SETDATEAT and SETTIMEAT: the battery-backed
// real-time clock of the AT, through the BIOS's time-of-day services
// (int 1Ah functions 02h-05h), whose values travel in BCD.

#include "time/common.hpp"
#include "time/routines.hpp"

namespace keel {
namespace {

using namespace time;
namespace int1a = bios::int1a;

// The century byte of the twentieth century; any other means the 21st.
constexpr std::uint8_t kCentury19 = 0x19;
constexpr std::uint8_t kCentury20 = 0x20;
// DL of function 03h: standard time, not daylight saving time.
constexpr std::uint8_t kStandardTime = 0;
// Two-digit years from here on are the twentieth century's.
constexpr int kFirstTwoDigitYear1900s = 80;

std::uint16_t bcd_pair(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>(to_bcd(high) << 8 | to_bcd(low));
}

// -1 when the BIOS answered with carry (the clock is not running), else 0.
std::int16_t rtc_error(const Registers& r) {
    return r.carry() ? -1 : 0;
}

}  // namespace

// The results are written whether or not the BIOS reports failure.
void GETDATEAT(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year, IntegerRef error) {
    const Registers r = time_of_day_call(m, int1a::kReadDate);
    month.set_word(m, static_cast<std::uint16_t>(from_bcd(r.dh())));
    day.set_word(m, static_cast<std::uint16_t>(from_bcd(r.dl())));
    year.set_word(m, static_cast<std::uint16_t>(from_bcd(r.cl()) + 1900 + (r.ch() != kCentury19 ? 100 : 0)));
    error.set(m, rtc_error(r));
}

void GETTIMEAT(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second, IntegerRef error) {
    const Registers r = time_of_day_call(m, int1a::kReadTime);
    hour.set_word(m, static_cast<std::uint16_t>(from_bcd(r.ch())));
    minute.set_word(m, static_cast<std::uint16_t>(from_bcd(r.cl())));
    second.set_word(m, static_cast<std::uint16_t>(from_bcd(r.dh())));
    error.set(m, rtc_error(r));
}

// The year may be given with two digits (below 80 the 21st century's, 80
// to 99 the 20th's) or four; nothing is reported.
void SETDATEAT(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year) {
    const int y = year.get(m);
    std::uint8_t century, in_century;
    if (y < kFirstTwoDigitYear1900s) {
        century = kCentury20;
        in_century = static_cast<std::uint8_t>(y);
    } else if (y < 100) {
        century = kCentury19;
        in_century = static_cast<std::uint8_t>(y);
    } else if (y - 1900 <= 99) {
        century = kCentury19;
        in_century = static_cast<std::uint8_t>(y - 1900);
    } else {
        century = kCentury20;
        in_century = static_cast<std::uint8_t>(y - 2000);
    }
    time_of_day_call(m, int1a::kSetDate, static_cast<std::uint16_t>(century << 8 | to_bcd(in_century)),
                     bcd_pair(month.byte(m), day.byte(m)));
}

void SETTIMEAT(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second) {
    time_of_day_call(m, int1a::kSetTime, bcd_pair(hour.byte(m), minute.byte(m)),
                     static_cast<std::uint16_t>(to_bcd(second.byte(m)) << 8 | kStandardTime));
}

}  // namespace keel
