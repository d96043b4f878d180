/*
 * Checks MONTH0, which writes a month's name over the start of a string and stores the name's
 * length.
 */
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class Months : public testing::MachineTest {};

// The low four bits of the number choose the name: 17 gives 1, and -4 (FFFCh) gives 12. 0 and 13
// to 15 give \"X\". The dots past the name must survive.
TEST_F(Months, NamesCountModuloSixteen) {
    struct Row {
        std::int16_t month;
        const char* name;
    } rows[] = {{1, "January"}, {2, "February"}, {5, "May"},   {9, "September"}, {12, "December"}, {13, "X"},
                {16, "X"},      {17, "January"}, {0, "X"},     {-1, "X"},         {-4, "December"}, {0x7FFF, "X"}};
    for (const Row& r : rows) {
        StringRef name = str("..........");
        IntegerRef length = integer(-7);
        host->call("MONTH0", {A::string(name), A::integer(length), A::integer(integer(r.month))});
        const std::string n = r.name;
        EXPECT_EQ(get(length), static_cast<int>(n.size())) << r.month;
        EXPECT_EQ(text(name), n + std::string(10 - n.size(), '.')) << r.month;
    }
}

// The stored length is that of the full name, 9, even though three characters fit.
TEST_F(Months, AShortStringGetsTheStartOfTheName) {
    StringRef name = str("abc");
    StringRef next = str("neighbour");
    IntegerRef length = integer();
    host->call("MONTH0", {A::string(name), A::integer(length), A::integer(integer(9))});
    EXPECT_EQ(text(name), "Sep");
    EXPECT_EQ(get(length), 9);
    EXPECT_EQ(text(next), "neighbour");
}

}  // namespace
}  // namespace keel
