// PRT from a BASIC program under keel run: the printer table, the
// printer's reset, print screen with the key disabled, and the spooler.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using testing::run_with;
using testing::runner_options;

TEST(PrtRun, EveryRoutineFromBasic) {
    const std::filesystem::path printer = std::filesystem::path(::testing::TempDir()) / "prt_run_lpt1.txt";
    RunOptions o = runner_options(
        "CALL SETPRTADDR(2, &H278): CALL PRTSWAP(1, 2): CALL GETPRTADDR(1, a%): CALL GETPRTADDR(2, b%)\n"
        "PRINT HEX$(a%); \" \"; HEX$(b%)\n"
        "CALL PRTSWAP(1, 2): CALL PRINTERINIT(1): CALL SPOOLER(s%): PRINT s%\n"
        "CALL PRTSC(0): CALL PRINTSCREEN: CALL PRTSC(1)\n");
    o.config.dos.print_spooler = true;
    o.print = PrintTarget::kScreen;
    o.dump = ScreenDump::kText;
    o.printer_file = printer.string();
    const testing::RunResult r = run_with(o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    std::ifstream in(printer, std::ios::binary);
    std::stringstream printed;
    printed << in.rdbuf();
    // The screen as PRINTSCREEN found it: the two lines printed so far.
    EXPECT_EQ(printed.str().substr(0, 13), "\r\n278 378    ");
    EXPECT_NE(printed.str().find("\r\n-1 "), std::string::npos);
    std::filesystem::remove(printer);
}

}  // namespace
}  // namespace keel
