// The BASIC runner end to end: small programs and what they print, their
// errors and exit statuses. PRINT goes to standard output; the machine is
// the default one, with its own BIOS and DOS.

#include <gmock/gmock.h>

#include "host/basic/parser.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using testing::run_basic;
using ::testing::HasSubstr;

struct Case {
    const char* name;
    const char* source;
    // Compared whole, with blanks and newlines: a number brings its trailing blank, and a program
    // whose last PRINT ends in ; has no final newline.
    const char* output;
};

// GoogleTest finds this by the argument's type and uses it to show the parameter; without it a
// failure would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Programs : public ::testing::TestWithParam<Case> {};

TEST_P(Programs, PrintWhatQuickBasicPrints) {
    const Case& c = GetParam();
    // Each case gets a run of its own, so variables and DATA positions do not carry over. The
    // three checks are not fatal: a program that stops early shows its error message, its status
    // and whatever it had printed by then.
    testing::RunResult r = run_basic(c.source);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.output);
}

// Some results worth tracing: the sixth zone would start in column 71, too near the edge, so 6
// goes to a new line. &HFFFF is an INTEGER, -1, while &H10000 is a LONG, 65536. -2 ^ 2 is -4
// because the power binds first. In sub_by_reference x% goes 4, 8, 16; the third call, twice (x%),
// doubles a copy. After FOR i = 10 TO 1 STEP -4 the turns are 10, 6 and 2. The record takes 2 + 2
// + 3 = 7 bytes, without padding. The clock starts at 10:30:00, which is 37800 seconds for TIMER.
const Case kLanguage[] = {
    // PRINT: numbers with a sign place and a trailing blank, ; and , zones.
    {"print_numbers", "PRINT 1; -2; 3.5\nPRINT 0", " 1 -2  3.5 \n 0 \n"},
    {"print_zones", "PRINT 1, \"ab\", -3\nPRINT \"x\";\nPRINT \"y\",\nPRINT",
     " 1            ab            -3 \nxy            \n"},
    {"print_zone_wrap", "PRINT 1,2,3,4,5,6",
     " 1             2             3             4             5 \n 6 \n"},
    {"print_tab_spc", "PRINT \"a\"; TAB(5); \"b\"; SPC(2); \"c\"", "a   b  c\n"},
    {"single_format", "PRINT 1/3; 2/3; 1E7; 1234567!; 12345678!; .001; 1/300; -.5",
     " .3333333  .6666667  1E+07  1234567  1.234568E+07  .001  3.333333E-03 -.5 \n"},
    {"double_format", "PRINT 1#/3; 1D20; 2.5#", " .3333333333333333  1D+20  2.5 \n"},
    {"str_and_val", "PRINT STR$(5); \"|\"; STR$(-1.5); VAL(\" 1 2.5E1x\"); VAL(\"&HFF\")",
     " 5|-1.5 125  255 \n"},
    // Types and suffixes; DEFINT; integer rounding is to even.
    {"suffixes", "a% = 2.5: b% = 3.5: c& = 100000: d# = 1/3#: e! = 1/3\nPRINT a%; b%; c&; d#; e!",
     " 2  4  100000  .3333333333333333  .3333333 \n"},
    {"defint", "DEFINT A-Z\nx = 7 / 2\nPRINT x; y$ = \"\"", " 4 -1 \n"},
    {"integer_ops", "PRINT 7 \\ 2; -7 \\ 2; 7 MOD 3; -7 MOD 3; 2 ^ 10; -2 ^ 2", " 3 -3  1 -1  1024 -4 \n"},
    {"logic", "PRINT 5 AND 3; 5 OR 3; 5 XOR 3; NOT 0; 1 < 2; 2 < 1; 3 EQV 3; 0 IMP 0",
     " 1  7  6 -1 -1  0 -1 -1 \n"},
    {"hex_literals", "PRINT &HFF; &HFFFF; &H10000; &O17; HEX$(-1); HEX$(255); OCT$(8); HEX$(-1&)",
     " 255 -1  65536  15 FFFFFF10FFFFFFFF\n"},
    {"strings",
     "a$ = \"Hello\" + \", \" + \"World\"\nPRINT LEN(a$); LEFT$(a$, 2); RIGHT$(a$, 3); MID$(a$, 4, 2); "
     "MID$(a$, 8)",
     " 12 HerldloWorld\n"},
    {"string_functions",
     "PRINT INSTR(\"abcabc\", \"c\"); INSTR(3, \"abcabc\", \"b\"); INSTR(\"abc\", \"\"); ASC(\"A\"); "
     "CHR$(66); "
     "UCASE$(\"aB1\"); LCASE$(\"aB1\"); \"[\"; LTRIM$(\"  x \"); RTRIM$(\" y  \"); \"]\"; SPACE$(2); "
     "STRING$(3, \"*\"); STRING$(2, 65)",
     " 3  5  1  65 BAB1ab1[x  y]  ***AA\n"},
    {"string_compare",
     "PRINT \"a\" < \"b\"; \"abc\" = \"abc\"; \"B\" > \"a\"; \"ab\" < \"abc\"; CHR$(200) > \"z\"",
     "-1 -1  0 -1 -1 \n"},
    {"mki_cvi", "PRINT CVI(MKI$(-2)); CVL(MKL$(123456)); LEN(MKL$(1)); ASC(MKI$(258))",
     "-2  123456  4  2 \n"},
    {"fixed_strings",
     "DIM s AS STRING * 5\ns = \"ab\": PRINT \"[\"; s; \"]\"; LEN(s)\ns = \"abcdefg\": PRINT s",
     "[ab   ] 5 \nabcde\n"},
    {"math",
     "PRINT ABS(-3); SGN(-2); SGN(0); INT(-2.5); FIX(-2.5); CINT(2.5); CINT(-3.5); CLNG(1E5); SQR(16); "
     "CSNG(1) / 4; CDBL(1) / 3",
     " 3 -1  0 -3 -2  2 -4  100000  4  .25  .3333333333333333 \n"},
    {"const", "CONST MAX = 10, NAME$ = \"Q\" + \"B\"\nCONST HALF = MAX / 4\nPRINT MAX; NAME$; HALF",
     " 10 QB 2.5 \n"},
    // Control flow.
    {"if_forms",
     "x = 5\nIF x > 3 THEN PRINT \"big\" ELSE PRINT \"small\"\nIF x < 3 THEN PRINT \"no\": PRINT \"no\"\n"
     "IF x = 5 THEN\n PRINT \"five\"\nELSEIF x = 6 THEN\n PRINT \"six\"\nELSE\n PRINT \"other\"\nEND IF\n"
     "IF x THEN 10\nPRINT \"skipped\"\n10 PRINT \"ten\"",
     "big\nfive\nten\n"},
    {"for_next",
     "FOR i = 1 TO 3: PRINT i;: NEXT\nFOR i = 10 TO 1 STEP -4: PRINT i;: NEXT i\nFOR i = 1 TO 0: PRINT "
     "\"never\": NEXT\nPRINT i",
     " 1  2  3  10  6  2  1 \n"},
    {"nested_next", "FOR i = 1 TO 2: FOR j = 1 TO 2: PRINT i * 10 + j;: NEXT j, i", " 11  12  21  22 "},
    {"do_loops",
     "i = 0: DO WHILE i < 3: i = i + 1: LOOP: PRINT i\nDO: i = i - 1: LOOP UNTIL i = 0: PRINT i\n"
     "DO UNTIL i = 2: i = i + 1: LOOP: PRINT i\nDO: i = i + 1: IF i = 5 THEN EXIT DO\nLOOP WHILE 1: PRINT i\n"
     "WHILE i > 0: i = i - 2: WEND: PRINT i",
     " 3 \n 0 \n 2 \n 5 \n-1 \n"},
    {"exit_for", "FOR i = 1 TO 10\nIF i = 3 THEN EXIT FOR\nNEXT\nPRINT i", " 3 \n"},
    {"select_case",
     "FOR i = 1 TO 6\nSELECT CASE i\nCASE 1: PRINT \"one\";\nCASE 2, 3: PRINT \"two-three\";\n"
     "CASE 4 TO 5: PRINT \"four-five\";\nCASE IS > 5: PRINT \"big\";\nEND SELECT\nNEXT\n"
     "SELECT CASE \"b\"\nCASE \"a\": PRINT \"a\"\nCASE ELSE: PRINT \"else\"\nEND SELECT",
     "onetwo-threetwo-threefour-fivefour-fivebigelse\n"},
    {"goto_gosub", "GOSUB sub1: PRINT \"back\": GOTO done\nsub1: PRINT \"in\": RETURN\ndone: PRINT \"end\"",
     "in\nback\nend\n"},
    {"line_numbers", "10 PRINT \"a\"\n20 GOTO 40\n30 PRINT \"b\"\n40 PRINT \"c\"", "a\nc\n"},
    {"question_mark", "? 1; \"a\" \"b\"", " 1 ab\n"},
    {"comments", "REM nothing\n' nothing\nPRINT 1 ' trailing\nPRINT 2: REM also", " 1 \n 2 \n"},
    {"case_insensitive", "print Len(\"ab\"): X% = 1: print x%", " 2 \n 1 \n"},
    {"end_stops", "PRINT 1: END: PRINT 2", " 1 \n"},
    {"stop_stops", "PRINT 1: STOP: PRINT 2", " 1 \n"},
    {"restore_to_start", "READ a: RESTORE: READ b: PRINT a; b\nDATA 7, 8", " 7  7 \n"},
    {"exit_function", "PRINT f(1); f(0)\nFUNCTION f (a)\nf = 1\nIF a THEN EXIT FUNCTION\nf = 2\nEND FUNCTION",
     " 1  2 \n"},
    {"erase_static_clears", "DIM a(3): a(1) = 5: ERASE a: PRINT a(1)", " 0 \n"},
    {"gosub_in_sub", "s\nSUB s\nGOSUB inner: PRINT \"out\": EXIT SUB\ninner: PRINT \"in\": RETURN\nEND SUB",
     "in\nout\n"},
    {"recursion_locals",
     "PRINT fib(15)\nFUNCTION fib (n)\nIF n < 2 THEN fib = n ELSE fib = fib(n - 1) + fib(n - 2)\nEND "
     "FUNCTION",
     " 610 \n"},
    {"string_array", "DIM n$(2): n$(0) = \"a\": n$(2) = n$(0) + \"b\": PRINT n$(2); LEN(n$(1))", "ab 0 \n"},
    {"system_stops", "PRINT 1: SYSTEM: PRINT 2", " 1 \n"},
    {"swap", "a = 1: b = 2: SWAP a, b: PRINT a; b\nx$ = \"x\": y$ = \"yy\": SWAP x$, y$: PRINT x$; y$",
     " 2  1 \nyyx\n"},
    {"swap_each_size",
     "DIM a%(2): a%(1) = 5: a%(2) = -7: SWAP a%(1), a%(2): l& = 70000: m& = -1: SWAP l&, m&\n"
     "d# = 1.5: e# = -2.25: SWAP d#, e#: PRINT a%(1); a%(2); l&; m&; d#; e#",
     "-7  5 -1  70000 -2.25  1.5 \n"},
    {"data_read",
     "READ a, b$, c: PRINT a; b$; c\nRESTORE more: READ d: PRINT d\nDATA 1, \"two, 2\", 3\nmore:\nDATA -4.5",
     " 1 two, 2 3 \n-4.5 \n"},
    {"mid_statement",
     "a$ = \"abcdef\": MID$(a$, 2, 2) = \"XYZ\": PRINT a$: MID$(a$, 5) = \"12345\": PRINT a$",
     "aXYdef\naXYd12\n"},
    {"rnd",
     "PRINT RND; RND\nx = RND(-1): a = RND: x = RND(-1): b = RND: PRINT a = b; RND(0) = b\nRANDOMIZE 5: "
     "PRINT RND < 1",
     " .7055475  .533424 \n-1 -1 \n-1 \n"},
    // SUBs and FUNCTIONs: parameters by reference, locals, STATIC, SHARED.
    {"sub_by_reference",
     "DECLARE SUB twice (n%)\nx% = 4: twice x%: CALL twice(x%): twice (x%): PRINT x%\n"
     "SUB twice (n%)\nn% = n% * 2\nEND SUB",
     " 16 \n"},
    {"function",
     "DECLARE FUNCTION fact& (n%)\nPRINT fact&(10)\nFUNCTION fact& (n%)\nIF n% <= 1 THEN fact& = 1 ELSE "
     "fact& = n% * fact&(n% - 1)\nEND FUNCTION",
     " 3628800 \n"},
    {"string_function",
     "PRINT greet$(\"Ann\")\nFUNCTION greet$ (who AS STRING)\ngreet$ = \"Hi \" + who\nEND FUNCTION",
     "Hi Ann\n"},
    {"locals_and_shared",
     "DIM SHARED total AS INTEGER\nx = 1: addup 5: addup 6: PRINT total; x\n"
     "SUB addup (n AS INTEGER)\nx = 99\ntotal = total + n\nEND SUB",
     " 11  1 \n"},
    {"static_locals", "count\ncount\ncount\nSUB count STATIC\nk = k + 1: PRINT k;\nEND SUB", " 1  2  3 "},
    {"shared_statement", "y = 5: show\nSUB show\nSHARED y\nPRINT y\nEND SUB", " 5 \n"},
    {"exit_sub", "t 1: t 0\nSUB t (a)\nIF a THEN EXIT SUB\nPRINT \"reached\"\nEND SUB", "reached\n"},
    {"array_parameter",
     "DIM v(1 TO 3) AS INTEGER: v(2) = 7: PRINT total%(v())\n"
     "FUNCTION total% (a() AS INTEGER)\nFOR i = LBOUND(a) TO UBOUND(a): s% = s% + a(i): NEXT\ntotal% = "
     "s%\nEND FUNCTION",
     " 7 \n"},
    // Arrays and records.
    {"arrays",
     "DIM a(5), b(1 TO 2, -1 TO 0) AS LONG\na(5) = 3: b(2, -1) = 70000: PRINT a(5); b(2, -1); LBOUND(b, 2); "
     "UBOUND(b, 1)\n"
     "c(10) = 1: PRINT c(10)",
     " 3  70000 -1  2 \n 1 \n"},
    {"redim", "REDIM a(3) AS INTEGER: a(3) = 1: REDIM a(1 TO 5) AS INTEGER: PRINT a(5); UBOUND(a): ERASE a",
     " 0  5 \n"},
    {"records",
     "TYPE Point\n x AS INTEGER\n y AS INTEGER\n tag AS STRING * 3\nEND TYPE\nDIM p AS Point, q(2) AS Point\n"
     "p.x = 3: p.tag = \"ab\": q(1) = p: q(1).y = 9: PRINT q(1).x; q(1).y; q(1).tag; \"|\"; LEN(p)",
     " 3  9 ab | 7 \n"},
    {"varptr_layout",
     "TYPE T\n a AS INTEGER\n b AS LONG\nEND TYPE\nDIM r AS T\nPRINT VARPTR(r.b) - VARPTR(r); VARSEG(r) = "
     "VARSEG(x%)",
     " 2 -1 \n"},
    {"far_arrays",
     "'$DYNAMIC\nDIM f(100) AS INTEGER\nDIM s(10) AS INTEGER\nf(1) = 5\n"
     "PRINT VARSEG(f(0)) <> VARSEG(x%); VARPTR(f(1)) - VARPTR(f(0)); f(1)",
     "-1  2  5 \n"},
    {"static_arrays_near", "DIM s(10) AS INTEGER\nPRINT VARSEG(s(0)) = VARSEG(x%)", "-1 \n"},
    {"column_major",
     "DIM a(1, 1) AS INTEGER\nPRINT VARPTR(a(1, 0)) - VARPTR(a(0, 0)); VARPTR(a(0, 1)) - VARPTR(a(0, 0))",
     " 2  4 \n"},
    {"peek_poke",
     "DEF SEG = &HB800: POKE 1, &H1F: PRINT PEEK(1): DEF SEG\nx% = 258: PRINT PEEK(VARPTR(x%)); "
     "PEEK(VARPTR(x%) + 1)",
     " 31 \n 2  1 \n"},
    {"sadd", "a$ = \"Q\": DEF SEG = VARSEG(a$): PRINT PEEK(SADD(a$))", " 81 \n"},
    {"defint_function_before_definition",
     "DEFINT A-Z\nPRINT half(7)\nFUNCTION half (n)\nhalf = n / 2\nEND FUNCTION", " 4 \n"},
    {"date_time", "PRINT DATE$; \" \"; TIME$; TIMER > 37799", "03-15-1994 10:30:00-1 \n"},
};

