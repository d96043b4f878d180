// DELAY, DELAY18TH and DELAYV: waits counted in seconds or ticks of the BIOS
// tick count, or in retraces of the display. Each waits as a program on the
// PC does, by watching what it counts; between ticks the machine idles
// (under virtual time it goes straight to the next tick, under real time
// the host sleeps until then).

#include "time/common.hpp"
#include "time/routines.hpp"

namespace keel {
namespace {

using namespace time;

// DELAY counts a second as 18 ticks, not the timer's 18.2.
constexpr std::uint32_t kTicksPerSecond = 18;
// DELAYV's unit.
constexpr int kRetracesPerUnit = 25;

// A tick the count has not shown by this many of the timer's periods will
// not come: int 08h no longer reaches the BIOS's count (a program's hook
// that does not chain, a vector overwritten).
constexpr std::uint64_t kDeadTickPeriods = 2;

// Waits for this many changes of the low byte of the tick count, each
// counted from the value it had when the wait for it began, with
// interrupts enabled so that the timer's ticks arrive. Where the count has
// stopped, each tick is waited for as the timer's period in machine time,
// so that the wait still ends.
void wait_ticks(Machine& m, std::uint32_t ticks) {
    m.sti();
    for (; ticks > 0; --ticks) {
        const std::uint8_t start = tick_byte(m);
        const std::uint64_t dead = m.clock().now() + kDeadTickPeriods * Clock::kTickCycles;
        while (tick_byte(m) == start && m.clock().now() < dead) m.idle();
    }
}

}  // namespace

// The count of seconds is unsigned: up to 65535 s, 1,179,630 ticks.
void DELAY(Machine& m, IntegerRef seconds) {
    wait_ticks(m, seconds.word(m) * kTicksPerSecond);
}

void DELAY18TH(Machine& m, IntegerRef ticks) {
    wait_ticks(m, ticks.word(m));
}

// A count n above 0 waits n + 1 units of 25 retraces, each unit with
// interrupts off; the count is unsigned. A status port that no adapter
// answers ends the wait instead of holding the machine for ever.
void DELAYV(Machine& m, IntegerRef count) {
    const std::uint32_t n = count.word(m);
    if (n == 0) return;
    const std::uint16_t port = crt_status_port(m);
    for (std::uint32_t unit = 0; unit <= n; ++unit) {
        m.cli();
        for (int k = 0; k < kRetracesPerUnit; ++k) {
            if (!wait_retrace_start(m, port)) {
                m.sti();
                return;
            }
        }
        m.sti();
    }
}

}  // namespace keel
