#pragma once
// Runs BASIC programs on a machine with the test doubles of BIOS and DOS
// (stand_ins.hpp), under virtual time from a fixed moment.

#include <sstream>
#include <string>

#include "host/runner.hpp"
#include "support/machine_fixture.hpp"
#include "support/stand_ins.hpp"

namespace keel::testing {

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

inline RunOptions stand_in_options(std::string source, std::string keys = "") {
    RunOptions o;
    o.file = "T.BAS";
    o.source = std::move(source);
    o.print = PrintTarget::kStdout;
    o.keys = std::move(keys);
    o.config = test_config();
    o.key_sink = stand_in::keyboard_bytes;
    o.prepare = [](Machine& m, Host&) { stand_in::install(m); };
    return o;
}

inline RunResult run_with(const RunOptions& o) {
    std::ostringstream out, err;
    int status = run_program(o, out, err);
    return RunResult{status, out.str(), err.str()};
}

inline RunResult run_basic(std::string source, std::string keys = "") {
    return run_with(stand_in_options(std::move(source), std::move(keys)));
}

}  // namespace keel::testing