// The case's name becomes the last part of the test's name, so names must be unique within the
// table and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Language, Programs, ::testing::ValuesIn(kLanguage),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Time here is the emulated machine's: each statement moves its clock by a fixed cost, and TIMER
// reads that clock. Changing the cost, or how many statements a loop's turn counts as, changes the
// figure below.
TEST(RunnerTime, StatementsCostMachineTimeAndRunsRepeatExactly) {
    // Each turn of the empty loop counts as three statements, 60,000 for the 20,000 turns; the
    // remaining three are those around the loop.
    const char* source = "t = TIMER\nFOR i = 1 TO 20000: NEXT\nPRINT TIMER - t";
    testing::RunResult a = run_basic(source), b = run_basic(source);
    // The printed texts must match exactly, which holds only while neither the host's speed nor
    // its clock enters into the run. The check below then ties the common value to the expected
    // time.
    EXPECT_EQ(a.out, b.out);
    // 60,003 statements of 512 cycles: about 25.7 seconds.
    EXPECT_NEAR(std::stod(a.out), 25.7, 0.1);
}

// The last turn of an INTEGER loop overflows in its NEXT, as QuickBASIC's
// does, and the error names NEXT's line; a LONG counter, a SINGLE one and a
// negative step end where their tests say.
TEST(RunnerLoops, NextAddsTestsAndOverflowsWhereQuickBasicDoes) {
    testing::RunResult r = run_basic("FOR i% = 32765 TO 32767\nPRINT i%;\nNEXT\nPRINT \"after\"");
    EXPECT_EQ(r.out, " 32765  32766  32767 ");
    EXPECT_THAT(r.err, ::testing::HasSubstr("T.BAS:3: Overflow"));
    // With a negative step the loop ends at the first value below the limit, so the counter is
    // left at 0, one step past 1.
    EXPECT_EQ(run_basic("FOR i& = 3 TO 1 STEP -1: PRINT i&;: NEXT: PRINT i&").out, " 3  2  1  0 \n");
    // .25 is exact in binary, so four additions give exactly 1 and the turn at the limit runs. A
    // step such as .1 would make the last turn depend on rounding.
    EXPECT_EQ(run_basic("FOR x! = 0 TO 1 STEP .25: PRINT x!;: NEXT").out, " 0  .25  .5  .75  1 ");
    // The limit is tested before the first turn: the body is skipped, and i keeps the starting
    // value it was given.
    EXPECT_EQ(run_basic("FOR i = 1 TO 0: PRINT \"never\": NEXT: PRINT i").out, " 1 \n");
}

