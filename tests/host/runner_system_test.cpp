// What programs ask of DOS and the machine: the environment, the command
// line, DATE$ = and TIME$ =, FRE, OPTION BASE, WAIT, TRON, the screen's
// cursor and cells, and the statements refused with a clear message.

#include <gmock/gmock.h>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using ::testing::HasSubstr;
using testing::run_basic;

using Case = testing::ProgramCase;

class System : public ::testing::TestWithParam<Case> {};

TEST_P(System, AsQuickBasic) {
    const testing::RunResult r = run_basic(GetParam().source);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, GetParam().out);
}

// The environment starts with two entries, so ENVIRON$(3) is empty until FOO is added there. Names
// are stored in capitals and found in either case; "PATH=" removes its entry, and FOO moves up to
// 2. A year of 99 becomes 1999, and a time of "7" means 07:00. c is dimensioned by its first use
// and takes base 1, while b keeps its explicit 0. The second WAIT inverts bit 3 before testing it,
// so the pair passes only if that bit is seen both set and clear.
const Case kCases[] = {
    {"environ",
     "PRINT ENVIRON$(\"path\"); \"|\"; ENVIRON$(1); \"|\"; ENVIRON$(3); \"|\"; ENVIRON$(\"NONE\"); \"|\"\n"
     "ENVIRON \"Foo=a b\": PRINT ENVIRON$(\"FOO\"); \"|\"; ENVIRON$(3)\n"
     "ENVIRON \"PATH=\": PRINT ENVIRON$(2); \"|\"; ENVIRON$(\"PATH\"); \"|\"",
     "C:\\|COMSPEC=C:\\COMMAND.COM|||\na b|FOO=a b\nFOO=a b||\n"},
    {"command_line", "PRINT \"[\"; COMMAND$; \"]\"", "[]\n"},
    {"set_date_time",
     "DATE$ = \"12-25-99\": TIME$ = \"23:59\": PRINT DATE$; \" \"; TIME$\n"
     "DATE$ = \"1/2/2003\": TIME$ = \"7\": PRINT DATE$; \" \"; LEFT$(TIME$, 5)",
     "12-25-1999 23:59:00\n01-02-2003 07:00\n"},
    {"len_of_numbers", "DIM r AS LONG: PRINT LEN(a%); LEN(b&); LEN(c!); LEN(d#); LEN(r)",
     " 2  4  4  8  4 \n"},
    {"fre", "PRINT FRE(\"\") > 1000; FRE(0) = FRE(\"\"); FRE(-1) > 0; FRE(-2) > 0", "-1 -1 -1 -1 \n"},
    {"option_base",
     "OPTION BASE 1\nDIM a(3), b(0 TO 2): c(1) = 2\nPRINT LBOUND(a); UBOUND(a); LBOUND(b); LBOUND(c); c(1)",
     " 1  3  0  1  2 \n"},
    {"wait_retrace", "WAIT &H3DA, 8: WAIT &H3DA, 8, 8: PRINT \"ok\"", "ok\n"},
};

INSTANTIATE_TEST_SUITE_P(Runner, System, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(RunnerSystem, ErrorsAndRefusals) {
    EXPECT_THAT(run_basic("DATE$ = \"13-01-1990\"").err, HasSubstr("T.BAS:1: Illegal function call"));
    EXPECT_THAT(run_basic("TIME$ = \"24:00\"").err, HasSubstr("Illegal function call"));
    EXPECT_THAT(run_basic("ENVIRON \"NOVALUE\"").err, HasSubstr("Illegal function call"));
    // The text has its =, so it is the 4000 characters that fail, for want of room.
    EXPECT_THAT(run_basic("ENVIRON \"X=\" + STRING$(4000, \"x\")").err, HasSubstr("Out of memory"));
    EXPECT_THAT(run_basic("SHELL \"dir\"").err, HasSubstr("T.BAS:1: Feature not supported: SHELL"));
    EXPECT_THAT(run_basic("DIM a(2)\nOPTION BASE 1").err, HasSubstr("T.BAS:2: Array already dimensioned"));
    EXPECT_THAT(run_basic("END 3").err, HasSubstr("END takes no exit code"));
    // A port that never answers ends the wait as a device timeout.
    EXPECT_EQ(run_basic("ON ERROR GOTO h\nWAIT &H3DA, 0\nEND\nh: PRINT ERR: RESUME NEXT").out, " 24 \n");
}

TEST(RunnerSystem, TraceGoesToTheLog) {
    const testing::RunResult r = run_basic("x = 1\nTRON\nx = 2: x = 3\ny = 4\nTROFF\nz = 5");
    EXPECT_EQ(r.err, "TRON T.BAS:3\nTRON T.BAS:4\nTRON T.BAS:5\n");
}

TEST(RunnerSystem, CursorAndCellsOfTheScreen) {
    // CSRLIN and POS are saved before LOCATE 1, 1 moves the cursor. "AB" fills columns 7 and 8,
    // leaving the cursor in 9; column 8 holds B, code 66. With a third argument of 1, SCREEN gives
    // the attribute: 1 * 16 + 14 = 30.
    RunOptions o = testing::runner_options(
        "COLOR 14, 1: LOCATE 5, 7: PRINT \"AB\";\nr = CSRLIN: c = POS(0)\n"
        "LOCATE 1, 1: PRINT r; c; SCREEN(5, 8); SCREEN(5, 8, 1)");
    o.print = PrintTarget::kScreen;
    o.dump = ScreenDump::kText;
    EXPECT_THAT(testing::run_with(o).out, ::testing::StartsWith(" 5  9  66  30\n"));
    EXPECT_THAT(run_basic("PRINT SCREEN(26, 1)").err, HasSubstr("Illegal function call"));
}

}  // namespace
}  // namespace keel
