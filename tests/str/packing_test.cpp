/*
 * Exercises the space-packing routines BSQ, BUSQLEN and BUSQ, and the run-collapsing routine
 * CRUNCH. Text goes through bsq to get packed bytes, busqlen gives the size they expand to, and
 * busq expands them into a buffer of that size, which must equal the original. Exact byte tables
 * pin the format, and the round trips then cover run lengths, positions and random mixtures. BSQ
 * and CRUNCH work in place and report a new length, so the string itself keeps its old size.
 */
#include <random>

#include "support/machine_fixture.hpp"
#include "support/temporaries.hpp"

namespace keel {
namespace {

using A = Argument;

class Packing : public testing::MachineTest {
protected:
    // The packed bytes.
    std::string bsq(std::string_view data) {
        // The result is read from string memory before t leaves scope.
        testing::Temporaries t(ds());
        StringRef s = t.string(data);
        IntegerRef n = t.integer(-7);
        host->call("BSQ", {A::string(s), A::integer(n)});
        // The count is taken as unsigned 16 bits, so a length above 32767 would not turn negative
        // here. If -7 is left unwritten it becomes 65529, and substr then gives the whole text of
        // any shorter string.
        return text(s).substr(0, static_cast<std::size_t>(static_cast<std::uint16_t>(get(n))));
    }
    int busqlen(std::string_view packed) {
        testing::Temporaries t(ds());
        IntegerRef n = t.integer(-7);
        host->call("BUSQLEN", {A::string(t.string(packed)), A::integer(n)});
        return get(n);
    }
    std::string busq(std::string_view packed, std::size_t size) {
        testing::Temporaries t(ds());
        // BUSQ gets no length argument: the size of the output string is its limit, and the dots
        // show which positions it left unwritten.
        StringRef out = t.string(std::string(size, '.'));
        host->call("BUSQ", {A::string(t.string(packed)), A::string(out)});
        return text(out);
    }
    std::pair<std::string, int> crunch(std::string_view data, std::string_view c) {
        StringRef s = str(data);
        IntegerRef n = integer(-7);
        host->call("CRUNCH", {A::string(s), A::string(str(c)), A::integer(n)});
        return {text(s), get(n)};
    }
};

// A set high bit means the character is followed by one space: C1h is "A " and A0h is two spaces.
// Byte 80h starts a longer run, whose next byte holds the count as 80h plus the length minus 3. So
// 80h 81h is four spaces, and 80h FFh is 127 + 3 = 130, the longest run one code can hold.
TEST_F(Packing, PackedBytesAreExact) {
    using namespace std::string_literals;
    struct Row {
        std::string text, packed;
    } rows[] = {
        {"A B  C   D    E", "\xC1\x42\xA0\x43\x80\x80\x44\x80\x81\x45"s},
        {" x", " x"},
        {"  x", "\xA0x"},
        {"end ", "en\xE4"},
        {"x" + std::string(130, ' ') + "y", "x\x80\xFFy"s},
        {"   ", "\x80\x80"s},
        {"", ""},
        {" ", " "},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(bsq(r.text), r.packed) << r.text.size();
        EXPECT_EQ(busqlen(r.packed), static_cast<int>(r.text.size())) << r.text.size();
        EXPECT_EQ(busq(r.packed, r.text.size()), r.text);
    }
}

TEST_F(Packing, PackedTailIsLeftFromTheText) {
    StringRef s = str("a   b");
    IntegerRef n = integer();
    host->call("BSQ", {A::string(s), A::integer(n)});
    EXPECT_EQ(get(n), 4);
    // Five characters pack into four, so the fifth byte is still the old b. The literal is split
    // because a hex escape would otherwise take the b characters as further digits.
    EXPECT_EQ(text(s), "a\x80\x80" "bb");
}

// A run code without its count byte makes the length -1.
TEST_F(Packing, CutRunCode) {
    EXPECT_EQ(busqlen("ab\x80"), -1);
    EXPECT_EQ(busqlen("\x80"), -1);
    // Unpacking stops at the cut code.
    EXPECT_EQ(busq("ab\x80", 4), "ab..");
}

TEST_F(Packing, UnpackingNeverWritesPastTheString) {
    StringRef out = str("....");
    StringRef next = str("next");
    // 80h 85h stands for 5 + 3 = 8 spaces, but only three fit after the a. The z is never reached.
    host->call("BUSQ", {A::string(str("a\x80\x85z")), A::string(out)});
    EXPECT_EQ(text(out), "a   ");
    EXPECT_EQ(text(next), "next");
}

TEST_F(Packing, LongRunsAreSplitIntoCodesThatUnpackToTheirLength) {
    // These lengths lie just above one and two full codes of 130, where a remainder of one, two or
    // three spaces needs a different encoding.
    for (std::size_t run : {131u, 132u, 133u, 260u, 261u, 262u, 1000u}) {
        const std::string data = "a" + std::string(run, ' ') + "b";
        const std::string packed = bsq(data);
        EXPECT_LE(packed.size(), data.size());
        EXPECT_EQ(busqlen(packed), static_cast<int>(data.size())) << run;
        EXPECT_EQ(busq(packed, data.size()), data) << run;
    }
}

TEST_F(Packing, RoundTripForEveryRunLengthAndPlace) {
    for (std::size_t run = 1; run <= 130; ++run) {
        const std::string spaces(run, ' ');
        for (const std::string& data : {spaces, spaces + "ab", "ab" + spaces, "a" + spaces + "b", "a" + spaces + "b c"}) {
            const std::string packed = bsq(data);
            ASSERT_LE(packed.size(), data.size()) << run;
            ASSERT_EQ(busqlen(packed), static_cast<int>(data.size())) << run << " " << data.size();
            ASSERT_EQ(busq(packed, data.size()), data) << run << " " << data.size();
        }
    }
}

TEST_F(Packing, RoundTripOnRandomTexts) {
    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round) {
        std::string data;
        const std::size_t pieces = rng() % 20;
        for (std::size_t p = 0; p < pieces; ++p) {
            // Literal characters stay below 80h because the format uses the high bit itself. They
            // may be spaces, and neighbouring pieces can join into runs longer than 130.
            if (rng() % 2)
                data += std::string(rng() % 131, ' ');  // runs of 0 to 130 spaces
            else
                for (std::size_t k = rng() % 5; k > 0; --k) data += static_cast<char>(rng() % 0x80);
        }
        const std::string packed = bsq(data);
        ASSERT_LE(packed.size(), data.size());
        ASSERT_EQ(busqlen(packed), static_cast<int>(data.size()));
        ASSERT_EQ(busq(packed, data.size()), data);
    }
}

TEST_F(Packing, CrunchCollapsesRunsOfTheChosenCharacter) {
    // Only the reported length is compared, since the text returned keeps its full size.
    auto [t, n] = crunch("aa  bb   c ", " ");
    EXPECT_EQ(n, 8);
    EXPECT_EQ(t.substr(0, 8), "aa bb c ");
    EXPECT_EQ(crunch("aaab", " ").second, 4);
    EXPECT_EQ(crunch("aaab", "a").first.substr(0, 2), "ab");
    EXPECT_EQ(crunch("aaab", "a").second, 2);
    EXPECT_EQ(crunch("  x", "").second, 3);
    EXPECT_EQ(crunch(" ", " ").second, 1);
    EXPECT_EQ(crunch("", " ").second, 0);
    // With two characters given, the run of x still collapses to one.
    EXPECT_EQ(crunch("xxxx", "xy").second, 1);
}

}  // namespace
}  // namespace keel
