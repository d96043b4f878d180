#include "support/dos_spy.hpp"
#include "support/machine_fixture.hpp"
#include "support/typist.hpp"

namespace keel {
namespace {

using A = Argument;
using testing::Keystroke;
using testing::NoMoreKeys;
using testing::typed;

// Keys with no character: DOS function 07h gives 00h, then the scan code.
const Keystroke kF1 = {0x3B, 0xBB};                   // 00h 3Bh
const Keystroke kAltQ = {0x38, 0x10, 0x90, 0xB8};     // 00h 10h
const Keystroke kShiftF6 = {0x2A, 0x40, 0xC0, 0xAA};  // 00h 59h, 'Y'

class Keys : public testing::MachineTest {
protected:
    testing::Typist typist;
    testing::DosSpy dos;

    void powered_on() override {
        dos.install(*m);
        m->set_input_source(&typist);
    }

    std::string get_valid_key(std::string_view allowed, std::initializer_list<Keystroke> keys,
                              std::string_view key = ".") {
        typist.keys.assign(keys.begin(), keys.end());
        StringRef k = str(key);
        host->call("GETVALIDKEY", {A::string(str(allowed)), A::string(k)});
        return text(k);
    }
};

TEST_F(Keys, WaitsForAnAllowedKey) {
    // F1 (0, 3Bh), x and q are ignored; y is made a capital.
    EXPECT_EQ(get_valid_key("YN", {kF1, typed('x'), typed('q'), typed('y'), typed('N')}), "Y");
    EXPECT_EQ(typist.keys.size(), 1u);
    // F1 is two bytes of function 07h; no other function is called.
    EXPECT_EQ(dos.functions(), std::vector<std::uint8_t>(5, 0x07));
}

TEST_F(Keys, ExtendedKeysNeverMatchEvenTheirSecondByte) {
    // The second byte of Alt+Q (0, 10h) and of a key whose second byte is
    // 'Y' are discarded.
    EXPECT_EQ(get_valid_key("Y\x10", {kShiftF6, kAltQ, typed('n'), typed('y')}), "Y");
    EXPECT_TRUE(typist.keys.empty());
}

TEST_F(Keys, EmptyAllowedAcceptsAnyAndEmptyKeyStoresNothing) {
    EXPECT_EQ(get_valid_key("", {typed('7')}), "7");
    EXPECT_EQ(get_valid_key("", {typed('q')}), "Q");
    EXPECT_EQ(get_valid_key("AB", {typed('b')}, ""), "");
    EXPECT_TRUE(typist.keys.empty());
    // Only the first byte of the key string is written.
    EXPECT_EQ(get_valid_key("", {typed('k')}, "abc"), "Kbc");
}

TEST_F(Keys, SmallLettersInTheAllowedSetCannotMatch) {
    typist.keys.assign({typed('y'), typed('Y')});
    StringRef k = str(".");
    EXPECT_THROW(host->call("GETVALIDKEY", {A::string(str("y")), A::string(k)}), NoMoreKeys);
    EXPECT_TRUE(typist.keys.empty());
    EXPECT_EQ(text(k), ".");
}

// int 16h pointed at DOS's idle handler, which returns at once: every read
// gives the key word 0000h, an extended key with no second byte. The
// routine waits as on an empty keyboard instead of spinning, so a run with
// no keys to come ends.
TEST_F(Keys, NullKeysForEverWaitLikeAnEmptyKeyboard) {
    m->set_vector(0x16, m->vector(0x28));
    StringRef k = str(".");
    EXPECT_THROW(host->call("GETVALIDKEY", {A::string(str("Y")), A::string(k)}), NoMoreKeys);
    EXPECT_EQ(text(k), ".");
}

}  // namespace
}  // namespace keel
