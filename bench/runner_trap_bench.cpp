// Error trapping in the runner costs nothing until an error: the statement
// loop with an ON ERROR handler set against the same loop without one.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "platform/layout.hpp"
#include "run/runner.hpp"

namespace keel {
namespace {

// Within an INTEGER's range: the loop ends by its test, not by Overflow.
constexpr int kIterations = 30000;

// DOS function 4Ch, enough for a run to end.
void end_program(Machine&, Registers& r) {
    if (r.ah() == 0x4C) throw ProgramExit(r.al());
}

void run_loop(benchmark::State& state, const std::string& before, const std::string& after) {
    RunOptions o;
    o.print = PrintTarget::kStdout;
    o.config.clock.start = "1994-03-15 10:30:00";
    o.source = before + "DEFINT A-Z\nDO\ni = i + 1\nIF i AND 1 THEN j = j + 1\nLOOP UNTIL i = " +
               std::to_string(kIterations) + after;
    o.prepare = [](Machine& m, Host&) {
        m.set_vector(0x21, m.install_native(layout::kDosSegment, end_program, "DOS"));
    };
    for (auto _ : state) {
        std::ostringstream out, err;
        benchmark::DoNotOptimize(run_program(o, out, err));
    }
}

void BM_BasicStatementsUntrapped(benchmark::State& state) {
    run_loop(state, "", "\n");
}
BENCHMARK(BM_BasicStatementsUntrapped)->Unit(benchmark::kMillisecond);

void BM_BasicStatementsTrapped(benchmark::State& state) {
    run_loop(state, "ON ERROR GOTO handler\n", "\nEND\nhandler: RESUME NEXT\n");
}
BENCHMARK(BM_BasicStatementsTrapped)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keel
