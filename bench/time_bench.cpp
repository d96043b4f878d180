// The module TIME under virtual time: an hour of DELAY, which the machine
// idles through tick by tick, against a fixed loop of about a tenth of a
// second on a current machine; and a timer tick with the on-screen clock
// drawing against a tick with no handler of the library on int 1Ch.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_support.hpp"
#include "host/host.hpp"
#include "time/routines.hpp"

namespace keel {
namespace {

using bench::bench_config;

struct Fixture {
    Machine m{bench_config()};
    Host host{m};
    IntegerRef value(std::int16_t v) { return host.data().new_integer(v); }
};

// Baseline: 10^8 steps of a 64-bit linear congruential generator, each
// waiting on the one before (a multiply and an add, some 4 cycles a step):
// about 0.1 s on a 3-4 GHz processor.
void BM_TenthSecondLoopBaseline(benchmark::State& state) {
    constexpr std::uint64_t kSteps = 100'000'000;
    for (auto _ : state) {
        std::uint64_t x = 1;
        for (std::uint64_t k = 0; k < kSteps; ++k) {
            x = x * 6364136223846793005u + 1442695040888963407u;
            benchmark::DoNotOptimize(x);
        }
    }
}
BENCHMARK(BM_TenthSecondLoopBaseline)->Unit(benchmark::kMillisecond);

// DELAY 3600: 64,800 ticks of virtual time, each reached at once.
void BM_DelayHour(benchmark::State& state) {
    Fixture f;
    const IntegerRef hour = f.value(3600);
    for (auto _ : state) DELAY(f.m, hour);
}
BENCHMARK(BM_DelayHour)->Unit(benchmark::kMillisecond);

// Baseline: one timer tick, int 08h and the BIOS's int 1Ch, with nothing
// else to do.
void BM_TickBaseline(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) f.m.idle();
}
BENCHMARK(BM_TickBaseline);

// One tick with the clock on int 1Ch redrawing itself at every tick (an
// interval of 1), in its longest format, into video memory: straight in,
// or (direct 0) each cell at the start of a retrace, with the status port
// polled as the handler polls it, some ten reads a cell on a VGA (a line
// is 38 timer cycles, a port read 4), a hundred a refresh.
void tick_with_clock(benchmark::State& state, std::int16_t direct) {
    Fixture f;
    CLOCKSET(f.m, f.value(0), f.value(1), f.value(1), f.value(0), f.value(0), f.value(0x1F), f.value(direct));
    CLOCK(f.m, f.value(1));
    for (auto _ : state) f.m.idle();
    CLOCK(f.m, f.value(0));
}
void BM_TickWithClock(benchmark::State& state) {
    tick_with_clock(state, 1);
}
BENCHMARK(BM_TickWithClock);
void BM_TickWithClockWaitingForRetrace(benchmark::State& state) {
    tick_with_clock(state, 0);
}
BENCHMARK(BM_TickWithClockWaitingForRetrace);

}  // namespace
}  // namespace keel
