// The programs target: the input is the text of a BASIC program, run
// headless on a fresh machine with a statement budget and drive C: on a
// folder of its own. Syntax and run-time errors are outcomes like any
// other; what must not happen is a crash, a sanitizer's report, an
// exception the runner does not turn into its status, or a run that goes
// on past the budget.

#include "run/runner.hpp"
#include "targets.hpp"

namespace keel::fuzz {

ProgramsTarget::ProgramsTarget(double seconds) : seconds_(seconds) {}

void ProgramsTarget::run(std::span<const std::uint8_t> input) {
    empty_folder(base_.path());
    RunOptions o;
    o.file = "FUZZ.BAS";
    o.source.assign(reinterpret_cast<const char*>(input.data()), input.size());
    o.print = PrintTarget::kStdout;
    o.headless = true;
    o.statement_limit = kStatementBudget;
    // Statements that take long each (a fade, a delay) are bounded in time.
    o.time_limit = seconds_;
    o.config.drives[2] = base_.path().string();
    NullStream out, err;
    const int status = run_program(o, out, err);
    if (status == exit_status::kLimitReached) return;
    if (status < 0 || status > 255) throw Finding("exit status " + std::to_string(status));
}

}  // namespace keel::fuzz

#ifdef KEEL_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static keel::fuzz::ProgramsTarget target;
    target.run({data, size});
    return 0;
}
#endif
