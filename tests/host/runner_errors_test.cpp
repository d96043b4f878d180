// Error trapping in the runner: ON ERROR GOTO and its handler, RESUME in
// its three forms, ERROR n, ERR and ERL, errors inside procedures, and the
// errors that end a program whatever its handler.

#include <gmock/gmock.h>

#include "platform/config.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using testing::run_basic;

// One BASIC program and everything it must leave behind: its printed text, its exit status and its
// error text, all compared exactly.
struct Trap {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores, or GoogleTest rejects the suite.
    const char* name;
    const char* source;
    // PRINT puts a blank or a minus sign before a number and a blank after it, so ERR of 11
    // followed by a line end is " 11 \n".
    const char* out;
    // 3 where an error ends the program, 0 where it ends normally, even after trapped errors.
    int status;
    const char* err;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Trap's namespace; a
// failure then shows the case's name instead of the struct's raw contents.
void PrintTo(const Trap& c, std::ostream* os) {
    *os << c.name;
}

class Trapping : public ::testing::TestWithParam<Trap> {};

TEST_P(Trapping, HandlerSeesQuickBasicNumbers) {
    const Trap& c = GetParam();
    const testing::RunResult r = run_basic(c.source);
    // EXPECT rather than ASSERT, so a failing case reports output, status and error text together.
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
}

// RESUME NEXT goes on after the failed statement, not the failed line: resume_next still prints
// "same line", and in error_in_function the rest of the PRINT is dropped, giving "vh 11 " with no
// value of f. Plain RESUME runs the whole statement again, so 10 / n prints 2.5 once n is 4. In
// error_in_sub each call takes 404 bytes of array and 100 of string; kept over 3000 calls, that
// would be about 1.5 million bytes, more than DOS's 640 KB. In on_goto_gosub, 0 and 4 pick no
// label and fall through.
const Trap kTraps[] = {
    {"resume_next",
     "ON ERROR GOTO h\nx = 1 / 0: PRINT \"same line\"\nPRINT \"next\"; ERR\nEND\nh: PRINT \"err\"; ERR: "
     "RESUME NEXT",
     "err 11 \nsame line\nnext 0 \n", 0, ""},
    {"resume_retries", "ON ERROR GOTO fix\nn = 0\nPRINT 10 / n\nEND\nfix: n = 4: RESUME", " 2.5 \n", 0, ""},
    {"resume_zero_retries",
     "ON ERROR GOTO fix\nDIM a(2)\ni = 5\na(i) = 1: PRINT \"set\"; i\nEND\nfix: i = 2: RESUME 0", "set 2 \n",
     0, ""},
    {"resume_label",
     "ON ERROR GOTO h\nERROR 53\nPRINT \"skipped\"\nthere: PRINT \"there\"; ERR\nEND\nh: RESUME there",
     "there 0 \n", 0, ""},
    {"error_statement_codes",
     "ON ERROR GOTO h\nFOR i = 1 TO 4: READ n: ERROR n: NEXT\nEND\nh: PRINT ERR;: RESUME NEXT\nDATA 53, 61, "
     "71, 255",
     " 53  61  71  255 ", 0, ""},
    {"erl_nearest_line_number",
     "ON ERROR GOTO h\n10 PRINT \"a\"\n20 PRINT \"b\": x = LOG(0)\nPRINT \"c\": ERROR 6\n30 END\n"
     "h: PRINT ERL; ERR: RESUME NEXT",
     "a\nb\n 20  5 \nc\n 20  6 \n", 0, ""},
    {"erl_without_numbers", "ON ERROR GOTO h\nERROR 5\nEND\nh: PRINT ERL: RESUME NEXT", " 0 \n", 0, ""},
    // An error in a procedure goes to the module's handler; RESUME NEXT
    // comes back after the call, and the procedure's storage is given back.
    {"error_in_sub",
     "ON ERROR GOTO h\nFOR i = 1 TO 3000: work: NEXT\nPRINT \"done\"; n\nEND\n"
     "h: n = n + 1: RESUME NEXT\nSUB work\nDIM t(100)\ns$ = STRING$(100, \"x\")\nERROR 61\nEND SUB",
     "done 3000 \n", 0, ""},
    {"error_in_function",
     "ON ERROR GOTO h\nPRINT \"v\"; f(0)\nPRINT \"after\"\nEND\nh: PRINT \"h\"; ERR: RESUME NEXT\n"
     "FUNCTION f (x)\nf = 1 / x\nEND FUNCTION",
     "vh 11 \nafter\n", 0, ""},
    {"on_error_in_sub_names_module_label",
     "setup\nERROR 70\nPRINT \"back\"\nEND\nh: PRINT ERR: RESUME NEXT\nSUB setup\nON ERROR GOTO h\nEND SUB",
     " 70 \nback\n", 0, ""},
    {"handler_off", "ON ERROR GOTO h\nON ERROR GOTO 0\nPRINT 1 / 0\nh: PRINT \"not\"", "", 3,
     "T.BAS:3: Division by zero\n"},
    // The handler's own errors are not trapped; ON ERROR GOTO 0 in it stops
    // the program with the error it handles.
    {"error_in_handler", "ON ERROR GOTO h\nERROR 53\nEND\nh: PRINT \"h\": x = 1 / 0", "h\n", 3,
     "T.BAS:4: Division by zero\n"},
    {"goto_zero_in_handler", "ON ERROR GOTO h\nPRINT \"a\": ERROR 62\nEND\nh: ON ERROR GOTO 0", "a\n", 3,
     "T.BAS:2: Input past end of file\n"},
    {"no_resume", "ON ERROR GOTO h\nERROR 5\nh: PRINT \"h\"", "h\n", 3, "T.BAS:3: No RESUME\n"},
    {"end_in_handler", "ON ERROR GOTO h\nERROR 5\nh: PRINT \"h\": END", "h\n", 0, ""},
    {"resume_without_error", "PRINT 1: RESUME NEXT", " 1 \n", 3, "T.BAS:1: RESUME without error\n"},
    {"untrapped_error_number", "ERROR 200", "", 3, "T.BAS:1: Unprintable error\n"},
    {"error_out_of_range", "ON ERROR GOTO h\nERROR 0\nEND\nh: PRINT ERR: RESUME NEXT", " 5 \n", 0, ""},
    {"on_goto_gosub",
     "FOR i = 0 TO 4: ON i GOSUB a, b, c: NEXT\nON 2 GOTO x, y\nx: PRINT \"x\"\ny: PRINT \"y\": END\n"
     "a: PRINT \"a\";: RETURN\nb: PRINT \"b\";: RETURN\nc: PRINT \"c\";: RETURN",
     "abcy\n", 0, ""},
    {"on_goto_negative", "ON -1 GOTO a\na: PRINT 1", "", 3, "T.BAS:1: Illegal function call\n"},
    {"named_error_keeps_its_number", "ON ERROR GOTO h\nCALL nosuch(1)\nEND\nh: PRINT ERR: RESUME NEXT",
     " 35 \n", 0, ""},
    {"erdev_unset", "PRINT ERDEV; \"[\"; ERDEV$; \"]\"", " 0 []\n", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Runner, Trapping, ::testing::ValuesIn(kTraps),
                         [](const ::testing::TestParamInfo<Trap>& i) { return std::string(i.param.name); });

TEST(RunnerTrapping, LoadErrors) {
    // The label is written in lower case but reported in upper case.
    EXPECT_THAT(run_basic("ON ERROR GOTO nowhere").err,
                ::testing::HasSubstr("T.BAS:1: Label not defined: NOWHERE"));
    EXPECT_THAT(run_basic("s\nSUB s\nRESUME NEXT\nEND SUB").err,
                ::testing::HasSubstr("T.BAS:3: RESUME not allowed"));
    EXPECT_THAT(run_basic("ON TIMER(1) GOSUB t\nt: RETURN").err,
                ::testing::HasSubstr("Feature not supported: ON TIMER"));
}

// A critical error a DOS call meets is recorded for ERDEV and ERDEV$, and
// the call fails rather than prompting.
TEST(RunnerTrapping, DeviceErrors) {
    // DOS takes a file name that ends in a zero byte, hence CHR$(0). The same record serves as
    // input and output, so r.flags afterwards holds the flags DOS returned.
    const char* open_a =
        "DIM r AS RegTypeX\nf$ = \"A:\\X.TXT\" + CHR$(0)\n"
        "r.ax = &H3D00: r.dx = SADD(f$): r.ds = VARSEG(f$): r.es = -1\nCALL INTERRUPTX(&H21, r, r)\n"
        "PRINT ERDEV AND 255; ERDEV$; r.flags AND 1";
    // 2 is DOS's code for a drive that is not ready, and the final 1 is the carry flag, which
    // marks the call as failed.
    EXPECT_EQ(run_basic(open_a).out, " 2 A: 1 \n");
    // Function 40h writes CX bytes to the handle in BX; handle 4 is DOS's standard printer. The
    // length is given, so this string needs no zero byte.
    RunOptions o = testing::runner_options(
        "DIM r AS RegTypeX\nf$ = \"x\"\n"
        "r.ax = &H4000: r.bx = 4: r.cx = 1: r.dx = SADD(f$): r.ds = VARSEG(f$)\n"
        "r.es = -1: CALL INTERRUPTX(&H21, r, r)\nPRINT HEX$(ERDEV); \" \"; ERDEV$");
    // Has to precede run_with, which takes the finished options.
    apply_setting(o.config, "dos.printer_fault=out_of_paper");
    // The low byte, 09, is the out-of-paper code; the A0 above it comes from the device's
    // attribute word, which the drive case masks off with AND 255.
    EXPECT_EQ(testing::run_with(o).out, "A009 PRN\n");
}

}  // namespace
}  // namespace keel
