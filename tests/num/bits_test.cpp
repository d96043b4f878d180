/*
 * Runs the bit routines by name through the host and checks their results against fixed rows. Each
 * call passes its value in an integer variable that the routine changes in place, so the fixture
 * reads the answer back from that variable. A second test checks the two rotations against each
 * other, with counts past the word size.
 */
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class Bits : public testing::MachineTest {
protected:
    std::uint16_t run(std::string_view routine, std::uint16_t value, std::int16_t count) {
        IntegerRef v = integer(static_cast<std::int16_t>(value));
        host->call(routine, {A::integer(v), A::integer(integer(count))});
        return static_cast<std::uint16_t>(get(v));
    }
};

// The rows show that the count's low byte decides: 0x104 rotates by 4 and 0x10F shifts by 15.
// Rotations wrap, so 17 acts as 1, while shifts of 16 or more give 0. SETBIT leaves the value
// alone for 16 and 255.
TEST_F(Bits, Cases) {
    struct Row {
        const char* routine;
        std::uint16_t value;
        std::int16_t count;
        std::uint16_t out;
    } rows[] = {
        {"ROTATEL", 0x8001, 1, 0x0003},  {"ROTATEL", 0x8001, 17, 0x0003}, {"ROTATEL", 0x1234, 16, 0x1234},
        {"ROTATEL", 0x1234, 4, 0x2341},  {"ROTATER", 0x0001, 1, 0x8000},  {"ROTATER", 0x1234, 4, 0x4123},
        {"ROTATER", 0x1234, 0, 0x1234},  {"ROTATER", 0x1234, 0x104, 0x4123},
        {"SHIFTR", 0xFFFE, 1, 0x7FFF},   {"SHIFTL", 0x0001, 15, 0x8000},  {"SHIFTL", 0x0001, 16, 0},
        {"SHIFTR", 0xFFFF, 16, 0},       {"SHIFTL", 0xFFFF, 200, 0},      {"SHIFTR", 0x8000, 0x10F, 0x0001},
        {"SHIFTL", 0x1234, 0, 0x1234},   {"SETBIT", 0, 15, 0x8000},       {"SETBIT", 0x0001, 3, 0x0009},
        {"SETBIT", 0x0001, 0x103, 0x0009}, {"SETBIT", 0x1234, 16, 0x1234}, {"SETBIT", 0x1234, 255, 0x1234},
    };
    for (const Row& r : rows)
        EXPECT_EQ(run(r.routine, r.value, r.count), r.out) << r.routine << " " << std::hex << r.value << " by " << r.count;
}

TEST_F(Bits, RotationsAreInverse) {
    for (std::int16_t count = 0; count < 40; ++count)
        EXPECT_EQ(run("ROTATER", run("ROTATEL", 0xC3A5, count), count), 0xC3A5) << count;
}

}  // namespace
}  // namespace keel
