// SER from a BASIC program under keel run, with COM1 on a pseudo-terminal
// the test holds the other side of: the program sets the line with
// SETCOMM, sends through the UART's ports, receives through int 14h.

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/pty.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using testing::run_with;
using testing::runner_options;

// The far side as a program on the line has it: no echo of what the test
// types, no line editing.
void make_raw(testing::PseudoTerminal& far) {
    termios raw = far.modes();
    ::cfmakeraw(&raw);
    ::tcsetattr(far.terminal(), TCSANOW, &raw);
}

TEST(SerRun, AProgramAndAHostProgramExchangeBytes) {
    testing::PseudoTerminal far;
    make_raw(far);
    far.type("OK");  // waiting for the program before it starts
    RunOptions o = runner_options(
        "DIM r AS RegType\n"
        "CALL SETCOMM(1, 5, 0, 8, 1)\n"
        "CALL GETCOMMADDR(1, base%): CALL DTR(1, 1): CALL CARRIER(1, cd%)\n"
        "FOR i = 1 TO 5\n"
        "  DO: LOOP UNTIL INP(base% + 5) AND &H20\n"
        "  OUT base%, ASC(MID$(\"HELLO\", i, 1))\n"
        "NEXT\n"
        "FOR i = 1 TO 2: r.ax = &H200: r.dx = 0: CALL INTERRUPT(&H14, r, r): a$ = a$ + CHR$(r.ax AND 255): "
        "NEXT\n"
        "PRINT HEX$(base%); cd%; a$\n"
        "CALL SETCOMMADDR(3, &H3E8): CALL GETCOMMADDR(3, c3%): PRINT HEX$(c3%)\n");
    o.config.serial.device[0] = ::ttyname(far.terminal());
    const testing::RunResult r = run_with(o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "3F8 0 OK\n3E8\n");
    // What the program sent has all left by the time the run ends.
    EXPECT_EQ(far.drawn(5), "HELLO");
    const termios t = far.modes();
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), CS8);
}

// examples/serial_echo.bas, with the far side's keys typed in advance.
TEST(SerRun, TheSerialEchoExample) {
    testing::PseudoTerminal far;
    make_raw(far);
    far.type("hi\r\x1b");
    std::ifstream file(std::string(KEEL_SOURCE_DIR) + "/examples/serial_echo.bas");
    std::stringstream source;
    source << file.rdbuf();
    RunOptions o = runner_options(source.str());
    o.file = "serial_echo.bas";
    o.config.serial.device[0] = ::ttyname(far.terminal());
    const testing::RunResult r = run_with(o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "COM1 at port 3F8h, carrier 0 \nHI\nbye\n");
    const std::string expected = "keel here: type away (ESC ends)\r\nHI\r\n\r\nbye\r\n";
    EXPECT_EQ(far.drawn(expected.size()), expected);
}

TEST(SerRun, APseudoTerminalOfItsOwnIsNamedAtTheStart) {
    RunOptions o = runner_options("PRINT 1");
    o.config.serial.device[1] = "pty";
    const testing::RunResult r = run_with(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind("keel run: COM2 is /dev/pts/", 0), 0u) << r.err;
    // A device that is not there is a bad option.
    o.config.serial.device[1] = "/nonexistent/tty";
    const testing::RunResult bad = run_with(o);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("/nonexistent/tty"), std::string::npos);
}

}  // namespace
}  // namespace keel
