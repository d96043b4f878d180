/*
 * Checks CIPHER and CIPHERP, which XOR a string in place with a key that repeats along it, so that
 * a second call with the same key restores the text.
 */
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class Ciphers : public testing::MachineTest {
protected:
    std::string run(std::string_view routine, StringRef s, std::string_view key) {
        host->call(routine, {A::string(s), A::string(str(key))});
        return text(s);
    }
};

// CIPHERP flips bit 7 as well: 'a' (61h) with a space (20h) gives 41h from CIPHER and C1h from
// CIPHERP. An empty key leaves the text alone in both, bit 7 included.
TEST_F(Ciphers, XorWithTheRepeatedKey) {
    struct Case {
        const char* routine;
        std::string text, key, expected;
    } cases[] = {
        {"CIPHER", "abc", " ", "ABC"},
        {"CIPHER", "abcd", "\x01\x02", "\x60\x60\x62\x66"},
        {"CIPHERP", "abc", " ", "\xC1\xC2\xC3"},
        {"CIPHERP", "abcd", "\x01\x02", "\xE0\xE0\xE2\xE6"},
        {"CIPHER", "abc", "", "abc"},
        {"CIPHERP", "abc", "", "abc"},
        {"CIPHER", "", "key", ""},
        {"CIPHERP", "", "key", ""},
        // A key longer than the text uses its first bytes only.
        {"CIPHER", "ab", "\x01\x02\x03\x04", "\x60\x60"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.routine, str(c.text), c.key), c.expected) << c.routine << " " << c.text;
}

TEST_F(Ciphers, EachIsItsOwnInverse) {
    for (const char* routine : {"CIPHER", "CIPHERP"}) {
        StringRef s = str("Attack at dawn, 12:00!");
        run(routine, s, "k3y");
        EXPECT_NE(text(s), "Attack at dawn, 12:00!");
        EXPECT_EQ(run(routine, s, "k3y"), "Attack at dawn, 12:00!") << routine;
    }
}

TEST_F(Ciphers, TextAsItsOwnKeyBecomesZeros) {
    // Passing one string as text and key makes the routine read its key from the bytes it is
    // changing.
    StringRef s = str("same");
    host->call("CIPHER", {A::string(s), A::string(s)});
    EXPECT_EQ(text(s), std::string(4, '\0'));
}

}  // namespace
}  // namespace keel
