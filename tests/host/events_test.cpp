// Event trapping: handlers run as GOSUBs at statement boundaries when their
// event comes, in machine time (the timer), from the keyboard's buffer
// (--keys), from the note queue; held back by STOP, dropped by OFF, and
// reached from inside a procedure. COM1's bytes come through a
// pseudo-terminal the test makes.

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/pty.hpp"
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

// A program with COM1 on a pseudo-terminal, the far end of which sends a
// byte once the line is open.
testing::RunResult run_with_byte_on_com1(const std::string& source) {
    testing::PseudoTerminal pty;
    RunOptions o = testing::runner_options(source);
    o.config.serial.device[0] = ::ttyname(pty.terminal());
    o.prepare = [&](Machine&, Host&) { pty.type("A"); };
    return testing::run_with(o);
}

TEST(Traps, ComTrapsAByteArrivingOnTheLine) {
    // The handler takes the byte from the UART, as its data register gives
    // it; until then the port's data-ready bit says it is waiting.
    const std::string handler = "got: n = n + 1: b = INP(&H3F8): RETURN";
    const std::string wait = "FOR i = 1 TO 5000: NEXT\n";
    const auto on =
        run_with_byte_on_com1("ON COM(1) GOSUB got: COM(1) ON\n" + wait + "PRINT n; b\nEND\n" + handler);
    EXPECT_EQ(on.err, "");
    EXPECT_EQ(on.out, " 1  65 \n");
    // Stopped, the event waits for COM(1) ON and comes at the next boundary.
    const auto stopped = run_with_byte_on_com1("ON COM(1) GOSUB got: COM(1) STOP\n" + wait +
                                               "PRINT n;: COM(1) ON: PRINT n; b\nEND\n" + handler);
    EXPECT_EQ(stopped.err, "");
    EXPECT_EQ(stopped.out, " 0  1  65 \n");
    // Off, the handler never runs; the byte stays in the UART.
    const auto off = run_with_byte_on_com1("ON COM(1) GOSUB got: COM(1) OFF\n" + wait +
                                           "PRINT n; INP(&H3FD) AND 1\nEND\n" + handler);
    EXPECT_EQ(off.err, "");
    EXPECT_EQ(off.out, " 0  1 \n");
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
