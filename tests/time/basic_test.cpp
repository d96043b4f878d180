// The module from a BASIC program under keel run: every routine called as
// a program calls it, and the on-screen clock kept by the timer while the
// program computes, sits in a delay and waits for a key.

#include <string>
#include <vector>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// Seconds since midnight of an HH:MM:SS text.
int seconds_of(const std::string& t) {
    return std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 + std::stoi(t.substr(6, 2));
}

TEST(TimeFromBasic, EveryRoutineIsCalledAsAProgramCallsIt) {
    const std::string program = R"(DEFINT A-Z
DECLARE FUNCTION Shown$ ()
CALL DATE2INT(12, 31, 99, P): PRINT HEX$(P)
CALL INT2DATE(Mo, Dy, Yr, P): PRINT Mo; Dy; Yr
D$ = "xx-xx-xxxx": CALL DATEN2S(7, 4, 76, D$): PRINT D$
CALL DATES2N(Mo, Dy, Yr, " 7 / 4 / 76"): PRINT Mo; Dy; Yr
CALL TIME2INT(13, 5, 9, P): PRINT HEX$(P)
CALL INT2TIME(H, Mi, S, P): PRINT H; Mi; S
T$ = SPACE$(8): CALL TIMEN2S(13, 5, 9, T$): PRINT T$
CALL TIMES2N(H, Mi, S, "13:05"): PRINT H; Mi; S
CALL GETTIME(H, Mi, S, C): PRINT H; Mi
CALL WEEKDAY0(W): PRINT W
B$ = SPACE$(8): CALL PCDATE(B$): PRINT B$
CALL SETDATEAT(7, 4, 2005): CALL GETDATEAT(Mo, Dy, Yr, E): PRINT Mo; Dy; Yr; E
CALL SETTIMEAT(13, 5, 9): CALL GETTIMEAT(H, Mi, S, E): PRINT H; Mi; S; E
CALL CLOCKSET(1, 1, 1, 1, 0, 7, 1): CALL CLOCK(1)
FOR I = 1 TO 1000: X = X + 1: NEXT
PRINT Shown$
CALL DELAY(2): PRINT Shown$
CALL DELAY18TH(18): PRINT Shown$
DO: K$ = INKEY$: LOOP WHILE K$ = ""
PRINT Shown$
CALL DELAYV(1)
CALL CLOCK(0): PRINT "["; Shown$; "]"

FUNCTION Shown$
    DEF SEG = &HB800
    S$ = ""
    FOR K = 0 TO 7: S$ = S$ + CHR$(PEEK(142 + 2 * K)): NEXT
    DEF SEG
    Shown$ = S$
END FUNCTION
)";
    const testing::RunResult r = testing::run_basic(program, "{WAIT 300}x");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 18u) << r.out;
    const std::vector<std::string> expected = {
        "279F",       " 12  31  1999 ",  "07-04-2076",    " 7  4  2076 ", "68A4",
        " 13  5  8 ", "13:05:09",        " 13  5  0 ",    " 10  30 ",     " 3 ",  // 1994-03-15, a Tuesday
        "06/10/92",   " 7  4  2005  0 ", " 13  5  9  0 ",
    };
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(out[k], expected[k]) << "line " << k + 1;

    // The clock while computing, after two seconds of DELAY, a second of
    // DELAY18TH, and a key that came 300 ticks (16.5 s) after the start.
    const int computing = seconds_of(out[13]), delayed = seconds_of(out[14]), ticked = seconds_of(out[15]),
              keyed = seconds_of(out[16]);
    EXPECT_NEAR(computing, 10 * 3600 + 30 * 60 + 2, 2) << out[13];
    EXPECT_NEAR(delayed - computing, 2, 1);
    EXPECT_NEAR(ticked - delayed, 1, 1);
    EXPECT_NEAR(keyed - computing, 15, 2);
    EXPECT_EQ(out[17], "[        ]");
}

}  // namespace
}  // namespace keel
