#include "support/dos_stand_in.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class Keys : public testing::HostTest {
protected:
    testing::DosStandIn& dos = testing::install_dos_stand_in(m);

    std::string get_valid_key(std::string_view allowed, std::initializer_list<std::uint8_t> keys,
                              std::string_view key = ".") {
        dos.keys.assign(keys.begin(), keys.end());
        StringRef k = str(key);
        host.call("GETVALIDKEY", {A::string(str(allowed)), A::string(k)});
        return text(k);
    }
};

TEST_F(Keys, WaitsForAnAllowedKey) {
    // F1 (0, 3Bh), x and q are ignored; y is made a capital.
    EXPECT_EQ(get_valid_key("YN", {0, 0x3B, 'x', 'q', 'y', 'N'}), "Y");
    EXPECT_EQ(dos.keys.size(), 1u);
    for (std::uint16_t ax : dos.functions) EXPECT_EQ(ax >> 8, 0x07);
}

TEST_F(Keys, ExtendedKeysNeverMatchEvenTheirSecondByte) {
    // The second byte of Alt+Q (0, 10h) and of a key whose second byte is
    // 'Y' are discarded.
    EXPECT_EQ(get_valid_key("Y\x10", {0, 'Y', 0, 0x10, 'n', 'y'}), "Y");
}

TEST_F(Keys, EmptyAllowedAcceptsAnyAndEmptyKeyStoresNothing) {
    EXPECT_EQ(get_valid_key("", {'7'}), "7");
    EXPECT_EQ(get_valid_key("", {'q'}), "Q");
    EXPECT_EQ(get_valid_key("AB", {'b'}, ""), "");
    EXPECT_TRUE(dos.keys.empty());
    // Only the first byte of the key string is written.
    EXPECT_EQ(get_valid_key("", {'k'}, "abc"), "Kbc");
}

TEST_F(Keys, SmallLettersInTheAllowedSetCannotMatch) {
    dos.keys.assign({'y', 'Y'});
    StringRef k = str(".");
    EXPECT_THROW(host.call("GETVALIDKEY", {A::string(str("y")), A::string(k)}), testing::NoMoreKeys);
    EXPECT_EQ(text(k), ".");
}

}  // namespace
}  // namespace keel
