// The time-of-day services, int 1Ah (IBM PC AT Technical Reference,
// "TIME_OF_DAY"): the tick count kept by int 08h, and the real-time clock
// read and set in BCD.

#include <array>

#include "platform/bios/bios.hpp"
#include "platform/bios/data_area.hpp"
#include "platform/devices/cmos.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::bios {
namespace {

constexpr std::uint16_t kBda = layout::kBiosDataSegment;

std::uint8_t bcd(int v) {
    return static_cast<std::uint8_t>((v / 10) * 16 + v % 10);
}
int unbcd(std::uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

void read_ticks(Machine& m, Registers& r) {
    Memory& mem = m.memory();
    const std::uint32_t ticks = mem.read32(kBda, KEEL_BDA(tick_count));
    r.cx = static_cast<std::uint16_t>(ticks >> 16);
    r.dx = static_cast<std::uint16_t>(ticks);
    r.set_al(mem.read8(kBda, KEEL_BDA(midnight)));
    mem.write8(kBda, KEEL_BDA(midnight), 0);
}

void set_ticks(Machine& m, Registers& r) {
    Memory& mem = m.memory();
    mem.write32(kBda, KEEL_BDA(tick_count), (static_cast<std::uint32_t>(r.cx) << 16) | r.dx);
    mem.write8(kBda, KEEL_BDA(midnight), 0);
}

void read_time(Machine& m, Registers& r) {
    const CivilTime t = m.cmos().time();
    r.set_ch(bcd(t.hour));
    r.set_cl(bcd(t.minute));
    r.set_dh(bcd(t.second));
    r.set_dl(m.cmos().read(devices::cmos::kStatusB) & devices::cmos::kStatusBDst);
    r.set_carry(!m.cmos().running());
}

void set_time(Machine& m, Registers& r) {
    CivilTime t = m.cmos().time();
    t.hour = unbcd(r.ch());
    t.minute = unbcd(r.cl());
    t.second = unbcd(r.dh());
    m.cmos().set_time(t);
    const std::uint8_t b = m.cmos().read(devices::cmos::kStatusB);
    m.cmos().write(devices::cmos::kStatusB,
                   static_cast<std::uint8_t>((b & ~devices::cmos::kStatusBDst) | (r.dl() & 1)));
    r.set_carry(false);
}

void read_date(Machine& m, Registers& r) {
    const CivilTime t = m.cmos().time();
    r.set_ch(bcd(t.year / 100));
    r.set_cl(bcd(t.year % 100));
    r.set_dh(bcd(t.month));
    r.set_dl(bcd(t.day));
    r.set_carry(!m.cmos().running());
}

void set_date(Machine& m, Registers& r) {
    CivilTime t = m.cmos().time();
    t.year = unbcd(r.ch()) * 100 + unbcd(r.cl());
    t.month = unbcd(r.dh());
    t.day = unbcd(r.dl());
    m.cmos().set_time(t);
    r.set_carry(false);
}

struct Service {
    std::uint8_t ah;
    NativeHandler run;
};
constexpr std::array<Service, 6> kServices{{
    {0x00, read_ticks},
    {0x01, set_ticks},
    {0x02, read_time},
    {0x03, set_time},
    {0x04, read_date},
    {0x05, set_date},
}};

void time_of_day(Machine& m, Registers& r) {
    for (const Service& s : kServices)
        if (s.ah == r.ah()) {
            s.run(m, r);
            return;
        }
}

}  // namespace

void install_time_of_day(Machine& m) {
    m.set_vector(0x1A, m.install_native(layout::kBiosSegment, time_of_day, "BIOS: time of day (int 1Ah)"));
}

}  // namespace keel::bios
