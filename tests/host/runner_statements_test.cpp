// Statements of QuickBASIC's language beyond the core: DEF FN, COMMON,
// CLEAR, KEY, and what they print.

#include <gmock/gmock.h>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using ::testing::HasSubstr;
using testing::run_basic;

using Case = testing::ProgramCase;

class Statements : public ::testing::TestWithParam<Case> {};

TEST_P(Statements, PrintWhatQuickBasicPrints) {
    const testing::RunResult r = run_basic(GetParam().source);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, GetParam().out);
}

const Case kCases[] = {
    {"def_fn_single_line",
     "DEF FNsq(x) = x * x\nDEF FNgreet$(n$) = \"Hi \" + n$\nDEF FNpi# = 3.14159265358979#\n"
     "PRINT FNsq(4); FNgreet$(\"Al\"); FNpi#",
     " 16 Hi Al 3.14159265358979 \n"},
    // Arguments come by value; the other names are the module's variables.
    {"def_fn_multi_line",
     "y = 3\nDEF FNaddy (a)\n  IF a < 0 THEN FNaddy = -1: EXIT DEF\n  FNaddy = a + y\n  y = y + 1\n  a = "
     "0\nEND DEF\n"
     "q = 1: PRINT FNaddy(q); FNaddy(q); y; q; FNaddy(-5)",
     " 4  5  5  1 -1 \n"},
    {"def_fn_integer_argument", "DEF FNhalf% (n%) = n% \\ 2\nPRINT FNhalf%(7.6)", " 4 \n"},
    {"common_shared",
     "COMMON SHARED total AS INTEGER, names$()\nDIM names$(2)\nadd 3: add 4: PRINT total; names$(1)\n"
     "SUB add (n%)\ntotal = total + n%: names$(1) = \"set\"\nEND SUB",
     " 7 set\n"},
    {"clear",
     "DIM a(3): a(1) = 5: s$ = \"x\": n% = 3: DIM f AS STRING * 2: f = \"ab\"\nCLEAR\n"
     "PRINT a(1); \"[\"; s$; \"]\"; n%; \"[\"; f; \"]\"; UBOUND(a)",
     " 0 [] 0 [  ] 3 \n"},
};

INSTANTIATE_TEST_SUITE_P(Runner, Statements, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(RunnerStatements, DefFnErrors) {
    EXPECT_THAT(run_basic("PRINT FNnone(1)").err, HasSubstr("T.BAS:1: Function not defined: FNNONE"));
    EXPECT_THAT(run_basic("s\nSUB s\nDEF FNa = 1\nEND SUB").err, HasSubstr("T.BAS:3: DEF FN not allowed"));
    EXPECT_THAT(run_basic("DEF FNa (x)\nFNa = x").err, HasSubstr("T.BAS:1: DEF without END DEF"));
    EXPECT_THAT(run_basic("DEF FNa = 1\nDEF FNa = 2").err, HasSubstr("T.BAS:2: Duplicate definition"));
}

// KEY n, text: INKEY$ gives the text a function key was given, one
// character a call; KEY ON shows the keys' line at the foot, which PRINT
// does not scroll.
TEST(RunnerStatements, SoftKeys) {
    testing::RunResult r = run_basic(
        "KEY 1, \"hi\" + CHR$(13)\n"
        "DO: k$ = INKEY$: IF k$ <> \"\" THEN PRINT ASC(k$); LEN(k$);\nLOOP UNTIL k$ = \"x\"",
        "{F1}{F2}x");
    EXPECT_EQ(r.out, " 104  1  105  1  13  1  0  2  120  1 ");
    EXPECT_EQ(run_basic("KEY 2, \"RUN\": KEY LIST").out.substr(0, 12), "F1 \nF2 RUN\nF");
    EXPECT_THAT(run_basic("KEY 11, \"x\"").err, HasSubstr("Illegal function call"));
    EXPECT_EQ(run_basic("KEY(1) ON: KEY 15, CHR$(0) + CHR$(30): KEY(15) ON").err, "");
    RunOptions o = testing::runner_options("KEY 2, \"RUN\": KEY ON: FOR i = 1 TO 30: PRINT i: NEXT");
    o.print = PrintTarget::kScreen;
    o.dump = ScreenDump::kText;
    r = testing::run_with(o);
    EXPECT_THAT(r.out, HasSubstr("\n 30\n\n1       2RUN    3       4"));
    o.source = "KEY ON: KEY OFF: PRINT \"x\"";
    EXPECT_EQ(testing::run_with(o).out.find("1  "), std::string::npos);
}

}  // namespace
}  // namespace keel
