/*
 * Converts between calendar dates and seconds since 1970, and builds the machine's clock on those
 * conversions. Clock counts cycles since power-on, from its own counter under virtual time or from
 * the host's monotonic clock under real time. In both modes wall_time adds the whole seconds
 * counted to the start date, so the date follows the cycle count.
 */
#include "platform/clock.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace keel {

// Howard Hinnant's civil-date algorithms (public domain).
std::int64_t days_from_civil(int year, int month, int day) {
    // Years are taken to start in March, which puts the leap day last. For 2000-03-01, y is 2000,
    // era 5 and doe 0, giving 5 * 146097 - 719468 = 11017 days.
    std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilTime civil_from_seconds(std::int64_t s) {
    // Rounds down before 1970 too, so rem stays within 0 to 86399: s = -1 gives day -1 and
    // 23:59:59.
    std::int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    std::int64_t rem = s - days * 86400;
    std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>(rem / 60 % 60);
    t.second = static_cast<int>(rem % 60);
    return t;
}

std::int64_t seconds_from_civil(const CivilTime& t) {
    return days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime parse_civil_time(std::string_view text) {
    CivilTime t;
    char sep = 0;
    std::string s(text);
    int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &t.year, &t.month, &t.day, &sep, &t.hour,
                        &t.minute, &t.second);
    // The month is checked before days_in_month runs, because that function indexes a table with
    // month - 1.
    const bool ok = n == 7 && (sep == ' ' || sep == 'T') && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
                    t.day <= days_in_month(t.year, t.month) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 &&
                    t.minute < 60 && t.second >= 0 && t.second < 60 && t.year >= 1980 && t.year <= 2099;
    if (!ok)
        throw std::invalid_argument("expected a date and time from 1980 to 2099 as YYYY-MM-DD HH:MM:SS, not \"" +
                                    s + "\"");
    return t;
}

std::string format_civil_time(const CivilTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

namespace {
class SystemHostTime final : public HostTime {
public:
    std::uint64_t monotonic_ns() override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    void sleep_until_ns(std::uint64_t deadline) override {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline)));
    }
    CivilTime local_time() override {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        return CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
};
}  // namespace

std::unique_ptr<HostTime> make_system_host_time() { return std::make_unique<SystemHostTime>(); }

// The host is held by reference and must outlive the clock. Only real time needs an origin, so
// that cycle 0 is the moment of construction.
Clock::Clock(ClockMode mode, CivilTime start, HostTime& host) : mode_(mode), start_(start), host_(host) {
    if (mode_ == ClockMode::kReal) host_origin_ns_ = host_.monotonic_ns();
}

std::uint64_t Clock::host_now() {
    // In 64 bits the product with kHz would overflow after about 4.3 hours of running, hence the
    // 128-bit type.
    unsigned __int128 ns = host_.monotonic_ns() - host_origin_ns_;
    return static_cast<std::uint64_t>(ns * kHz / 1000000000u);
}

void Clock::wait_until(std::uint64_t cycles) {
    if (mode_ == ClockMode::kVirtual) {
        // A moment already past changes nothing, so waiting cannot turn virtual time back.
        if (cycles > virtual_now_) virtual_now_ = cycles;
        return;
    }
    // The inverse of host_now; cycles * 10^9 would also outgrow 64 bits after about 4.3 hours.
    unsigned __int128 ns = static_cast<unsigned __int128>(cycles) * 1000000000u / kHz;
    host_.sleep_until_ns(host_origin_ns_ + static_cast<std::uint64_t>(ns));
}

CivilTime Clock::wall_time() {
    return civil_from_seconds(seconds_from_civil(start_) + static_cast<std::int64_t>(now() / kHz));
}

}  // namespace keel
