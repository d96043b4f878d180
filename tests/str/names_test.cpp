#include <algorithm>

#include "frame/library_data.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class Names : public testing::MachineTest {
  protected:
    std::string soundex(std::string_view name) {
        StringRef code = str(std::string(20, '.'));
        // A length that is never written stays -1 and becomes a huge count in substr, so all 20
        // dots come back and the comparison fails.
        IntegerRef length = integer(-1);
        host->call("SOUNDEX", {A::string(str(name)), A::string(code), A::integer(length)});
        return text(code).substr(0, static_cast<std::size_t>(get(length)));
    }
    int bickel(std::string_view a, std::string_view b) {
        IntegerRef score = integer(-1);
        host->call("BICKEL", {A::string(str(a)), A::string(str(b)), A::integer(score)});
        return get(score);
    }
};

TEST_F(Names, SoundexCodesEveryLetter) {
    struct Case {
        const char* name;
        const char* code;
    } cases[] = {
        {"Robert", "6163"},
        {"Rupert", "6163"},
        {"Ashcraft", "22613"},
        {"Pfister", "1236"},
        {"Gauss", "22"},
        {"Smith-Smith", "253253"},
        {"", ""},
        {"1234", ""},
        {"aeiou", ""},
        // A digit equal to the code joins the letters around it; another
        // character separates them.
        {"B1B", "1"},
        {"B2B", "11"},
    };
    for (const Case& c : cases) EXPECT_EQ(soundex(c.name), c.code) << c.name;
}

TEST_F(Names, SoundexWritesOnlyItsDigits) {
    StringRef code = str("xxxxxxxx");
    IntegerRef length = integer();
    host->call("SOUNDEX", {A::string(str("Robert")), A::string(code), A::integer(length)});
    EXPECT_EQ(text(code), "6163xxxx");
    EXPECT_EQ(get(length), 4);
}

TEST_F(Names, SoundexKeepsToAShortCodeString) {
    // The digits that do not fit are counted, not written: the string after
    // the code string, and whatever an empty string's offset names, stay.
    Memory& mem = m->memory();
    const std::uint16_t seg = ds().segment();
    std::uint8_t start[8];
    mem.read_block(seg, 0, start);
    for (const char* sized : {"", "ab"}) {
        StringRef code = str(sized);
        StringRef next = str("neighbour");
        IntegerRef length = integer();
        host->call("SOUNDEX", {A::string(str("Washington")), A::string(code), A::integer(length)});
        EXPECT_EQ(get(length), 5) << '"' << sized << '"';
        EXPECT_EQ(text(code), std::string("25235").substr(0, std::string_view(sized).size()));
        EXPECT_EQ(text(next), "neighbour");
        std::uint8_t now[8];
        mem.read_block(seg, 0, now);
        EXPECT_TRUE(std::equal(std::begin(start), std::end(start), std::begin(now)));
    }
}

TEST_F(Names, BickelWeighsSharedLetters) {
    struct Case {
        const char* a;
        const char* b;
        int score;
    } cases[] = {
        {"SMITH", "smyth", 15}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", 130},
        {"aaa", "a1!", 3},      {"", "SMITH", 0},
        {"SMITH", "", 0},       {"xyz", "abc", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(bickel(c.a, c.b), c.score) << c.a << " " << c.b;
}

TEST_F(Names, BickelKeepsItsFlagsInFilename) {
    Memory& mem = m->memory();
    mem.fill(ds().segment(), kFilenameOffset, kFilenameSize, 'Z');
    bickel("AB", "BC");
    std::uint8_t flags[27];
    mem.read_block(ds().segment(), kFilenameOffset, flags);
    EXPECT_EQ(flags[0], 1);     // A: first name only
    EXPECT_EQ(flags[1], 3);     // B: both
    EXPECT_EQ(flags[2], 2);     // C: second only
    EXPECT_EQ(flags[3], 0);     // cleared at the start of the call
    EXPECT_EQ(flags[26], 'Z');  // the rest of FILENAME is left alone
}

}  // namespace
}  // namespace keel
