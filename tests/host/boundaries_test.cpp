// The runner's built-in functions, comparison operators and numeric
// literals at their edges, against QuickBASIC 4.5's documented behaviour:
// each value case is one PRINT line of a single program, each error case a
// program of its own.

#include <gmock/gmock.h>

#include <random>
#include <sstream>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using testing::run_basic;

struct Printed {
    const char* expression;
    const char* printed;  // what PRINT shows, without the newline
};

// Runs one PRINT a line and compares each line with its case.
void expect_printed(std::span<const Printed> cases) {
    std::string source;
    for (const Printed& c : cases) source += std::string("PRINT ") + c.expression + "\n";
    const testing::RunResult r = run_basic(source);
    EXPECT_EQ(r.err, "");
    std::istringstream lines(r.out);
    std::string line;
    for (const Printed& c : cases) {
        ASSERT_TRUE(std::getline(lines, line)) << c.expression;
        EXPECT_EQ(line, c.printed) << c.expression;
    }
}

void expect_error(const char* statement, const char* message) {
    const testing::RunResult r = run_basic(statement);
    EXPECT_EQ(r.err, std::string("T.BAS:1: ") + message + "\n") << statement;
    EXPECT_EQ(r.status, 3) << statement;
}

TEST(Builtins, ConversionsAtTheEdgesOfTheirTypes) {
    const Printed cases[] = {
        {"CINT(32767.4); CINT(-32768.5); CINT(2.5); CINT(-2.5)", " 32767 -32768  2 -2 "},  // halves to even
        {"CLNG(2147483647.4#); CLNG(-2147483648.5#)", " 2147483647 -2147483648 "},
        {"INT(-.5); FIX(-.5); INT(2.9); FIX(-2.9)", "-1  0  2 -2 "},
        {"SGN(-.0001); SGN(0); SGN(1E-30)", "-1  0  1 "},
        {"HEX$(-1); \" \"; HEX$(65535); \" \"; HEX$(-32768); \" \"; HEX$(65536)", "FFFF FFFF 8000 10000"},
        {"OCT$(-1); \" \"; OCT$(8); \" \"; HEX$(-1&)", "177777 10 FFFFFFFF"},
        {"LEN(a%); LEN(b&); LEN(c!); LEN(d#)", " 2  4  4  8 "},
        {"VAL(\"\"); VAL(\"1e300\") > 0; VAL(\"-.5e-1\")", " 0 -1 -.05 "},
        {"SQR(0); ABS(-32767); ABS(-32768&)", " 0  32767  32768 "},
    };
    expect_printed(cases);
    for (const char* overflow : {"PRINT CINT(32767.5)", "PRINT CINT(-32768.6)", "PRINT CLNG(2147483647.5#)",
                                 "PRINT ABS(-32768)", "PRINT VAL(\"1e400\")", "PRINT VAL(\"-1D999\")"})
        expect_error(overflow, "Overflow");
    for (const char* illegal : {"PRINT SQR(-1)", "PRINT LOG(0)", "PRINT LOG(-1)"})
        expect_error(illegal, "Illegal function call");
}

// FRE: a program without variables has the whole of the space between the
// data segment's reserved start and the stack for its strings.
TEST(Builtins, FreReportsTheSpaceTheVariablesLeave) {
    expect_printed(std::vector<Printed>{{"FRE(\"\"); FRE(0); FRE(-2)", " 56256  56256  5120 "}});
    const testing::RunResult r = run_basic("a$ = SPACE$(32767): PRINT LEN(a$); FRE(\"\")\nb$ = a$");
    EXPECT_EQ(r.out, " 32767  23476 \n");
    EXPECT_EQ(r.err, "T.BAS:2: Out of string space\n");
}

TEST(Builtins, StringFunctionsAtTheEdgesOfTheirArguments) {
    const Printed cases[] = {
        {"\"[\"; LEFT$(\"abc\", 0); \"|\"; LEFT$(\"abc\", 99); \"|\"; RIGHT$(\"abc\", 0); \"|\"; "
         "RIGHT$(\"abc\", 4); \"]\"",
         "[|abc||abc]"},
        {"\"[\"; MID$(\"abc\", 3); \"|\"; MID$(\"abc\", 4); \"|\"; MID$(\"abc\", 2, 0); \"|\"; MID$(\"abc\", "
         "2, 9); \"]\"",
         "[c|||bc]"},
        {"INSTR(3, \"abc\", \"\"); INSTR(4, \"abc\", \"\"); INSTR(3, \"abc\", \"c\"); INSTR(\"\", \"a\")",
         " 3  0  3  0 "},
        {"LEN(CHR$(0)); ASC(CHR$(255)); LEN(SPACE$(0)); LEN(STRING$(0, 65)); ASC(STRING$(1, 255))",
         " 1  255  0  0  255 "},
        {"LEN(SPACE$(32767))", " 32767 "},
    };
    expect_printed(cases);
    for (const char* illegal :
         {"PRINT CHR$(256)", "PRINT CHR$(-1)", "PRINT ASC(\"\")", "PRINT SPACE$(-1)", "PRINT SPACE$(32768)",
          "PRINT STRING$(2, 256)", "PRINT STRING$(2, \"\")", "PRINT STRING$(-1, 65)",
          "PRINT LEFT$(\"a\", -1)", "PRINT RIGHT$(\"a\", -1)", "PRINT MID$(\"abc\", 0)",
          "PRINT MID$(\"abc\", 1, -1)", "PRINT INSTR(0, \"abc\", \"a\")"})
        expect_error(illegal, "Illegal function call");
}

