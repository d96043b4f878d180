// The BASIC runner. Its statement loop against the machine's own cost per
// statement (each statement charges machine time and is a safe point, so
// the baseline is that safe point alone), and three typical loops run by
// `keel run` against the same loops in CPython.
//
// The loops are timed from the inside on both sides: a BASIC loop from the
// moment the program is parsed and the machine has started (the runner's
// prepare hook) to the program's exit through DOS; a Python loop by the
// script itself with time.perf_counter around the loop's function, so
// neither side counts its start-up. Both are manual-time benchmarks.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/layout.hpp"
#include "run/runner.hpp"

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

// ---- the runner against CPython ----

struct Loop {
    const char* basic;
    const char* python;  // the body of a function that returns what BASIC prints
    double result;       // what both print
};

// x& = x& + (i& MOD 7) three million times.
constexpr Loop kSum{
    "FOR i& = 1 TO 3000000: x& = x& + (i& MOD 7): NEXT\nPRINT x&\n",
    "    x = 0\n"
    "    for i in range(1, 3000001):\n"
    "        x = x + (i % 7)\n"
    "    return x\n",
    8999997};

// A string built a character at a time with MID$ and +, cut back now and then.
constexpr Loop kStrings{
    "a$ = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\n"
    "FOR i& = 1 TO 300000\n"
    "  s$ = s$ + MID$(a$, i& MOD 26 + 1, 1)\n"
    "  IF LEN(s$) > 60 THEN s$ = MID$(s$, 31)\n"
    "NEXT\n"
    "PRINT LEN(s$)\n",
    "    a = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'\n"
    "    s = ''\n"
    "    for i in range(1, 300001):\n"
    "        s = s + a[i % 26:i % 26 + 1]\n"
    "        if len(s) > 60:\n"
    "            s = s[30:]\n"
    "    return len(s)\n",
    60};

// A bubble sort of 1500 INTEGERs.
constexpr Loop kSort{
    "DEFINT A-Z\n"
    "CONST n = 1500\n"
    "DIM a(1 TO n + 1)\n"
    "seed& = 1\n"
    "FOR i = 1 TO n\n"
    "  seed& = (seed& * 75 + 74) MOD 65537\n"
    "  a(i) = seed& - 32768\n"
    "NEXT\n"
    "FOR i = n - 1 TO 1 STEP -1\n"
    "  FOR j = 1 TO i\n"
    "    IF a(j) > a(j + 1) THEN SWAP a(j), a(j + 1)\n"
    "  NEXT\n"
    "NEXT\n"
    "PRINT a(1)\n",
    "    n = 1500\n"
    "    a = [0] * (n + 2)\n"
    "    seed = 1\n"
    "    for i in range(1, n + 1):\n"
    "        seed = (seed * 75 + 74) % 65537\n"
    "        a[i] = seed - 32768\n"
    "    for i in range(n - 1, 0, -1):\n"
    "        for j in range(1, i + 1):\n"
    "            if a[j] > a[j + 1]:\n"
    "                a[j], a[j + 1] = a[j + 1], a[j]\n"
    "    return a[1]\n",
    -32699};

// Where the running program's exit through DOS writes the moment it came.
struct LoopEnd {
    std::chrono::steady_clock::time_point* at = nullptr;
};

void timed_exit(Machine& m, Registers& r) {
    if (r.ah() != 0x4C) return;
    *m.module_state<LoopEnd>().at = std::chrono::steady_clock::now();
    throw ProgramExit(r.al());
}

void run_basic(benchmark::State& state, const Loop& loop) {
    RunOptions o;
    o.print = PrintTarget::kStdout;
    o.config.clock.start = "1994-03-15 10:30:00";
    o.source = loop.basic;
    std::chrono::steady_clock::time_point start, stop;
    o.prepare = [&](Machine& m, Host&) {
        m.set_vector(0x21, m.install_native(layout::kDosSegment, timed_exit, "DOS"));
        m.module_state<LoopEnd>().at = &stop;
        start = std::chrono::steady_clock::now();
    };
    for (auto _ : state) {
        std::ostringstream out, err;
        if (run_program(o, out, err) != 0) {
            state.SkipWithError(("the BASIC loop failed: " + err.str()).c_str());
            return;
        }
        if (std::stod(out.str()) != loop.result) {
            state.SkipWithError(("the BASIC loop printed " + out.str()).c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

// The loop as a Python script that prints its result and the seconds its
// loop took, run by python3; false where it cannot be.
bool run_python(benchmark::State& state, const Loop& loop) {
    static const bool present = std::system("command -v python3 >/dev/null 2>&1") == 0;
    if (!present) {
        state.SkipWithError("python3 is missing: the Python baselines are skipped");
        return false;
    }
    char path[] = "/tmp/keel-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file for the Python script");
        return false;
    }
    close(fd);
    {
        std::ofstream script(path);
        script << "import time\n"
                  "def loop():\n"
               << loop.python
               << "t = time.perf_counter()\n"
                  "r = loop()\n"
                  "t = time.perf_counter() - t\n"
                  "print(r, t)\n";
    }
    bool ok = true;
    for (auto _ : state) {
        FILE* p = popen(("python3 " + std::string(path)).c_str(), "r");
        double result = 0, seconds = -1;
        const bool read = p && std::fscanf(p, "%lf %lf", &result, &seconds) == 2;
        if (p) pclose(p);
        if (!read || seconds < 0 || result != loop.result) {
            state.SkipWithError("python3 did not run the loop to its result");
            ok = false;
            break;
        }
        state.SetIterationTime(seconds);
    }
    std::remove(path);
    return ok;
}

void BM_BasicSumLoop(benchmark::State& state) { run_basic(state, kSum); }
void BM_PythonSumLoop(benchmark::State& state) { run_python(state, kSum); }
void BM_BasicStringLoop(benchmark::State& state) { run_basic(state, kStrings); }
void BM_PythonStringLoop(benchmark::State& state) { run_python(state, kStrings); }
void BM_BasicSortLoop(benchmark::State& state) { run_basic(state, kSort); }
void BM_PythonSortLoop(benchmark::State& state) { run_python(state, kSort); }
BENCHMARK(BM_BasicSumLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonSumLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BasicStringLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonStringLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BasicSortLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonSortLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keel
