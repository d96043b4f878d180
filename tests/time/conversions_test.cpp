// The date and time conversions: the packed words of a directory entry and
// the text forms, against the calendar of the C++ library (std::chrono)
// over the whole range a packed date holds, and the tables of the cases
// that matter.

#include <chrono>
#include <cstdio>
#include <string>

#include "time/routines.hpp"
#include "time_fixture.hpp"

namespace keel {
namespace {

namespace chr = std::chrono;
using Conversions = testing::TimeTest;

// Packing a date: the year widened from two digits (below 1980 gains 1900,
// still below 1980 another 100), and fields beyond their bits running into
// their neighbours, OR-ed rather than added.
TEST_F(Conversions, Date2IntPacksAndWidensTheYear) {
    struct Case {
        int month, day, year;
        std::uint16_t packed;
    } cases[] = {
        {12, 31, 99, 0x279F},                             // 1999
        {12, 31, 0, 0x299F},                              // 2000
        {12, 31, 80, 0x019F},                             // 1980
        {12, 31, 79, 0xC79F},                             // 2079
        {12, 31, 2107, 0xFF9F},                           // the largest year field
        {1, 1, 1980, 0x0021},       {1, 1, 100, 0x2821},  // 2000
        {1, 1, 101, 0x2A21},                              // 2001
        {1, 1, 1979, 0xD621},                             // 3879: only the low 7 bits of 1899 survive
        {1, 1, 2108, 0x0021},                             // 128 years on wraps to 1980
        {16, 1, 1980, 0x0201},                            // month 16 spills into the year
        {2, 32, 1980, 0x0060},                            // day 32 sets the month's low bit
        {1, 32, 1980, 0x0020},                            // ... which month 1 already has
        {256 + 1, 1, 1980, 0x2021},                       // the whole word counts, not a byte
    };
    for (const Case& c : cases) {
        const std::vector<int> v = values("DATE2INT", {c.month, c.day, c.year, 0});
        EXPECT_EQ(static_cast<std::uint16_t>(v[3]), c.packed) << c.month << "/" << c.day << "/" << c.year;
    }
}

TEST_F(Conversions, Int2DateUnpacksTheWordAsUnsigned) {
    struct Case {
        std::uint16_t packed;
        int month, day, year;
    } cases[] = {
        {0x279F, 12, 31, 1999}, {0x0000, 0, 0, 1980}, {0xFFFF, 15, 31, 2107},
        {0xFF9F, 12, 31, 2107}, {0x8021, 1, 1, 2044},
    };
    for (const Case& c : cases) {
        const std::vector<int> v = values("INT2DATE", {-1, -1, -1, static_cast<std::int16_t>(c.packed)});
        EXPECT_EQ(v[0], c.month) << std::hex << c.packed;
        EXPECT_EQ(v[1], c.day) << std::hex << c.packed;
        EXPECT_EQ(v[2], c.year) << std::hex << c.packed;
    }
}

// Every word unpacks to a year from 1980 to 2107 and packs back to itself;
// every time word likewise.
TEST_F(Conversions, EveryPackedWordRoundTrips) {
    const IntegerRef a = integer(), b = integer(), c = integer(), p = integer(), q = integer();
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        p.set_word(*m, static_cast<std::uint16_t>(w));
        INT2DATE(*m, a, b, c, p);
        ASSERT_GE(c.get(*m), 1980);
        ASSERT_LE(c.get(*m), 2107);
        DATE2INT(*m, a, b, c, q);
        ASSERT_EQ(q.word(*m), w) << "date word " << w;
        INT2TIME(*m, a, b, c, p);
        ASSERT_EQ(c.get(*m) % 2, 0);
        TIME2INT(*m, a, b, c, q);
        ASSERT_EQ(q.word(*m), w) << "time word " << w;
    }
}

// Every day of the calendar from 1980-01-01 to 2107-12-31: packed words
// rise with the date, the two-digit year gives the same word where it
// reaches (1980-2079), and the text forms are MM/DD/YYYY and MM/DD/YY and
// read back to the same date.
TEST_F(Conversions, EveryCalendarDayPacksInOrderAndRoundTripsAsText) {
    const IntegerRef month = integer(), day = integer(), year = integer(), packed = integer();
    const IntegerRef m2 = integer(), d2 = integer(), y2 = integer();
    const StringRef long_text = str("00/00/0000"), short_text = str("00/00/00");
    std::uint32_t last = 0;
    int days = 0;
    for (chr::sys_days t = chr::year{1980} / 1 / 1; t <= chr::sys_days{chr::year{2107} / 12 / 31};
         t += chr::days{1}) {
        const chr::year_month_day ymd{t};
        const int y = static_cast<int>(ymd.year()), mo = static_cast<int>(static_cast<unsigned>(ymd.month())),
                  d = static_cast<int>(static_cast<unsigned>(ymd.day()));
        month.set(*m, static_cast<std::int16_t>(mo));
        day.set(*m, static_cast<std::int16_t>(d));
        year.set(*m, static_cast<std::int16_t>(y));
        DATE2INT(*m, month, day, year, packed);
        const std::uint16_t word = packed.word(*m);
        ASSERT_TRUE(days == 0 || word > last) << y << "-" << mo << "-" << d;
        last = word;
        if (y < 2080) {
            year.set(*m, static_cast<std::int16_t>(y % 100));
            DATE2INT(*m, month, day, year, packed);
            ASSERT_EQ(packed.word(*m), word) << y;
        }

        char expected[16];
        std::snprintf(expected, sizeof expected, "%02d/%02d/%04d", mo, d, y);
        year.set(*m, static_cast<std::int16_t>(y));
        DATEN2S(*m, month, day, year, long_text);
        ASSERT_EQ(text(long_text), expected);
        DATES2N(*m, m2, d2, y2, long_text);
        ASSERT_EQ(m2.get(*m), mo);
        ASSERT_EQ(d2.get(*m), d);
        ASSERT_EQ(y2.get(*m), y);
        if (y < 2080) {
            year.set(*m, static_cast<std::int16_t>(y % 100));
            DATEN2S(*m, month, day, year, short_text);
            ASSERT_EQ(text(short_text), std::string(expected, 6) + std::string(expected + 8, 2));
            DATES2N(*m, m2, d2, y2, short_text);
            ASSERT_EQ(y2.get(*m), y);
        }
        ++days;
    }
    EXPECT_EQ(days, 46751);  // 128 years, 31 of them leap years (2100 is not)
}

TEST_F(Conversions, Daten2sWritesIntoTheTextItIsGiven) {
    struct Case {
        int month, day, year;
        std::string before, after;
    } cases[] = {
        {7, 4, 76, "xx/xx/xx", "07/04/76"},
        {7, 4, 76, "xx-xx-xxxx", "07-04-2076"},
        {12, 25, 2000, "xx/xx/xxZ", "12/25/00Z"},        // nine characters: two year digits
        {12, 25, 2000, "ab.cd.efghXY", "12.25.2000XY"},  // past the tenth: left alone
        {7, 4, 76, "xx/xxx", "xx/xxx"},                  // below eight: nothing
        {1, 2, 100, "..-.......", "01-02-2000"},         // the third character is the separator
        {1, 2, 101, "  /       ", "01/02/0101"},         // 101 and up stay as given
        {1, 2, 1985, "  /     ", "01/02/85"},
        {256 + 3, 512 + 9, 90, "  /     ", "03/09/90"},  // month and day are bytes
    };
    for (const Case& c : cases) {
        const StringRef t = str(c.before);
        call("DATEN2S", {i(c.month), i(c.day), i(c.year), s(t)});
        EXPECT_EQ(text(t), c.after) << c.before;
    }
}

TEST_F(Conversions, Dates2nReadsThreeNumbersOfAnyForm) {
    struct Case {
        std::string text;
        int month, day, year;
    } cases[] = {
        {"12/31/99", 12, 31, 1999},
        {"1-2-2003", 1, 2, 2003},
        {" 7 / 4 / 76", 7, 4, 2076},  // blanks anywhere are passed over
        {"1 2/3/4", 12, 3, 2004},     // ... also between digits
        {"1\t2/3/4", 12, 3, 2004},    // control characters too
        {"7.4.100", 7, 4, 2000},
        {"7/4/101", 7, 4, 101},
        {"12/31", 12, 31, 2000},  // a missing number is 0
        {"", 0, 0, 2000},
        {"/12/31/99", 0, 12, 2031},  // a separator first ends an empty number
        {"65537/1/1", 1, 1, 2001},   // digits wrap on 16 bits
        {"12\xB3"
         "31\xB3"
         "99",
         12, 31, 1999},  // a byte above 127 separates
    };
    for (const Case& c : cases) {
        const StringRef t = str(c.text);
        const IntegerRef a = integer(-1), b = integer(-1), y = integer(-1);
        call("DATES2N", {A::integer(a), A::integer(b), A::integer(y), s(t)});
        EXPECT_EQ(get(a), c.month) << c.text;
        EXPECT_EQ(get(b), c.day) << c.text;
        EXPECT_EQ(get(y), c.year) << c.text;
        EXPECT_EQ(text(t), c.text);
    }
}

TEST_F(Conversions, TimePacksWithoutMasksAndHalvesSeconds) {
    struct Case {
        int hour, minute, second;
        std::uint16_t packed;
    } cases[] = {
        {13, 5, 9, 0x68A4}, {13, 5, 8, 0x68A4}, {23, 59, 59, 0xBF7D},
        {0, 0, 0, 0x0000},  {0, 64, 0, 0x0800},  // minute 64 is hour 1
        {0, 0, 64, 0x0020},                      // second 64 is minute 1
        {32, 0, 0, 0x0000},                      // hour 32 is shifted out
    };
    for (const Case& c : cases) {
        const std::vector<int> v = values("TIME2INT", {c.hour, c.minute, c.second, 0});
        EXPECT_EQ(static_cast<std::uint16_t>(v[3]), c.packed) << c.hour << ":" << c.minute << ":" << c.second;
    }
    const std::vector<int> back = values("INT2TIME", {-1, -1, -1, 0x68A4});
    EXPECT_EQ(back, (std::vector<int>{13, 5, 8, 0x68A4}));
    const std::vector<int> top = values("INT2TIME", {-1, -1, -1, -1});
    EXPECT_EQ(top, (std::vector<int>{31, 63, 62, -1}));
}

TEST_F(Conversions, Timen2sWritesAsFarAsTheTextHasRoom) {
    struct Case {
        int hour, minute, second;
        std::string before, after;
    } cases[] = {
        {13, 5, 9, "........", "13:05:09"},
        {13, 5, 9, "....", "13:0"},
        {13, 5, 9, "..........", "13:05:09.."},
        {0, 0, 0, "........", "00:00:00"},
        {256 + 7, 512 + 30, 768 + 59, "........", "07:30:59"},  // low bytes
        {13, 5, 9, "", ""},
    };
    for (const Case& c : cases) {
        const StringRef t = str(c.before);
        call("TIMEN2S", {i(c.hour), i(c.minute), i(c.second), s(t)});
        EXPECT_EQ(text(t), c.after) << c.before;
    }
}

TEST_F(Conversions, Times2nReadsPairsOfDigitsAtFixedPlaces) {
    struct Case {
        std::string text;
        int hour, minute, second;
    } cases[] = {
        {"13:05:09", 13, 5, 9},
        {"13:05", 13, 5, 0},
        {"13:05:09pm", 13, 5, 0},  // seconds only from a text of exactly eight
        {"13.05.09", 13, 5, 9},    // separators are not looked at
        {" 9:05:30", 9, 5, 30},    // a blank tens digit, as the clock shows it
        {"13", 13, 0, 0},          // nothing is read past the end
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const StringRef t = str(c.text);
        const IntegerRef h = integer(-1), mi = integer(-1), se = integer(-1);
        call("TIMES2N", {A::integer(h), A::integer(mi), A::integer(se), s(t)});
        EXPECT_EQ(get(h), c.hour) << c.text;
        EXPECT_EQ(get(mi), c.minute) << c.text;
        EXPECT_EQ(get(se), c.second) << c.text;
    }
}

// A text whose descriptor says two characters, with digits right after
// them in memory: only the two are read.
TEST_F(Conversions, Times2nReadsOnlyTheTextItsDescriptorGives) {
    const StringRef t = str("13:05:09");
    m->memory().write16(ds().segment(), t.offset, 2);
    const IntegerRef h = integer(-1), mi = integer(-1), se = integer(-1);
    call("TIMES2N", {A::integer(h), A::integer(mi), A::integer(se), s(t)});
    EXPECT_EQ(get(h), 13);
    EXPECT_EQ(get(mi), 0);
    EXPECT_EQ(get(se), 0);
}

}  // namespace
}  // namespace keel
