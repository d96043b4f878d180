// The real-time clock routines, through int 1Ah to the machine's CMOS
// clock: what they set is what the chip holds (read back through ports 70h
// and 71h), what they read follows it, and a stopped clock reports failure.

#include "time_fixture.hpp"

namespace keel {
namespace {

// The chip's registers (Motorola MC146818A; the century byte of the AT).
constexpr std::uint8_t kSeconds = 0x00, kMinutes = 0x02, kHours = 0x04, kDay = 0x07, kMonth = 0x08,
                       kYear = 0x09, kStatusB = 0x0B, kCentury = 0x32;
constexpr std::uint8_t kDaylightSaving = 0x01;  // status B bit 0

class RealTimeClock : public testing::TimeTest {
  protected:
    std::uint8_t cmos(std::uint8_t index) {
        m->out8(0x70, index);
        return m->in8(0x71);
    }
    void set_cmos(std::uint8_t index, std::uint8_t value) {
        m->out8(0x70, index);
        m->out8(0x71, value);
    }
};

TEST_F(RealTimeClock, SetDateReachesTheChipInBcdAndReadsBack) {
    struct Case {
        int month, day, year;
        std::uint8_t century, year_byte;
        int read_year;
    } cases[] = {
        {12, 31, 1999, 0x19, 0x99, 1999}, {1, 2, 2005, 0x20, 0x05, 2005},  {1, 2, 5, 0x20, 0x05, 2005},
        {7, 4, 85, 0x19, 0x85, 1985},     {2, 29, 2000, 0x20, 0x00, 2000}, {1, 1, 1980, 0x19, 0x80, 1980},
        {12, 31, 2099, 0x20, 0x99, 2099}, {6, 15, 79, 0x20, 0x79, 2079},
    };
    for (const Case& c : cases) {
        call("SETDATEAT", {i(c.month), i(c.day), i(c.year)});
        EXPECT_EQ(cmos(kCentury), c.century) << c.year;
        EXPECT_EQ(cmos(kYear), c.year_byte) << c.year;
        EXPECT_EQ(cmos(kMonth), (c.month / 10) * 16 + c.month % 10) << c.year;
        EXPECT_EQ(cmos(kDay), (c.day / 10) * 16 + c.day % 10) << c.year;
        const std::vector<int> v = values("GETDATEAT", {0, 0, 0, 99});
        EXPECT_EQ(v, (std::vector<int>{c.month, c.day, c.read_year, 0})) << c.year;
    }
}

// The year read is the chip's year + 1900, and 100 more for any century
// byte but 19h.
TEST_F(RealTimeClock, GetDateTakesEveryCenturyButNineteenAsTheNext) {
    struct Case {
        std::uint8_t century, year;
        int read_year;
    } cases[] = {{0x20, 0x05, 2005}, {0x19, 0x99, 1999}, {0x18, 0x50, 2050}, {0x21, 0x01, 2001}};
    for (const Case& c : cases) {
        set_cmos(kCentury, c.century);
        set_cmos(kYear, c.year);
        EXPECT_EQ(values("GETDATEAT", {0, 0, 0, 99})[2], c.read_year);
    }
}

// Time as standard time: SETTIMEAT clears the daylight-saving bit a
// program set; the clock then runs with the machine's time; DOS's own time
// of day stays where it was.
TEST_F(RealTimeClock, SetTimeReachesTheChipAndRunsOn) {
    set_cmos(kStatusB, cmos(kStatusB) | kDaylightSaving);
    call("SETTIMEAT", {i(13), i(5), i(9)});
    EXPECT_EQ(cmos(kHours), 0x13);
    EXPECT_EQ(cmos(kMinutes), 0x05);
    EXPECT_EQ(cmos(kSeconds), 0x09);
    EXPECT_EQ(cmos(kStatusB) & kDaylightSaving, 0);
    EXPECT_EQ(values("GETTIMEAT", {0, 0, 0, 99}), (std::vector<int>{13, 5, 9, 0}));

    call("DELAY", {i(3)});
    const std::vector<int> later = values("GETTIMEAT", {0, 0, 0, 99});
    EXPECT_EQ(later[0], 13);
    EXPECT_EQ(later[1], 5);
    EXPECT_GE(later[2], 11);
    EXPECT_LE(later[2], 12);
    const std::vector<int> dos = values("GETTIME", {0, 0, 0, 0});
    EXPECT_EQ(dos[0] * 60 + dos[1], 10 * 60 + 30);  // the test machine started at 10:30
}

// A stopped clock answers with carry: error -1, the values still written.
TEST_F(RealTimeClock, AStoppedClockReportsAnError) {
    MachineConfig config = testing::test_config();
    config.rtc.running = false;
    reboot(config);
    const std::vector<int> date = values("GETDATEAT", {0, 0, 0, 99});
    const std::vector<int> time = values("GETTIMEAT", {-5, -5, -5, 99});
    EXPECT_EQ(date, (std::vector<int>{3, 15, 1994, -1}));
    EXPECT_EQ(time, (std::vector<int>{10, 30, 0, -1}));
    call("SETTIMEAT", {i(8), i(0), i(0)});
    call("DELAY", {i(2)});
    EXPECT_EQ(values("GETTIMEAT", {0, 0, 0, 99}), (std::vector<int>{8, 0, 0, -1}));
}

}  // namespace
}  // namespace keel
