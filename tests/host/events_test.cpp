// Event trapping: handlers run as GOSUBs at statement boundaries when their
// event comes, in machine time (the timer), from the keyboard's buffer
// (--keys), from the note queue; held back by STOP, dropped by OFF, and
// reached from inside a procedure.

#include <gtest/gtest.h>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using testing::run_basic;

TEST(Traps, TimerFiresEachIntervalOfMachineTime) {
    const auto r = run_basic(
        "ON TIMER(2) GOSUB tick: TIMER ON\nt! = TIMER\nDO: LOOP UNTIL n = 3\n"
        "PRINT n; INT(TIMER - t! + .5)\nEND\ntick: n = n + 1: RETURN");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, " 3  6 \n");
}

TEST(Traps, StopHoldsTheEventAndOffDropsIt) {
    // Stopped, the event waits for TIMER ON; off, it is lost.
    const auto r = run_basic(
        "ON TIMER(1) GOSUB tick: TIMER ON: TIMER STOP\nt! = TIMER: DO: LOOP UNTIL TIMER - t! > 1.5\n"
        "PRINT n;: TIMER ON: PRINT n;\nTIMER OFF: t! = TIMER: DO: LOOP UNTIL TIMER - t! > 1.5\nTIMER ON: "
        "PRINT n\nEND\n"
        "tick: n = n + 1: RETURN");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, " 0  1  1 \n");
}

TEST(Traps, KeysTrapFunctionCursorAndUserKeys) {
    // F2, the up arrow and a user key (Q, scan code 10h) are trapped and
    // taken from the buffer; other keys reach INKEY$.
    const auto r = run_basic(
        "ON KEY(2) GOSUB f2: ON KEY(11) GOSUB up: KEY 15, CHR$(0) + CHR$(&H10): ON KEY(15) GOSUB q\n"
        "KEY(2) ON: KEY(11) ON: KEY(15) ON\n"
        "DO: k$ = INKEY$: IF k$ <> \"\" THEN PRINT \"[\"; k$; \"]\";\nLOOP UNTIL done\nEND\n"
        "f2: PRINT \"F2\";: RETURN\nup: PRINT \"UP\";: RETURN\nq: PRINT \"Q\";: done = -1: RETURN",
        "a{F2}b{UP}q");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "[a]F2[b]UPQ");
}

TEST(Traps, HandlerRunsFromInsideAProcedure) {
    // The main loop is a SUB; the handler runs in the module's code and
    // returns into it.
    const auto r = run_basic(
        "DECLARE SUB work ()\nDIM SHARED n\nON TIMER(1) GOSUB tick: TIMER ON\nwork\nPRINT n\nEND\n"
        "tick: n = n + 1: t! = TIMER: DO: LOOP UNTIL TIMER - t! > .3: RETURN\n"
        "SUB work\nDO: LOOP UNTIL n >= 2\nEND SUB");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, " 2 \n");
}

TEST(Traps, AHandlerSlowerThanItsEventsLetsTheProgramGoOn) {
    // Its own event waits while it runs and comes as it returns; the
    // statement it returned to still runs (the loop's body, whose test then
    // waits for the fourth handler).
    const auto r = run_basic(
        "ON TIMER(1) GOSUB tick: TIMER ON\nDO: i = i + 1: LOOP UNTIL n >= 3\nTIMER OFF: PRINT n; i\nEND\n"
        "tick: n = n + 1: t! = TIMER: DO: LOOP UNTIL TIMER - t! > 1.5: RETURN");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 3), " 4 ");
}

TEST(Traps, PlayTrapsWhenTheQueueRunsLow) {
    const auto r = run_basic(
        "ON PLAY(2) GOSUB more: PLAY ON\nPLAY \"MB L16 CDEF\"\nDO: LOOP UNTIL n = 2\nPRINT n\nEND\n"
        "more: n = n + 1: IF n < 2 THEN PLAY \"CDEF\"\nRETURN");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, " 2 \n");
}

TEST(Traps, PenAndStrigAreRefused) {
    for (const char* src :
         {"ON PEN GOSUB x\nx: RETURN", "ON STRIG(0) GOSUB x\nx: RETURN", "PEN ON", "STRIG(0) ON"}) {
        // Refused before the program runs, as every word the runner lacks.
        const auto r = run_basic(src);
        EXPECT_EQ(r.status, 2) << src;
        EXPECT_NE(r.err.find("Feature not supported: "), std::string::npos) << src << ": " << r.err;
    }
    EXPECT_NE(run_basic("ON TIMER(0) GOSUB x\nx: RETURN").err.find("Illegal function call"),
              std::string::npos);
    EXPECT_NE(run_basic("KEY(26) ON").err.find("Illegal function call"), std::string::npos);
}

}  // namespace
}  // namespace keel
