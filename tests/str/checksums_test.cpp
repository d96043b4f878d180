/*
 * Checks the byte checksum and the two 16-bit CRC routines, CRC and CRC1. The helpers pass a text
 * and result variables to the routine and hand back one number, which is compared with known
 * values and, for the CRCs, with a bit-by-bit division on random texts. The two CRCs differ by 16
 * zero bits: CRC1 of a text equals CRC of the same text with two zero bytes appended.
 */
#include <random>

#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class Checksums : public testing::MachineTest {
protected:
    // Calls a routine of the form (text, high, low) and gives high*256+low.
    int crc(std::string_view routine, std::string_view data) {
        // -1 is outside 0-255, so a half that the routine fails to store is caught by the range
        // checks below.
        IntegerRef high = integer(-1), low = integer(-1);
        host->call(routine, {A::string(str(data)), A::integer(high), A::integer(low)});
        EXPECT_GE(get(high), 0);
        EXPECT_LE(get(high), 255);
        EXPECT_GE(get(low), 0);
        EXPECT_LE(get(low), 255);
        return get(high) * 256 + get(low);
    }
    int checksum(std::string_view data) {
        IntegerRef sum = integer(-1);
        host->call("CHECKSUM", {A::string(str(data)), A::integer(sum)});
        return get(sum);
    }
};

// \"abc\" is 97 + 98 + 99 = 294, and 294 - 256 = 38.
TEST_F(Checksums, ChecksumIsTheByteSumModulo256) {
    struct Case {
        std::string data;
        int sum;
    } cases[] = {{"abc", 38}, {"\xFF\xFF", 254}, {"", 0}, {std::string(256, '\x01'), 0}, {"A", 65}};
    for (const Case& c : cases) EXPECT_EQ(checksum(c.data), c.sum) << c.data;
}

TEST_F(Checksums, CrcIsTheBareRemainder) {
    EXPECT_EQ(crc("CRC", "abc"), 0x1EE4);
    EXPECT_EQ(crc("CRC", "123456789"), 0xBEEF);
    EXPECT_EQ(crc("CRC", ""), 0);
    // With two zero bytes appended, the bare remainder is the XMODEM CRC.
    EXPECT_EQ(crc("CRC", std::string("123456789\0\0", 11)), 0x31C3);
}

TEST_F(Checksums, Crc1IsXmodem) {
    EXPECT_EQ(crc("CRC1", "abc"), 0x9DD6);
    EXPECT_EQ(crc("CRC1", "123456789"), 0x31C3);
    EXPECT_EQ(crc("CRC1", ""), 0);
}

// The bit-wise division, written as plainly as it is defined.
std::uint16_t reference_remainder(std::string_view data) {
    // Message bits enter at the bottom of r. The top bit is saved before the shift drops it, and
    // if it was set, 1021h is subtracted by XOR. \"A\" alone gives 41h, as its eight bits never
    // reach the top.
    std::uint16_t r = 0;
    for (unsigned char c : data)
        for (int bit = 7; bit >= 0; --bit) {
            bool carry = r & 0x8000;
            r = static_cast<std::uint16_t>((r << 1) | ((c >> bit) & 1));
            if (carry) r ^= 0x1021;
        }
    return r;
}

TEST_F(Checksums, BothCrcsAgreeWithTheDivisionOnRandomTexts) {
    std::mt19937 rng(1234);
    for (int n = 0; n < 50; ++n) {
        std::string data(rng() % 300, '\0');
        for (char& c : data) c = static_cast<char>(rng());
        EXPECT_EQ(crc("CRC", data), reference_remainder(data));
        EXPECT_EQ(crc("CRC1", data), reference_remainder(data + std::string(2, '\0')));
    }
}

// The descriptor is compared as well, so the text must keep its length and its place in memory.
TEST_F(Checksums, TextIsNotChanged) {
    StringRef s = str("123456789");
    StringDescriptor before = s.descriptor(*m);
    IntegerRef h = integer(), l = integer();
    host->call("CRC1", {A::string(s), A::integer(h), A::integer(l)});
    EXPECT_EQ(text(s), "123456789");
    EXPECT_EQ(s.descriptor(*m).length, before.length);
    EXPECT_EQ(s.descriptor(*m).text, before.text);
}

}  // namespace
}  // namespace keel
