// The reader of numeric text: what it takes from the start of a text and
// what that is, and the three places that use it (constants of the source,
// VAL, READ of DATA) agreeing on the same texts.

#include "host/basic/numeric_text.hpp"

#include <gtest/gtest.h>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using basic::Ty;

TEST(NumericText, ReadsTheNumberAtTheStartAndTheTypeItNames) {
    const struct {
        const char* text;
        std::size_t length;  // 0: no number
        double value;
        Ty type;
    } cases[] = {
        // Hex and octal: INTEGER bits unless & or more than 16 bits make a LONG.
        {"&H0D", 4, 13, Ty::kInt},  // D is a hex digit, not an exponent
        {"&HFFFF", 6, -1, Ty::kInt},
        {"&HFFFF&", 7, 65535, Ty::kLng},
        {"&H8000%", 7, -32768, Ty::kInt},
        {"&H10000", 7, 65536, Ty::kLng},
        {"&HFFFFFFFF", 10, -1, Ty::kLng},
        {"&h1fz", 4, 31, Ty::kInt},
        {"&O17", 4, 15, Ty::kInt},
        {"&17!", 3, 15, Ty::kInt},  // ! and # are for decimal text
        {"&O8", 0, 0, Ty::kInt},
        {"&H", 0, 0, Ty::kInt},
        {"&", 0, 0, Ty::kInt},
        // Decimal: whole numbers by their range, others by exponent and digits.
        {"32767", 5, 32767, Ty::kInt},
        {"32768", 5, 32768, Ty::kLng},
        {"-40000", 6, -40000, Ty::kLng},
        {"2147483648", 10, 2147483648.0, Ty::kDbl},
        {"1E2", 3, 100, Ty::kSng},
        {"1d2", 3, 100, Ty::kDbl},
        {"1234567.", 8, 1234567, Ty::kSng},
        {"12345678.", 9, 12345678, Ty::kDbl},
        {"0.00000001", 10, 1e-8, Ty::kDbl},
        {"+.5", 3, 0.5, Ty::kSng},
        {"1.2.3", 3, 1.2, Ty::kSng},
        {"1e", 1, 1, Ty::kInt},  // no digits: no exponent
        {"1E+x", 1, 1, Ty::kInt},
        {"12abc", 2, 12, Ty::kInt},
        // A suffix names the type; the value stays as written.
        {"2.5%", 4, 2.5, Ty::kInt},
        {"5#", 2, 5, Ty::kDbl},
        {"3!", 2, 3, Ty::kSng},
        {"7&", 2, 7, Ty::kLng},
        {"-", 0, 0, Ty::kInt},
        {".", 0, 0, Ty::kInt},
        {"-&H10", 0, 0, Ty::kInt},  // the sign is for decimal text
    };
    for (const auto& c : cases) {
        const basic::NumberText n = basic::read_number_text(c.text);
        EXPECT_EQ(n.length, c.length) << c.text;
        if (!c.length) continue;
        EXPECT_DOUBLE_EQ(n.value, c.value) << c.text;
        EXPECT_EQ(n.type, c.type) << c.text;
        EXPECT_FALSE(n.overflow) << c.text;
    }
    const basic::NumberText big = basic::read_number_text("&H100000000");
    EXPECT_TRUE(big.overflow);
    EXPECT_EQ(big.length, 11u);
}

TEST(NumericText, ValIgnoresBlanksAndStopsAtWhatDoesNotFit) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {" 1 2", 12},   {"12abc", 12},  {"&HFF", 255}, {"& H 1 F", 31}, {"\t-3.5E1x", -35},
        {"1\n0", 10},   {"abc", 0},     {"", 0},       {"-&H10", 0},    {"1,000", 1},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(basic::val(c.text), c.value) << c.text;
}

// One program prints each text three ways: as a constant, through VAL, and
// READ from DATA into a DOUBLE.
TEST(NumericText, ConstantsValAndReadAgree) {
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"&H0D", "13"},      {"&HFF", "255"},      {"&HFFFF", "-1"},  {"&HFFFF&", "65535"},
        {"&H8000", "-32768"}, {"&HFFFFFFFF", "-1"}, {"&O17", "15"},    {"&17", "15"},
        {"1D2", "100"},      {"1E2", "100"},       {"1.5E-3", ".0015"}, {".5", ".5"},
        {"1.", "1"},         {"32768", "32768"},   {"2.5#", "2.5"},   {"12345678901", "12345678901"},
    };
    std::string source = "DATA ";
    for (const auto& c : cases) source += std::string(c.text) + (&c == std::end(cases) - 1 ? "\n" : ", ");
    std::string expected;
    for (const auto& c : cases) {
        source += std::string("READ r#: PRINT ") + c.text + "; VAL(\"" + c.text + "\"); r#\n";
        const std::string one = (c.printed[0] == '-' ? "" : " ") + std::string(c.printed) + " ";
        expected += one + one + one + "\n";
    }
    testing::RunResult r = testing::run_basic(source);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);
}

TEST(NumericText, ReadWantsOneNumberAndNothingElse) {
    for (const char* item : {"12abc", "1 2", "\"5\"", "&H", "&H-5", "0x10", "5%%", "inf"}) {
        testing::RunResult r = testing::run_basic(std::string("READ x\nDATA ") + item);
        EXPECT_EQ(r.err, "T.BAS:1: Syntax error\n") << item;
    }
    EXPECT_EQ(testing::run_basic("READ x\nDATA &H100000000").err, "T.BAS:1: Overflow\n");
    EXPECT_EQ(testing::run_basic("READ a, b%, c$\nDATA 1.5%,,\"\"\nPRINT a; b%; \"[\"; c$; \"]\"").out, " 1.5  0 []\n");
}

}  // namespace
}  // namespace keel
