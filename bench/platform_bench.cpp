// The BIOS and DOS services of the platform against their plainer
// neighbours in the same run; bench/run prints the ratios.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "bench/bench_support.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel {
namespace {

using bench::bench_config;

constexpr std::uint16_t kText = 0x0100;  // in the host data segment
constexpr std::uint16_t kColumns = 80;

class Discard final : public Diagnostics {
public:
    void report(std::string_view) override {}
};

struct Fixture {
    Machine m{bench_config()};
    Discard quiet;
    Fixture() {
        m.set_diagnostics(&quiet);
        char line[kColumns];
        std::memset(line, 'x', sizeof line);
        m.memory().write_block(layout::kHostDataSegment, kText,
                               std::span(reinterpret_cast<const std::uint8_t*>(line), sizeof line));
    }
    Registers call(std::uint8_t vector, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                   std::uint16_t dx = 0, std::uint16_t bp = 0) {
        Registers r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        r.bp = bp;
        r.ds = r.es = layout::kHostDataSegment;
        m.interrupt(vector, r);
        return r;
    }
};

// A row of 80 characters with int 10h 13h, one call.
void BM_WriteString80(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        Registers r = f.call(0x10, 0x1301, 0x0007, kColumns, 0x0500, kText);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_WriteString80);

// The same row with one int 10h 0Eh a character.
void BM_Teletype80Baseline(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        f.call(0x10, 0x0200, 0, 0, 0x0500);
        for (int i = 0; i < kColumns; ++i) f.call(0x10, 0x0E78, 0x0007);
    }
}
BENCHMARK(BM_Teletype80Baseline);

// A function DOS does not have, called again after its one report.
void BM_UnknownDosFunction(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        Registers r = f.call(0x21, 0x7F00);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_UnknownDosFunction);

// A function it has that does as little: the version.
void BM_DosVersionBaseline(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        Registers r = f.call(0x21, 0x3000);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_DosVersionBaseline);

// A timed wait of eleven days under virtual time that only the BIOS's tick
// count hears (SLEEP 1000000), against one of a second: the clock jumps, so
// the cost does not grow with the time waited.
void quiet_wait(benchmark::State& state, std::uint64_t seconds) {
    // A new machine before the clock's 64 bits could run out.
    constexpr std::uint64_t kFreshAfter = std::uint64_t{1} << 60;
    auto f = std::make_unique<Fixture>();
    f->m.sti();
    for (auto _ : state) {
        if (f->m.clock().now() > kFreshAfter) {
            state.PauseTiming();
            f = std::make_unique<Fixture>();
            f->m.sti();
            state.ResumeTiming();
        }
        const std::uint64_t until = f->m.clock().now() + seconds * Clock::kHz;
        while (f->m.clock().now() < until) f->m.idle_until(until);
    }
}
void BM_QuietWaitOfElevenDays(benchmark::State& state) { quiet_wait(state, 1000000); }
BENCHMARK(BM_QuietWaitOfElevenDays);
void BM_QuietWaitOfASecondBaseline(benchmark::State& state) { quiet_wait(state, 1); }
BENCHMARK(BM_QuietWaitOfASecondBaseline);

}  // namespace
}  // namespace keel
