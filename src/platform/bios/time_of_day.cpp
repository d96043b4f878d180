// The time-of-day services, int 1Ah (IBM PC AT Technical Reference,
// "TIME_OF_DAY"): the tick count kept by int 08h, and the real-time clock
// read and set in BCD.

#include "platform/bios/bios.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/devices/cmos.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::bios {
namespace {

// Packs two decimal digits into one byte, tens in the high nibble: 59 becomes 5 * 16 + 9 = 59h.
// The value must be 0 to 99 to fit.
std::uint8_t bcd(int v) {
    return static_cast<std::uint8_t>((v / 10) * 16 + v % 10);
}
// Inverse of bcd: 59h gives 5 * 10 + 9 = 59.
int unbcd(std::uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

// CX:DX gets the count, high word in CX: 00123456h comes back as CX = 0012h, DX = 3456h.
void read_ticks(Machine& m, Registers& r) {
    Memory& mem = m.memory();
    const std::uint32_t ticks = bda32(mem, KEEL_BDA(tick_count));
    r.cx = static_cast<std::uint16_t>(ticks >> 16);
    r.dx = static_cast<std::uint16_t>(ticks);
    r.set_al(bda8(mem, KEEL_BDA(midnight)));
    // Reading consumes the midnight flag, so a wrap recorded by timer_interrupt is reported to one
    // caller only. It is a flag, not a count: two wraps between reads still give 1.
    set_bda8(mem, KEEL_BDA(midnight), 0);
}

void set_ticks(Machine& m, Registers& r) {
    Memory& mem = m.memory();
    set_bda32(mem, KEEL_BDA(tick_count), (static_cast<std::uint32_t>(r.cx) << 16) | r.dx);
    // A wrap of the old count must not be reported against the new one.
    set_bda8(mem, KEEL_BDA(midnight), 0);
}

void read_time(Machine& m, Registers& r) {
    const CivilTime t = m.cmos().time();
    r.set_ch(bcd(t.hour));
    r.set_cl(bcd(t.minute));
    r.set_dh(bcd(t.second));
    r.set_dl(m.cmos().read(devices::cmos::kStatusB) & devices::cmos::kStatusBDst);
    // Carry tells the caller that the clock is stopped; the time registers are filled in either
    // way.
    r.set_carry(!m.cmos().running());
}

void set_time(Machine& m, Registers& r) {
    // Starting from the current time keeps the date fields, which this call does not receive.
    CivilTime t = m.cmos().time();
    t.hour = unbcd(r.ch());
    t.minute = unbcd(r.cl());
    t.second = unbcd(r.dh());
    m.cmos().set_time(t);
    const std::uint8_t b = m.cmos().read(devices::cmos::kStatusB);
    // Only the daylight saving bit changes, taken from DL bit 0; the rest of status B is written
    // back as read.
    m.cmos().write(devices::cmos::kStatusB,
                   static_cast<std::uint8_t>((b & ~devices::cmos::kStatusBDst) | (r.dl() & 1)));
    r.set_carry(false);
}

void read_date(Machine& m, Registers& r) {
    const CivilTime t = m.cmos().time();
    // The year is split into century and remainder: 1994 gives CH = 19h, CL = 94h.
    r.set_ch(bcd(t.year / 100));
    r.set_cl(bcd(t.year % 100));
    r.set_dh(bcd(t.month));
    r.set_dl(bcd(t.day));
    r.set_carry(!m.cmos().running());
}

void set_date(Machine& m, Registers& r) {
    // The time of day is carried over from the clock, as only the date arrives in registers.
    CivilTime t = m.cmos().time();
    t.year = unbcd(r.ch()) * 100 + unbcd(r.cl());
    t.month = unbcd(r.dh());
    t.day = unbcd(r.dl());
    m.cmos().set_time(t);
    r.set_carry(false);
}

// A function this BIOS does not have: the registers come back as they went.
void unknown_function(Machine& m, Registers& r) {
    report_unknown_function(m, int1a::kVector, r.ah());
}

constexpr ServiceTable kServices{{
                                     {int1a::kReadTicks, read_ticks},
                                     {int1a::kSetTicks, set_ticks},
                                     {int1a::kReadTime, read_time},
                                     {int1a::kSetTime, set_time},
                                     {int1a::kReadDate, read_date},
                                     {int1a::kSetDate, set_date},
                                 },
                                 unknown_function};

void time_of_day(Machine& m, Registers& r) {
    kServices.dispatch(m, r, r.ah());
}

}  // namespace

// Must run after power_on fills the first 20h vectors with its dummy handler, or that loop would
// overwrite this one.
void install_time_of_day(Machine& m) {
    m.set_vector(int1a::kVector,
                 m.install_native(layout::kBiosSegment, time_of_day, "BIOS: time of day (int 1Ah)"));
}

}  // namespace keel::bios
