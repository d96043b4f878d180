// The BASIC runner's statement loop against the machine's own cost per
// statement: each statement charges machine time and is a safe point, so
// the baseline is that safe point alone.

#include <benchmark/benchmark.h>

#include <sstream>

#include "run/runner.hpp"
#include "platform/layout.hpp"

namespace keel {
namespace {

constexpr int kIterations = 100000;

// DOS function 4Ch, enough for a run to end.
void end_program(Machine&, Registers& r) {
    if (r.ah() == 0x4C) throw ProgramExit(r.al());
}

void BM_BasicStatements(benchmark::State& state) {
    RunOptions o;
    o.print = PrintTarget::kStdout;
    o.config.clock.start = "1994-03-15 10:30:00";
    // Three statements an iteration: the assignment, the IF and the loop test.
    o.source = "DEFINT A-Z\nDO\ni = i + 1\nIF i AND 1 THEN j = j + 1\nLOOP UNTIL i = " + std::to_string(kIterations);
    o.prepare = [](Machine& m, Host&) { m.set_vector(0x21, m.install_native(layout::kDosSegment, end_program, "DOS")); };
    for (auto _ : state) {
        std::ostringstream out, err;
        benchmark::DoNotOptimize(run_program(o, out, err));
    }
}
BENCHMARK(BM_BasicStatements)->Unit(benchmark::kMillisecond);

void BM_SafePointsBaseline(benchmark::State& state) {
    MachineConfig c;
    c.clock.start = "1994-03-15 10:30:00";
    Machine m(c);
    for (auto _ : state) {
        for (int i = 0; i < 3 * kIterations; ++i) {
            m.clock().charge(512);
            m.safe_point();
        }
    }
}
BENCHMARK(BM_SafePointsBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keel
