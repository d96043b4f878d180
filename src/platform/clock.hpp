#pragma once
// Machine time. The unit is one cycle of the 8253/8254 timer's input clock,
// 1,193,182 Hz (14.31818 MHz / 12), so that one BIOS timer tick is exactly
// 65536 units. Under virtual time the clock moves only when the machine says
// so (deterministic, never sleeps); under real time it follows the host's
// monotonic clock and waiting sleeps the host process.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace keel {

struct CivilTime {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// The Gregorian calendar's rule: every fourth year is a leap year, except
// the centuries that 400 does not divide.
constexpr bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
// Days in a month (1-12) of a year.
constexpr int days_in_month(int year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(int year, int month, int day);
CivilTime civil_from_seconds(std::int64_t seconds_since_1970);
std::int64_t seconds_from_civil(const CivilTime& t);
// "YYYY-MM-DD HH:MM:SS" (a T may separate date and time); throws on bad text.
CivilTime parse_civil_time(std::string_view text);
std::string format_civil_time(const CivilTime& t);

// The host's clock, behind an interface so that tests never touch it.
class HostTime {
public:
    virtual ~HostTime() = default;
    virtual std::uint64_t monotonic_ns() = 0;
    virtual void sleep_until_ns(std::uint64_t deadline) = 0;
    virtual CivilTime local_time() = 0;
};
std::unique_ptr<HostTime> make_system_host_time();

enum class ClockMode { kVirtual, kReal };

class Clock {
public:
    static constexpr std::uint64_t kHz = 1193182;
    static constexpr std::uint64_t kTickCycles = 65536;

    Clock(ClockMode mode, CivilTime start, HostTime& host);

    ClockMode mode() const { return mode_; }
    // Cycles since power-on.
    std::uint64_t now() { return mode_ == ClockMode::kVirtual ? virtual_now_ : host_now(); }
    // Under virtual time, the same without a call.
    std::uint64_t virtual_now() const { return virtual_now_; }
    // Under virtual time, moves the clock on by the cost of an operation;
    // under real time the host clock has already moved.
    void charge(std::uint64_t cycles) {
        if (mode_ == ClockMode::kVirtual) virtual_now_ += cycles;
    }
    // Lets time pass until the given moment: a jump under virtual time, a
    // sleep of the host process under real time.
    void wait_until(std::uint64_t cycles);

    CivilTime start() const { return start_; }
    // The wall-clock date and time the machine's clock has reached.
    CivilTime wall_time();

    // Cycles in a number of seconds; one beyond any run (1E30) is the
    // longest wait there is, and none (or NaN) is none.
    static std::uint64_t from_seconds(double s) {
        const double cycles = s * kHz;
        if (!(cycles > 0)) return 0;
        return cycles >= static_cast<double>(kForever) ? kForever : static_cast<std::uint64_t>(cycles);
    }
    static constexpr std::uint64_t kForever = std::uint64_t{1} << 62;

private:
    std::uint64_t host_now();

    ClockMode mode_;
    CivilTime start_;
    HostTime& host_;
    std::uint64_t virtual_now_ = 0;
    std::uint64_t host_origin_ns_ = 0;
};

}  // namespace keel
