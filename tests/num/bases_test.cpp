/*
 * Checks DEC2ANY, which writes a number's digits in a given base right-aligned into an existing
 * string and returns how many there are, or -1 if it cannot.
 */
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class Bases : public testing::MachineTest {};

TEST_F(Bases, Cases) {
    // Negative numbers convert as unsigned words, so -1 is FFFF. Bases outside 2 to 35 leave the
    // string alone. A string that is too short keeps the low digits: 12345 in three places gives
    // 345 and -1.
    struct Row {
        std::int16_t number, base;
        std::string before, after;
        int count;
    } rows[] = {
        {255, 16, "        ", "      FF", 2},
        {-1, 16, "        ", "    FFFF", 4},
        {0, 2, "    ", "   0", 1},
        {100, 2, std::string(16, ' '), "         1100100", 7},
        {-32768, 2, std::string(16, ' '), "1000000000000000", 16},
        {34, 35, "..", ".Y", 1},
        {35, 35, "..", "10", 2},
        {12, 10, "0000", "0012", 2},
        {5, 1, "...", "...", -1},
        {5, 36, "...", "...", -1},
        {5, 0, "...", "...", -1},
        {5, -2, "...", "...", -1},
        {12345, 10, "...", "345", -1},
        {7, 10, "", "", -1},
    };
    for (const Row& r : rows) {
        StringRef s = str(r.before);
        IntegerRef count = integer(99);
        host->call("DEC2ANY", {A::integer(integer(r.number)), A::integer(integer(r.base)), A::string(s), A::integer(count)});
        EXPECT_EQ(text(s), r.after) << r.number << " base " << r.base;
        EXPECT_EQ(get(count), r.count) << r.number << " base " << r.base;
    }
}

TEST_F(Bases, WritesNothingBeforeTheString) {
    StringRef before = str("<<");
    StringRef s = str("..");
    host->call("DEC2ANY", {A::integer(integer(1000)), A::integer(integer(10)), A::string(s), A::integer(integer())});
    // Of 1000 only the last two digits fit; the other two must not spill over.
    EXPECT_EQ(text(s), "00");
    EXPECT_EQ(text(before), "<<");
}

}  // namespace
}  // namespace keel
