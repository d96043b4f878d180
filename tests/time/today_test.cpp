// What DOS and the BIOS say the date and time are: GETTIME, WEEKDAY0, the
// month-0 form of DATEN2S, and PCDATE.

#include <string>

#include "time_fixture.hpp"

namespace keel {
namespace {

class Today : public testing::TimeTest {
  protected:
    void start_at(const std::string& moment) {
        MachineConfig c = testing::test_config();
        c.clock.start = moment;
        reboot(c);
    }
};

TEST_F(Today, GettimeGivesTheDosTimeOfDay) {
    start_at("1994-03-15 13:05:09");
    const std::vector<int> v = values("GETTIME", {-1, -1, -1, -1});
    EXPECT_EQ(v[0], 13);
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(v[2], 9);
    EXPECT_GE(v[3], 0);
    EXPECT_LE(v[3], 99);
}

// The day of the week of dates across the range DOS keeps, from Python's
// datetime (isoweekday() % 7 + 1: 1 for Sunday to 7 for Saturday).
TEST_F(Today, Weekday0CountsFromSundayAsOne) {
    const struct {
        const char* date;
        int weekday;
    } cases[] = {
        {"1980-01-01", 3}, {"1999-12-31", 6}, {"2000-02-29", 3}, {"2000-03-01", 4}, {"2024-02-29", 5},
        {"2099-12-31", 5}, {"1994-03-17", 5}, {"2066-03-21", 1}, {"2060-08-12", 5}, {"2095-05-01", 1},
        {"2032-11-26", 6}, {"2056-05-03", 4}, {"2046-12-11", 3}, {"2087-08-23", 7}, {"2008-03-08", 7},
    };
    for (const auto& c : cases) {
        start_at(std::string(c.date) + " 12:00:00");
        EXPECT_EQ(values("WEEKDAY0", {0})[0], c.weekday) << c.date;
    }
}

// Month 0 (its low byte) writes DOS's date, its year with four digits
// into ten characters and two into eight, whatever day and year say.
TEST_F(Today, Daten2sWithMonthZeroWritesTodaysDate) {
    start_at("2003-01-02 08:00:00");
    const StringRef long_text = str("xx.xx.xxxx"), short_text = str("xx-xx-xx");
    call("DATEN2S", {i(0), i(25), i(1999), s(long_text)});
    call("DATEN2S", {i(256), i(25), i(1999), s(short_text)});
    EXPECT_EQ(text(long_text), "01.02.2003");
    EXPECT_EQ(text(short_text), "01-02-03");
}

TEST_F(Today, PcdateCopiesTheRomDateOrSaysThereIsNone) {
    const struct {
        const char* rom;
        const char* text;
    } cases[] = {
        {"06/10/92", "06/10/92"},
        {"11-08-82", "11-08-82"},
        {"19920610", "No Date "},  // no separator at F000:FFF7
        {"06.10.92", "No Date "},
    };
    for (const auto& c : cases) {
        MachineConfig config = testing::test_config();
        config.bios.date = c.rom;
        reboot(config);
        const StringRef exact = str("........"), longer = str("..........."), shorter = str(".......");
        call("PCDATE", {s(exact)});
        call("PCDATE", {s(longer)});
        call("PCDATE", {s(shorter)});
        EXPECT_EQ(text(exact), c.text) << c.rom;
        EXPECT_EQ(text(longer), std::string(c.text) + "...") << c.rom;
        EXPECT_EQ(text(shorter), ".......") << c.rom;
    }
}

}  // namespace
}  // namespace keel
