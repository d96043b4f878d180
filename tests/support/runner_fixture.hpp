#pragma once
// Runs BASIC programs on the default machine (its BIOS, DOS and drivers),
// under virtual time from a fixed moment, with PRINT on standard output.

#include <ostream>
#include <sstream>
#include <string>

#include "run/runner.hpp"
#include "support/machine_fixture.hpp"

namespace keel::testing {

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

inline RunOptions runner_options(std::string source, std::string keys = "") {
    RunOptions o;
    o.file = "T.BAS";
    o.source = std::move(source);
    o.print = PrintTarget::kStdout;
    o.keys = std::move(keys);
    o.config = test_config();
    return o;
}

inline RunResult run_with(const RunOptions& o) {
    std::ostringstream out, err;
    int status = run_program(o, out, err);
    return RunResult{status, out.str(), err.str()};
}

inline RunResult run_basic(std::string source, std::string keys = "") {
    return run_with(runner_options(std::move(source), std::move(keys)));
}

// A program and what it prints, for tables of parameterised runner tests
// (named in the test's output by its name).
struct ProgramCase {
    const char* name;
    const char* source;
    const char* out;
};

inline void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace keel::testing
