// Bounds on a run: --statement-limit and --time-limit end it with status 8
// and a message naming the limit and the line; Ctrl+C (SIGINT) ends a
// headless run with status 130; and what a program asks of the host stays
// within the PC it runs on, ending in QuickBASIC's errors.

#include <gmock/gmock.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using ::testing::HasSubstr;
using testing::run_with;
using testing::runner_options;

// A host clock that moves on ten milliseconds at each look.
class SteppingClock final : public HostTime {
  public:
    std::uint64_t monotonic_ns() override { return now_ += 10000000; }
    void sleep_until_ns(std::uint64_t deadline) override { now_ = std::max(now_, deadline); }
    CivilTime local_time() override { return {}; }
    std::uint64_t looks() const { return now_ / 10000000; }

  private:
    std::uint64_t now_ = 0;
};

TEST(RunLimits, StatementLimitRunsExactlyThatManyStatements) {
    RunOptions o = runner_options("n& = 0\nDO\nn& = n& + 1: PRINT n&\nLOOP");
    o.statement_limit = 10;  // n& = 0, then three a turn: the two and LOOP's jump back
    const auto r = run_with(o);
    EXPECT_EQ(r.status, exit_status::kLimitReached);
    EXPECT_EQ(r.err, "T.BAS:3: the statement limit (10) was reached\n");
    EXPECT_EQ(r.out, " 1 \n 2 \n 3 \n");
}

TEST(RunLimits, AProgramWithinTheLimitIsNotTouched) {
    RunOptions o = runner_options("FOR i = 1 TO 3: NEXT: PRINT \"done\"");
    o.statement_limit = 1000;
    const auto r = run_with(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "done\n");
}

TEST(RunLimits, TimeLimitEndsAnEndlessLoopOnTheHostClock) {
    SteppingClock clock;
    RunOptions o = runner_options("PRINT \"start\"\nDO\nLOOP");
    o.time_limit = 0.5;
    o.limit_clock = &clock;
    const auto r = run_with(o);
    EXPECT_EQ(r.status, exit_status::kLimitReached);
    EXPECT_EQ(r.err, "T.BAS:3: the time limit (0.5 s) was reached\n");
    EXPECT_EQ(r.out, "start\n");
    EXPECT_GE(clock.looks(), 50u);
}

TEST(RunLimits, TimeLimitEndsALongRoutineInsideIt) {
    // DELAYV polls the adapter's status through a thousand retraces: some
    // seconds of machine time in one statement. The limit is looked at
    // every timer tick meanwhile.
    SteppingClock clock;
    RunOptions o = runner_options("CALL DELAYV(1000)\nPRINT \"after\"");
    o.time_limit = 0.1;
    o.limit_clock = &clock;
    const auto r = run_with(o);
    EXPECT_EQ(r.status, exit_status::kLimitReached);
    EXPECT_EQ(r.err, "T.BAS:1: the time limit (0.1 s) was reached\n");
    EXPECT_EQ(r.out, "");
}

TEST(RunLimits, TimeLimitEndsAWaitForAKeyThatPolls) {
    // INKEY$ in a loop keeps the headless run alive while it polls; the
    // limit is looked at between polls as between statements.
    SteppingClock clock;
    RunOptions o = runner_options("DO: k$ = INKEY$: LOOP UNTIL k$ = \"q\"", "{WAIT 100000000}");
    o.time_limit = 2;
    o.limit_clock = &clock;
    const auto r = run_with(o);
    EXPECT_EQ(r.status, exit_status::kLimitReached);
    EXPECT_THAT(r.err, HasSubstr("T.BAS:1: the time limit (2 s) was reached"));
}

// What would grow the host without bound ends in QuickBASIC's error.
TEST(RunLimits, GrowthEndsInQuickBasicsErrors) {
    struct Case {
        const char* source;
        const char* err;
    };
    const Case cases[] = {
        {"a$ = \"\"\nDO: a$ = a$ + STRING$(1000, \"x\"): LOOP", "T.BAS:2: String too long\n"},
        {"DIM a$(100)\nFOR i = 1 TO 100: a$(i) = STRING$(32000, \"y\"): NEXT",
         "T.BAS:2: Out of string space\n"},
        {"a$ = STRING$(32767, \"a\") + \"b\"", "T.BAS:1: String too long\n"},
        {"DO: i& = i& + 1000: REDIM a(i&) AS DOUBLE: LOOP", "T.BAS:1: Out of memory\n"},
        {"DECLARE SUB r (n%)\nr 0\nSUB r (n%)\nr n% + 1\nEND SUB", "T.BAS:4: Out of stack space\n"},
        {"DECLARE FUNCTION f% (n%)\nPRINT f%(0)\nFUNCTION f% (n%)\nf% = f%(n% + 1) + 1\nEND FUNCTION",
         "T.BAS:4: Out of stack space\n"},
        {"10 GOSUB 10", "T.BAS:1: Out of stack space\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        RunOptions o = runner_options(c.source);
        o.statement_limit = 10000000;
        const auto r = run_with(o);
        EXPECT_EQ(r.status, exit_status::kRuntimeError);
        EXPECT_EQ(r.err, c.err);
    }
}

struct Ran {
    int status = -1;
    std::string err;
};

// keel run with SIGINT already pending when it starts, as when the user
// presses Ctrl+C at once: the child blocks the signal, raises it, and
// becomes keel.
Ran run_interrupted(const std::string& source) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_fds[1], STDERR_FILENO);
        ::close(pipe_fds[0]);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        ::signal(SIGINT, SIG_DFL);
        ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
        ::raise(SIGINT);
        const char* binary = std::getenv("KEEL_BINARY");
        ::execl(binary, binary, "run", "--headless", "-e", source.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    Ran ran;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
        ran.err.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

TEST(RunLimits, CtrlCEndsAHeadlessRunCleanly) {
    if (!std::getenv("KEEL_BINARY")) GTEST_SKIP() << "ctest passes the binary in KEEL_BINARY";
    const Ran r = run_interrupted("DO\nLOOP");
    EXPECT_EQ(r.status, exit_status::kInterrupted);
    EXPECT_EQ(r.err, "-e:2: interrupted (Ctrl+C)\n");  // at LOOP, the first statement
}

}  // namespace
}  // namespace keel