// A numeric literal's type decides the arithmetic it takes part in: an
// INTEGER (-32768 to 32767, &H0 to &HFFFF) keeps an INTEGER sum and so
// overflows beyond 32767; 32768 and larger are LONG; a decimal point or
// an exponent makes a SINGLE, D or # a DOUBLE.
TEST(Literals, TheTypeOfALiteralIsTheTypeOfItsArithmetic) {
    const Printed cases[] = {
        {"32768 + 1; 40000 * 2; 65535", " 32769  80000  65535 "},
        {"&HFFFF; &H8000; &H7FFF; &H10000; &HFFFFFFFF", "-1 -32768  32767  65536 -1 "},
        {"-32768; -32768 + 0; -32767 - 1", "-32768 -32768 -32768 "},
        {"32767 + 1&; 200 * 200!; 2147483647 - 1", " 32768  40000  2147483646 "},
        {"1 / 3; 1# / 3; 1D0 / 3; 1! / 3", " .3333333  .3333333333333333  .3333333333333333  .3333333 "},
        {"1E+38 * 1; 1.5D+300 * 2; -32768& - 1", " 1E+38  3D+300 -32769 "},
    };
    expect_printed(cases);
    for (const char* overflow : {"PRINT 32767 + 1", "PRINT 200 * 200", "PRINT -32768 - 1", "PRINT &H7FFF + 1",
                                 "PRINT 2147483647 + 1", "PRINT -32768 \\ -1", "PRINT 1E+38 * 10",
                                 "x% = 32768", "x% = -32769", "x& = 2147483648#"})
        expect_error(overflow, "Overflow");
}

// Every relational operator over a table of pairs, against C++'s own
// comparison: numbers of each type and mixed types, and strings, which
// compare byte by byte as unsigned codes with a prefix less than the
// longer text.
TEST(Comparisons, EveryOperatorAgreesWithAPlainComparison) {
    struct Op {
        const char* text;
        bool (*holds)(int);  // of the three-way comparison's sign
    };
    const Op ops[] = {
        {"=", [](int c) { return c == 0; }},  {"<>", [](int c) { return c != 0; }},
        {"<", [](int c) { return c < 0; }},   {">", [](int c) { return c > 0; }},
        {"<=", [](int c) { return c <= 0; }}, {">=", [](int c) { return c >= 0; }},
    };
    struct Pair {
        std::string a, b;
        int order;  // sign of a compared with b
    };
    std::vector<Pair> pairs = {
        {"1", "2", -1},
        {"2", "1", 1},
        {"-32768", "32767", -1},
        {"0", "-0", 0},
        {"70000", "69999", 1},
        {"1.5", "1.5#", 0},
        {".1", ".1#", 1},  // a SINGLE's 0.1 is above DOUBLE's
        {"-1E+30", "1", -1},
        {"32767", "32767&", 0},
        {"\"a\"", "\"b\"", -1},
        {"\"ab\"", "\"abc\"", -1},
        {"\"\"", "\"a\"", -1},
        {"\"b\"", "\"B\"", 1},
        {"CHR$(200)", "\"z\"", 1},
        {"\"a \"", "\"a\"", 1},
        {"\"abc\"", "\"abc\"", 0},
    };
    // And random INTEGERs, to reach every sign combination.
    std::mt19937 rng(25);
    std::uniform_int_distribution<int> any(-32768, 32767);
    for (int i = 0; i < 12; ++i) {
        const int a = any(rng), b = i % 4 == 0 ? a : any(rng);
        pairs.push_back({std::to_string(a), std::to_string(b), (a > b) - (a < b)});
    }
    std::vector<std::string> expressions, expected;
    for (const Pair& p : pairs) {
        std::string e, want;
        for (const Op& op : ops) {
            e += (e.empty() ? "" : "; ") + p.a + " " + op.text + " " + p.b;
            want += op.holds(p.order) ? "-1 " : " 0 ";
        }
        expressions.push_back(e);
        expected.push_back(want);
    }
    std::vector<Printed> cases;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        cases.push_back({expressions[i].c_str(), expected[i].c_str()});
    expect_printed(cases);
}

}  // namespace
}  // namespace keel
