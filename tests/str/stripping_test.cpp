/*
 * Exercises four routines that remove characters from a string in place: STRIPBLANKS, STRIPSPACES,
 * STRIPCHAR and STRIPRANGE. A string cannot shrink here, so the routines report the new length
 * separately, and the helpers return both that length and the full text. Tests can thus check the
 * kept characters and, where it matters, the stale bytes behind them. Fixed rows cover flags,
 * ranges and empty input, and a random test compares STRIPCHAR with a simple filter.
 */
#include <random>

#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class Stripping : public testing::MachineTest {
protected:
    // Only the first length characters of text are the stripped result. The rest is whatever the
    // call left behind.
    struct Result {
        std::string text;  // the whole text after the call
        int length;
    };
    Result blanks(std::string_view data, std::int16_t flags) {
        StringRef s = str(data);
        IntegerRef n = integer(-7);
        host->call("STRIPBLANKS", {A::string(s), A::integer(integer(flags)), A::integer(n)});
        return {text(s), get(n)};
    }
    Result spaces(std::string_view data, std::uint16_t flags) {
        StringRef s = str(data);
        IntegerRef n = integer(-7);
        // The flags go by value here, whereas STRIPBLANKS takes them through an integer variable.
        host->call("STRIPSPACES", {A::string(s), A::value(flags), A::integer(n)});
        return {text(s), get(n)};
    }
    Result chars(std::string_view data, std::string_view list) {
        StringRef s = str(data);
        IntegerRef n = integer(-7);
        host->call("STRIPCHAR", {A::string(s), A::string(str(list)), A::integer(n)});
        return {text(s), get(n)};
    }
    Result range(std::string_view data, std::int16_t low, std::int16_t high) {
        StringRef s = str(data);
        IntegerRef n = integer(-7);
        host->call("STRIPRANGE", {A::string(s), A::integer(integer(low)), A::integer(integer(high)), A::integer(n)});
        return {text(s), get(n)};
    }
};

// Bit 0 strips the front and bit 1 the end. With flags 3 the front move carries the trailing
// blanks along: six bytes "AB C  " shift left by two, and only then does the length drop to 4.
// Moving just the four kept characters would leave "AB C C  ".
TEST_F(Stripping, BlanksLeadingTrailingOrBoth) {
    struct Row {
        std::string in;
        std::int16_t flags;
        std::string out;
        int length;
    } rows[] = {
        {"  AB C  ", 1, "AB C    ", 6},  // moved to the front, tail as the move left it
        {"  AB C  ", 2, "  AB C  ", 6},  // nothing moves
        {"  AB C  ", 3, "AB C    ", 4},
        {"  AB C  ", 0, "  AB C  ", 8},
        {"  AB C  ", 0x103, "AB C    ", 4},  // only the low byte counts
        {"  AB C  ", 0x100, "  AB C  ", 8},
        {std::string("\t\0x\0", 4), 3, std::string("x\0x\0", 4), 1},  // tab and zero byte are blanks
        {"", 3, "", 0},
    };
    for (const Row& r : rows) {
        Result got = blanks(r.in, r.flags);
        EXPECT_EQ(got.text, r.out) << r.in << " flags " << r.flags;
        EXPECT_EQ(got.length, r.length) << r.in << " flags " << r.flags;
    }
}

TEST_F(Stripping, SpacesOnlyCountTheSpaceAndArriveByValue) {
    EXPECT_EQ(spaces("  abc", 1).length, 3);
    // Moving abc to the front overwrites three bytes, and the last two keep their old bc.
    EXPECT_EQ(spaces("  abc", 1).text, "abcbc");
    EXPECT_EQ(spaces("  abc  ", 3).length, 3);
    // Tab and zero byte are not spaces, so all four characters stay. The explicit size keeps the
    // zero byte in the string.
    EXPECT_EQ(spaces(std::string("\tab\0", 4), 3).length, 4);
    EXPECT_EQ(spaces("  abc  ", 0x100).length, 7);
}

// When nothing is left, the length alone says so: the blanks are not moved or overwritten.
TEST_F(Stripping, AllBlankTextGivesZeroAndStaysUnchanged) {
    for (std::int16_t flags : {1, 2, 3}) {
        EXPECT_EQ(blanks(std::string(" \t\0 ", 4), flags).length, 0) << flags;
        EXPECT_EQ(blanks(std::string(" \t\0 ", 4), flags).text, std::string(" \t\0 ", 4)) << flags;
        EXPECT_EQ(spaces("   ", static_cast<std::uint16_t>(flags)).length, 0) << flags;
        EXPECT_EQ(spaces("   ", static_cast<std::uint16_t>(flags)).text, "   ") << flags;
    }
}

TEST_F(Stripping, CharactersAndRanges) {
    Result r = chars("a-b.c-d..", ".-");
    EXPECT_EQ(r.length, 4);
    EXPECT_EQ(r.text.substr(0, 4), "abcd");
    EXPECT_EQ(chars("abc", "").length, 3);
    EXPECT_EQ(chars("", "a").length, 0);
    EXPECT_EQ(chars("aaaa", "a").length, 0);
    EXPECT_EQ(chars("abc", "xyz").text, "abc");

    // A low bound above the high one is an empty range and strips nothing. The bounds are not
    // swapped.
    EXPECT_EQ(range("a1b2c3", 0x39, 0x30).text, "a1b2c3");
    EXPECT_EQ(range("a1b2c3", 0x39, 0x30).length, 6);
    r = range("a1b2c3", 0x30, 0x39);
    EXPECT_EQ(r.length, 3);
    EXPECT_EQ(r.text.substr(0, 3), "abc");
    EXPECT_EQ(range("a1b2c3", 0, 255).length, 0);
    // Low bytes only, compared unsigned: 130h..139h is 30h..39h, and FFh is
    // above every other code.
    EXPECT_EQ(range("a1b2c3", 0x130, 0x139).length, 3);
    // Both bounds of -1 have low byte FFh, so that single code is removed. The split literal keeps
    // b out of the hex escape.
    EXPECT_EQ(range("a\xFF" "b", -1, -1).text.substr(0, 2), "ab");
}

// Text and list are the same string here. Each character finds itself in the list, so none is
// kept.
TEST_F(Stripping, CharacterListSharingTheText) {
    StringRef s = str("abcabc");
    IntegerRef n = integer();
    host->call("STRIPCHAR", {A::string(s), A::string(s), A::integer(n)});
    EXPECT_EQ(get(n), 0);
}

// A plain filter as the reference.
TEST_F(Stripping, StripCharAgreesWithAFilterOnRandomTexts) {
    // A fixed seed makes a failure repeatable. The list draws from a to h but the text only from a
    // to f, so some listed characters never occur.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        std::string data(rng() % 200, '\0'), list(rng() % 5, '\0');
        for (char& c : data) c = static_cast<char>('a' + rng() % 6);
        for (char& c : list) c = static_cast<char>('a' + rng() % 8);
        std::string expected;
        for (char c : data)
            if (list.find(c) == std::string::npos) expected += c;
        Result got = chars(data, list);
        if (list.empty()) expected = data;
        ASSERT_EQ(got.length, static_cast<int>(expected.size()));
        // Bytes past the new length are left out of the comparison.
        EXPECT_EQ(got.text.substr(0, expected.size()), expected);
    }
}

}  // namespace
}  // namespace keel
