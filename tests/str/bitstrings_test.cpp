/*
 * Checks the routines that treat a string as a row of bits: combining it with a second string or a
 * single byte, and shifting the whole of it left or right. The routines change the string in
 * place, so a test makes one in the machine, calls the routine and reads the same string back.
 * Fixed rows pin down the edge cases, and random strings are then compared with a slow shift
 * written out in C++.
 */
#include <random>
#include <vector>

#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class BitStrings : public testing::MachineTest {
protected:
    // Makes a new string from data for the call, so a left and a right shift of the same row both
    // start from the unshifted bytes.
    std::string shift(std::string_view routine, std::string_view data, std::int16_t count) {
        StringRef s = str(data);
        host->call(routine, {A::string(s), A::integer(integer(count))});
        return text(s);
    }
};

// 5Fh clears bit 5, which turns 'a' (61h) into 'A' (41h). Strings of different lengths leave the
// target as it was, as the two-byte mask against \"abc\" shows.
TEST_F(BitStrings, CombineWithAStringOfTheSameLength) {
    struct Row {
        const char* routine;
        std::string target, source, out;
    } rows[] = {
        {"ANDST", "abc", "\x5F\x5F\x5F", "ABC"}, {"ANDST", "abc", "\x5F\x5F", "abc"},
        {"ORST", "ABC", "   ", "abc"},           {"XORST", "abc", "   ", "ABC"},
        {"XORST", "", "", ""},                   {"ORST", "a", "", "a"},
    };
    for (const Row& r : rows) {
        StringRef t = str(r.target);
        host->call(r.routine, {A::string(t), A::string(str(r.source))});
        EXPECT_EQ(text(t), r.out) << r.routine << " " << r.target;
    }
    // Target and source are one string here, and a byte XORed with itself is zero.
    StringRef same = str("xyz");
    host->call("XORST", {A::string(same), A::string(same)});
    EXPECT_EQ(text(same), std::string(3, '\0'));
}

// The low byte of the value counts: 15Fh acts as 5Fh, and 100h acts as 0, which XOR leaves without
// effect.
TEST_F(BitStrings, CombineWithOneByte) {
    struct Row {
        const char* routine;
        std::int16_t value;
        const char* out;
    } rows[] = {{"MULTIAND", 0x5F, "ABC"}, {"MULTIAND", 0x15F, "ABC"}, {"MULTIOR", 0x20, "abc"},
                {"MULTIXOR", 0x20, "ABC"}, {"MULTIXOR", 0x100, "abc"}};
    for (const Row& r : rows) {
        StringRef t = str("abc");
        host->call(r.routine, {A::string(t), A::integer(integer(r.value))});
        EXPECT_EQ(text(t), r.out) << r.routine << " " << r.value;
    }
}

// Bits cross from byte to byte: 81 42 C3 shifted left by one gives 02 85 86, the 85h being 84h
// plus the top bit of C3h. A count of 9 moves one byte and one bit. A count of -1 clears the
// string, as 24 does for three bytes. Expected values that contain zeros carry an explicit length,
// or they would end at the first zero.
TEST_F(BitStrings, ShiftCases) {
    struct Row {
        std::string in;
        std::int16_t count;
        std::string left, right;
    } rows[] = {
        {"\x81\x42\xC3", 1, "\x02\x85\x86", "\x40\xA1\x61"},
        {"\x81\x42", 1, "\x02\x84", "\x40\xA1"},
        {std::string("\x81\x42\xC3", 3), 9, std::string("\x85\x86\x00", 3), std::string("\x00\x40\xA1", 3)},
        {"\x81\x42\xC3", 24, std::string(3, '\0'), std::string(3, '\0')},
        {"\x81\x42\xC3", 0, "\x81\x42\xC3", "\x81\x42\xC3"},
        {"\x81\x42\xC3", -1, std::string(3, '\0'), std::string(3, '\0')},
        {"\x81\x42\xC3", 16, std::string("\xC3\x00\x00", 3), std::string("\x00\x00\x81", 3)},
        {"", 3, "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(shift("SHLST", r.in, r.count), r.left) << r.count;
        EXPECT_EQ(shift("SHRST", r.in, r.count), r.right) << r.count;
    }
}

TEST_F(BitStrings, ShiftsReadAndWriteNothingOutsideTheString) {
    // Neighbours full of set bits on both sides.
    for (const char* routine : {"SHLST", "SHRST"}) {
        // A bit drawn in from a neighbour would show: the left shift would end in 85h instead of
        // 84h, and the right shift would begin with C0h instead of 40h.
        StringRef before = str("\xFF\xFF");
        StringRef s = str("\x81\x42");
        StringRef after = str("\xFF\xFF");
        host->call(routine, {A::string(s), A::integer(integer(1))});
        EXPECT_EQ(text(s), std::string(routine) == "SHLST" ? "\x02\x84" : "\x40\xA1");
        EXPECT_EQ(text(before), "\xFF\xFF");
        EXPECT_EQ(text(after), "\xFF\xFF");
    }
}

// The bit string as a big number, most significant bit first, shifted by
// whole bits one at a time.
std::vector<std::uint8_t> big_shift(std::vector<std::uint8_t> b, unsigned count, bool left) {
    for (unsigned k = 0; k < count; ++k) {
        if (left) {
            // Goes upward so that b[i + 1] still has its old top bit when b[i] takes it.
            for (std::size_t i = 0; i < b.size(); ++i)
                b[i] = static_cast<std::uint8_t>((b[i] << 1) | (i + 1 < b.size() ? b[i + 1] >> 7 : 0));
        } else {
            // Goes downward for the same reason, and tests i before decrementing it, so the
            // unsigned index stops after 0.
            for (std::size_t i = b.size(); i-- > 0;)
                b[i] = static_cast<std::uint8_t>((b[i] >> 1) | (i > 0 ? (b[i - 1] & 1) << 7 : 0));
        }
    }
    return b;
}

TEST_F(BitStrings, ShiftsAgreeWithABigIntegerShift) {
    // The fixed seed gives the same strings and counts on every run.
    std::mt19937 rng(2024);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes(1 + rng() % 12);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        // Reaches up to 9 past the number of bits, so strings shifted out entirely are covered
        // too.
        const unsigned count = rng() % (bytes.size() * 8 + 10);
        const std::string data(bytes.begin(), bytes.end());
        for (bool left : {true, false}) {
            std::vector<std::uint8_t> expected = big_shift(bytes, count, left);
            EXPECT_EQ(shift(left ? "SHLST" : "SHRST", data, static_cast<std::int16_t>(count)),
                      std::string(expected.begin(), expected.end()))
                << (left ? "left " : "right ") << count;
        }
    }
}

}  // namespace
}  // namespace keel