// A program of many short statements is held in a few dozen bytes each:
// the representation the runner executes, measured by its own accounting.
TEST(RunnerCompactness, ShortStatementsTakeFewBytes) {
    std::string source;
    constexpr int kLines = 20000;
    // The four kinds of line, 5,000 of each, cover INTEGER and LONG arithmetic, a one-line IF and
    // a string expression. i % 1000 varies the literals, so the lines are not all copies of four.
    for (int i = 0; i < kLines; ++i) {
        switch (i % 4) {
            case 0: source += "a% = a% + " + std::to_string(i % 1000) + "\n"; break;
            case 1: source += "b& = b& * 2 MOD " + std::to_string(i % 1000 + 1) + "\n"; break;
            case 2: source += "IF a% > " + std::to_string(i % 1000) + " THEN a% = 0\n"; break;
            default: source += "c$ = \"ab\" + STR$(" + std::to_string(i % 1000) + ")\n"; break;
        }
    }
    // The source is only parsed, not run, so the values that a% and b& would reach do not matter;
    // what is measured is the form the parser builds.
    const basic::Program p = basic::parse(source, "T.BAS");
    std::size_t statements = 0;
    // The source has no SUB or FUNCTION, yet its lines are counted here: the main program's code
    // is held in procs as well, beside that of any procedures.
    for (const basic::Procedure& proc : p.procs) statements += proc.code.size();
    // A line may give more than one entry, as an IF with its THEN part can, so the count is a
    // lower bound. It shows that the average below is taken over the whole source and not over a
    // fraction of it.
    EXPECT_GE(statements, static_cast<std::size_t>(kLines));
    // The division is of integers and drops the remainder, so the average passes as long as it is
    // below 161 bytes. bytes() covers the whole Program, so anything it holds outside the
    // statements is shared out among them too.
    EXPECT_LE(p.bytes() / statements, 160u) << p.bytes() << " bytes for " << statements << " statements";
}

}  // namespace
}  // namespace keel
