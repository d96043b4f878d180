// GETFDATE, GETFTIME and SETFTD: a file's date and time stamp by name,
// through a handle of their own (function 57h), in the DOS packed forms.

#include <optional>

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

constexpr std::int16_t kFailed = -1;
constexpr std::uint8_t kGetStamp = 0, kSetStamp = 1;
constexpr std::uint16_t kCentury = 100, kTwentieth = 1900;

struct Stamp {
    std::uint16_t time, date;
};

// The stamp of the file FILENAME names, read through a handle of its own.
std::optional<Stamp> read_stamp(Machine& m) {
    const Registers o = open_to_read(m, dos::open_mode::kDenyNone);
    if (o.carry()) return std::nullopt;
    Registers g = dos_registers(m, dos::fn::kTimestamp, kGetStamp);
    g.bx = o.ax;
    call_dos_bracketed(m, g);
    close_file(m, o.ax);
    if (g.carry()) return std::nullopt;
    return Stamp{g.cx, g.dx};
}

// The stamp of the named file, in the bracket; on failure -1 in the first
// output, and nothing.
std::optional<Stamp> stamp_by_name(Machine& m, StringRef name, IntegerRef first) {
    CritBracket bracket(m);
    parse_file_name(m, name.text(m));
    const std::optional<Stamp> s = read_stamp(m);
    if (!s) first.set(m, kFailed);
    return s;
}

// A year as SETFTD takes it: 80-99 are 1980-1999, 0-79 are 2000-2079, 1980
// and later stand as they are (compared unsigned).
std::uint16_t full_year(std::uint16_t year) {
    if (year < kFirstDosYear) year = static_cast<std::uint16_t>(year + kTwentieth);
    if (year < kFirstDosYear) year = static_cast<std::uint16_t>(year + kCentury);
    return year;
}

// Sets the stamp of the file FILENAME names; false on any failure. The
// handle is closed whatever the stamp did: the stamp reaches the directory
// with the close.
bool write_stamp(Machine& m, Stamp stamp) {
    using namespace dos::open_mode;
    const Registers o = call_on_filename(m, dos::fn::kOpen, kCompatibility << kShareShift | kWrite);
    if (o.carry()) return false;
    Registers s = dos_registers(m, dos::fn::kTimestamp, kSetStamp);
    s.bx = o.ax;
    s.cx = stamp.time;
    s.dx = stamp.date;
    call_dos_bracketed(m, s);
    const Registers c = close_file(m, o.ax);
    return !s.carry() && !c.carry();
}

}  // namespace

void GETFDATE(Machine& m, StringRef name, IntegerRef month, IntegerRef day, IntegerRef year) {
    if (const std::optional<Stamp> s = stamp_by_name(m, name, month)) put_date(m, s->date, month, day, year);
}

void GETFTIME(Machine& m, StringRef name, IntegerRef hour, IntegerRef minute, IntegerRef second) {
    if (const std::optional<Stamp> s = stamp_by_name(m, name, hour)) put_time(m, s->time, hour, minute, second);
}

void SETFTD(Machine& m, StringRef name, IntegerRef month, IntegerRef day, IntegerRef year, IntegerRef hour,
            IntegerRef minute, IntegerRef second) {
    CritBracket bracket(m);
    parse_file_name(m, name.text(m));
    // No field is tested or masked: a value too large runs into the next
    // field, and an odd second loses its lowest bit.
    const auto date = static_cast<std::uint16_t>((full_year(year.word(m)) - kFirstDosYear) << 9 | month.word(m) << 5 |
                                                 day.word(m));
    const auto time =
        static_cast<std::uint16_t>(hour.word(m) << 11 | minute.word(m) << 5 | second.word(m) >> 1);
    if (!write_stamp(m, Stamp{time, date})) month.set(m, kFailed);
}

}  // namespace keel
