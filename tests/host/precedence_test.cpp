// Operator precedence as QuickBASIC 4.5 has it: each case is chosen so that
// binding two neighbouring levels the other way round would print something
// else (or fail).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using testing::run_basic;

TEST(Precedence, EachLevelBindsTighterThanTheNext) {
    const struct {
        const char* expression;
        const char* printed;
    } cases[] = {
        {"-2 ^ 2", "-4 "},              // ^ before unary minus
        {"2 ^ -1 ^ 2", " .25 "},        // left to right; the minus takes the primary alone
        {"2 ^ 3 ^ 2", " 64 "},
        {"2 * 3 \\ 4", " 1 "},          // * before integer division
        {"7 \\ 2 MOD 2", " 1 "},        // integer division before MOD
        {"10 MOD 4 + 1", " 3 "},        // MOD before +
        {"5 - 3 - 1", " 1 "},
        {"8 / 4 / 2", " 1 "},
        {"1 + 2 = 3", "-1 "},           // + before relations
        {"1 < 2 = -1", "-1 "},          // relations left to right
        {"NOT 1 = 2", "-1 "},           // relations before NOT
        {"NOT 0 AND 2", " 2 "},         // NOT before AND
        {"NOT NOT 5", " 5 "},
        {"1 OR 2 AND 0", " 1 "},        // AND before OR
        {"1 XOR 1 OR 1", " 0 "},        // OR before XOR
        {"0 IMP 0 EQV 1", "-1 "},       // EQV before IMP
        {"7.5 \\ 2; 6.5 MOD 4", " 4  2 "},  // operands rounded to integers first
        {"-32768 - 1", ""},             // -32768 is an INTEGER: the sum overflows
        {"NOT 40000; 5 \\ 2 + .5", "-40001  2.5 "},
    };
    for (const auto& c : cases) {
        testing::RunResult r = run_basic(std::string("PRINT ") + c.expression);
        if (*c.printed) {
            EXPECT_EQ(r.err, "") << c.expression;
            EXPECT_EQ(r.out, std::string(c.printed) + "\n") << c.expression;
        } else {
            EXPECT_EQ(r.err, "T.BAS:1: Overflow\n") << c.expression;
        }
    }
}

// A divisor of -1 is the one that can take \ out of range; MOD by it is 0.
TEST(Precedence, IntegerDivisionAndModByMinusOne) {
    const struct {
        const char* program;
        const char* printed;  // empty: Overflow
    } cases[] = {
        {"a% = -32768: PRINT a% MOD -1", " 0 "},
        {"a% = -32768: PRINT a% \\ -1", ""},
        {"a% = -32767: PRINT a% \\ -1", " 32767 "},
        {"a& = -2147483647 - 1: PRINT a& MOD -1", " 0 "},
        {"a& = -2147483647 - 1: PRINT a& \\ -1", ""},
        {"a& = 7: PRINT a& \\ -2; -a& \\ 2; a& MOD -2; -a& MOD 2", "-3 -3  1 -1 "},
    };
    for (const auto& c : cases) {
        testing::RunResult r = run_basic(c.program);
        if (*c.printed) {
            EXPECT_EQ(r.err, "") << c.program;
            EXPECT_EQ(r.out, std::string(c.printed) + "\n") << c.program;
        } else {
            EXPECT_EQ(r.err, "T.BAS:1: Overflow\n") << c.program;
        }
    }
}

// \ and MOD by a constant agree with C++'s division (truncated, the
// remainder taking the dividend's sign) for dividends at the edges of each
// divisor and of the LONG range, and for random ones (fixed seed).
TEST(Precedence, DivisionByAConstantMatchesTruncatedDivision) {
    const std::int64_t divisors[] = {2, 3, 7, 10, 26, 255, 256, 1000, 32767, 65537, 2147483647};
    std::mt19937 rng(99);
    std::string program, expected;
    auto number = [](std::int64_t v) { return (v < 0 ? "" : " ") + std::to_string(v) + " \n"; };
    for (std::int64_t d : divisors) {
        std::vector<std::int64_t> dividends = {0,      1,  -1,     d - 1,      d,           d + 1,
                                               -d + 1, -d, -d - 1, 2147483647, -2147483647, -2147483647 - 1};
        for (int k = 0; k < 8; ++k) dividends.push_back(static_cast<std::int32_t>(rng()));
        for (std::int64_t a : dividends) {
            if (a < INT32_MIN || a > INT32_MAX) continue;
            const std::string d_text = std::to_string(d);
            program += "a& = " + std::to_string(a + 1) + " - 1: PRINT a& \\ " + d_text + ": PRINT a& MOD " +
                       d_text + "\n";
            expected += number(a / d) + number(a % d);
        }
    }
    testing::RunResult r = run_basic(program);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);
}

TEST(Precedence, APrefixOperatorIsNoOperandOfATighterOne) {
    for (const char* e : {"1 + NOT 0", "1 = NOT 0", "2 ^ +1", "2 ^ --1", "2 ^ NOT 0"}) {
        testing::RunResult r = run_basic(std::string("PRINT ") + e);
        EXPECT_EQ(r.err, "T.BAS:1: Expected: expression\n") << e;
    }
}

}  // namespace
}  // namespace keel
