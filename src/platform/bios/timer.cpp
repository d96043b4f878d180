// The system timer's interrupt (IRQ 0, int 08h), as the IBM AT BIOS
// "TIMER_INT" routine: count the tick, wrap at midnight, call int 1Ch.

#include "platform/bios/bios.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::bios {
namespace {

// Adds ticks to the count; passing midnight sets the flag (to 1, however
// often it is passed, as the BIOS's own handler leaves it).
void count_ticks(Machine& m, std::uint64_t n) {
    Memory& mem = m.memory();
    std::uint64_t ticks = bda32(mem, KEEL_BDA(tick_count)) + n;
    if (ticks >= kTicksPerDay) {
        ticks %= kTicksPerDay;
        set_bda8(mem, KEEL_BDA(midnight), 1);
    }
    set_bda32(mem, KEEL_BDA(tick_count), static_cast<std::uint32_t>(ticks));
}

void timer_interrupt(Machine& m, Registers& r) {
    count_ticks(m, 1);
    Registers user = r;
    m.interrupt(int08::kUserTickVector, user);
}

void user_tick(Machine&, Registers&) {}

}  // namespace

void install_timer(Machine& m) {
    const FarAddress timer = m.install_native(layout::kBiosSegment, timer_interrupt, "BIOS: timer tick (int 08h)");
    const FarAddress user = m.install_native(layout::kBiosSegment, user_tick, "BIOS: user timer tick (int 1Ch)");
    m.set_vector(int08::kVector, timer);
    m.set_vector(int08::kUserTickVector, user);
    m.set_quiet_ticks({timer, user, count_ticks});
    // The count starts from the time of day, as DOS sets it from the clock.
    CivilTime t = m.clock().start();
    std::uint64_t seconds = static_cast<std::uint64_t>(t.hour * 3600 + t.minute * 60 + t.second);
    set_bda32(m, KEEL_BDA(tick_count), static_cast<std::uint32_t>(seconds * kTicksPerDay / 86400));
}

}  // namespace keel::bios
