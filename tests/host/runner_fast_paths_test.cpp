// The runner's own paths for common statements (integer assignment, NEXT,
// IF of a comparison, SWAP of elements, string building) and the constants
// it computes once: each gives what the general evaluation gives, errors
// included, and the same machine time.

#include <gmock/gmock.h>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using testing::run_basic;

struct Outcome {
    const char* source;
    const char* out;
    const char* err;  // "" for none
};

void expect_outcomes(std::span<const Outcome> cases) {
    for (const Outcome& c : cases) {
        SCOPED_TRACE(c.source);
        const testing::RunResult r = run_basic(c.source);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// Constant operands are computed once, but an operation on them that
// fails fails where it runs, and only if it runs.
TEST(RunnerFastPaths, ConstantsFoldedFailWhereTheyRun) {
    const Outcome cases[] = {
        {"x% = 3 * 4 + 1: y& = 100000 \\ 7 MOD 5: PRINT x%; y&", " 13  0 \n", ""},
        {"PRINT \"a\"\nx% = 32767 + 1", "a\n", "T.BAS:2: Overflow\n"},
        {"IF 0 THEN x% = 20000 * 2\nPRINT \"b\"", "b\n", ""},
        {"PRINT \"c\"\nx% = 7 MOD (2 - 2)", "c\n", "T.BAS:2: Division by zero\n"},
        {"x& = -2147483647 - 1: PRINT x&", "-2147483648 \n", ""},
    };
    expect_outcomes(cases);
}

// An operation's type is its operands' wider one, whatever path computes it.
TEST(RunnerFastPaths, MixedOperandsComputeInTheWiderType) {
    const Outcome cases[] = {
        {"a% = 7: b& = a% * 100000: PRINT b&", " 700000 \n", ""},
        {"a% = 300: a% = a% * 200", "", "T.BAS:1: Overflow\n"},
        {"i% = 32767: j& = i% + 1&: PRINT j&", " 32768 \n", ""},
        {"i% = 32767: j& = i% + 1", "", "T.BAS:1: Overflow\n"},
        {"x% = 2.5 + 1: y% = 7 \\ 2.6: PRINT x%; y%", " 4  2 \n", ""},
        {"a& = 5: IF a& > 4.5 THEN PRINT \"more\"", "more\n", ""},
        {"s$ = \"ab\": IF s$ > \"aa\" THEN PRINT LEN(s$ + s$)", " 4 \n", ""},
    };
    expect_outcomes(cases);
}

// A subscript that is a variable plus a constant overflows in its type
// before it is out of range; SWAP of elements checks both subscripts.
TEST(RunnerFastPaths, ElementsCheckTheirSubscripts) {
    const Outcome cases[] = {
        {"DIM a%(10): j% = 32767: x% = a%(j% + 1)", "", "T.BAS:1: Overflow\n"},
        {"DIM a%(10): j% = 10: x% = a%(j% + 1)", "", "T.BAS:1: Subscript out of range\n"},
        {"DIM a%(10): a%(3) = 5: j% = 4: x% = a%(j% - 1): PRINT x%", " 5 \n", ""},
        {"DIM a&(3): a&(0) = 1: a&(3) = 2: SWAP a&(0), a&(3): PRINT a&(0); a&(3)", " 2  1 \n", ""},
        {"DIM a%(3): SWAP a%(0), a%(4)", "", "T.BAS:1: Subscript out of range\n"},
        {"REDIM a%(5): a%(5) = 9: ERASE a%: REDIM a%(2): PRINT a%(2)", " 0 \n", ""},
    };
    expect_outcomes(cases);
}

// A GOTO into a FOR body that has run once continues with that loop's limit
// and step.
TEST(RunnerFastPaths, GotoIntoALoopBodyUsesItsLimitAndStep) {
    const testing::RunResult r = run_basic(
        "FOR i% = 1 TO 3\nback:\nPRINT i%;\nNEXT\nn% = n% + 1\nIF n% = 1 THEN i% = 1: GOTO back\nPRINT");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, " 1  2  3  1  2  3 \n");
}

// Statements that only compute cost the machine the time of any other: a
// loop of assignments takes exactly as long as one of DEF SEG.
TEST(RunnerFastPaths, QuietStatementsCostTheTimeOfAnyOther) {
    const char* quiet = "t& = TIMER * 100\nFOR i = 1 TO 30000: x = x + 1: NEXT\nPRINT TIMER * 100 - t&";
    const char* other = "t& = TIMER * 100\nFOR i = 1 TO 30000: DEF SEG: NEXT\nPRINT TIMER * 100 - t&";
    const testing::RunResult a = run_basic(quiet), b = run_basic(other);
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.out, b.out);
}

// Strings built from parts of themselves keep their values.
TEST(RunnerFastPaths, StringsBuiltFromThemselves) {
    const Outcome cases[] = {
        {"s$ = \"abc\": s$ = s$ + MID$(s$, 2, 1) + LEFT$(s$, 1) + RIGHT$(s$, 2): PRINT s$", "abcbabc\n", ""},
        {"FOR i = 1 TO 40: s$ = s$ + CHR$(64 + i MOD 26): IF LEN(s$) > 9 THEN s$ = MID$(s$, 6)\nNEXT: PRINT "
         "s$",
         "JKLMN\n", ""},
        {"s$ = \"x\": s$ = MID$(s$, 0)", "", "T.BAS:1: Illegal function call\n"},
    };
    expect_outcomes(cases);
}

}  // namespace
}  // namespace keel
