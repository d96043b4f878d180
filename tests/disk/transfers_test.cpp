// BREAD to DFWRITE: bytes between handles and the caller's memory, short
// transfers, empty requests, and a disk that fills up.

#include <random>

#include "support/disk_fixture.hpp"

namespace keel::testing {
namespace {

// The tests call the disk routines inside the emulated machine and check what each leaves behind:
// the status, the count in the done variable, and the bytes in the file or in memory. Handles
// carry a file position from one call to the next, so most checks depend on the calls before them,
// as when a read that ends at the end of the file decides where the next write lands. Written
// files are compared only after their handle is closed. Output variables often start with odd
// values such as 77 or 0x1234, so that a value left untouched can be told from one written.
class TransfersTest : public DiskTest {
public:
    // Gives the offset of a new integer, not its value, for routines that take an address as an
    // argument. The offset is an unsigned word while integer() takes a signed one, so callers cast
    // it; the 16 bits stay the same even where the number turns negative.
    std::uint16_t variable(std::uint16_t value) {
        IntegerRef v = integer(static_cast<std::int16_t>(value));
        return v.offset;
    }
};

TEST_F(TransfersTest, ByteReadsGiveZeroToTwoFiftyFiveAndMinusOneAtTheEnd) {
    c.write("B.DAT", std::string("\xFF\x41", 2));
    const std::int16_t h = open("B.DAT", 0);
    IntegerRef value = integer(0x1234);
    const std::pair<std::int16_t, std::int16_t> expected[] = {{255, 0}, {0x41, 0}, {0, -1}};
    for (auto [v, st] : expected) {
        // The high byte is set again before each read, so the routine has to clear it: reading FF
        // must give 255 (0x00FF), not 0x12FF. At the end of the file the value becomes 0.
        value.set(*m, 0x1234);
        EXPECT_EQ(status_call("BREAD", {I(integer(h)), I(value)}), st);
        EXPECT_EQ(get(value), v);
    }
    fclose(h);
}

TEST_F(TransfersTest, IntegerAndByteWritesTakeTheBytesAtTheAddress) {
    const std::int16_t h = create("I.DAT");
    // 258 is 0x0102, kept low byte first: 02 at word and 01 at word + 1. IWRITE therefore puts 02
    // 01 in the file and BWRITE, given word + 1, adds 01.
    const std::uint16_t word = variable(258);
    EXPECT_EQ(status_call("IWRITE", {I(integer(h)), I(integer(static_cast<std::int16_t>(word)))}), 0);
    EXPECT_EQ(status_call("BWRITE", {I(integer(h)), I(integer(static_cast<std::int16_t>(word + 1)))}), 0);
    fclose(h);
    EXPECT_EQ(c.read("I.DAT"), std::string("\x02\x01\x01", 3));

    const std::int16_t r = open("I.DAT", 0);
    const std::uint16_t into = variable(0x7777);
    EXPECT_EQ(status_call("IREAD", {I(integer(r)), I(integer(static_cast<std::int16_t>(into)))}), 0);
    EXPECT_EQ(m->memory().read16(layout::kHostDataSegment, into), 258);
    // One byte left: a short read.
    EXPECT_EQ(status_call("IREAD", {I(integer(r)), I(integer(static_cast<std::int16_t>(into)))}), -1);
    // Only the low byte was replaced, by the file's last 01; the high byte is still the 01 of the
    // 258 read before, which makes 0x0101.
    EXPECT_EQ(m->memory().read16(layout::kHostDataSegment, into), 0x0101);
    // Writing to a handle opened for reading, and to one that is not open.
    EXPECT_EQ(status_call("BWRITE", {I(integer(r)), I(integer(static_cast<std::int16_t>(into)))}), 5);
    EXPECT_EQ(status_call("IWRITE", {I(integer(19)), I(integer(static_cast<std::int16_t>(into)))}), 6);
    EXPECT_EQ(status_call("BREAD", {I(integer(19)), I(integer())}), 6);
    fclose(r);
}

TEST_F(TransfersTest, StringReadsAndWrites) {
    c.write("S.DAT", "0123456789abcdef");
    const std::int16_t h = open("S.DAT");
    // Records of length 1 count from 1, so record 13 starts at byte 12 of 16.
    call("FSETREC", {I(integer(h)), I(integer(1)), I(integer(13))});  // 4 bytes before the end
    StringRef buf = str("XXXXXXXXXX");
    IntegerRef done = integer(-5);
    // Ten bytes are asked for and four are left, so the tail of the buffer must keep its X
    // characters.
    EXPECT_EQ(status_call("SFREAD", {I(integer(h)), S(buf), I(done)}), -1);
    EXPECT_EQ(get(done), 4);
    EXPECT_EQ(text(buf), "cdefXXXXXX");
    // An empty buffer: done 0 and status 0 for a read, nothing touched for a write.
    done.set(*m, 77);
    EXPECT_EQ(status_call("SFREAD", {I(integer(h)), S(str("")), I(done)}), 0);
    EXPECT_EQ(get(done), 0);
    done.set(*m, 77);
    IntegerRef st = integer(88);
    // This goes through call with its own status variable, because the point is that 88 stays in
    // it.
    call("SFWRITE", {I(integer(h)), S(str("")), I(done), I(st)});
    EXPECT_EQ(get(done), 77);
    EXPECT_EQ(get(st), 88);

    // The short read left the position at byte 16, so the two letters extend the file.
    EXPECT_EQ(status_call("SFWRITE", {I(integer(h)), S(str("GH")), I(done)}), 0);
    EXPECT_EQ(get(done), 2);
    fclose(h);
    EXPECT_EQ(c.read("S.DAT"), "0123456789abcdefGH");
    done.set(*m, 77);
    // With the handle closed, done must still be overwritten, from 77 to 0.
    EXPECT_EQ(status_call("SFREAD", {I(integer(h)), S(buf), I(done)}), 6);
    EXPECT_EQ(get(done), 0);
}

TEST_F(TransfersTest, FarBlocksOfUpTo65535Bytes) {
    std::mt19937 rng(1994);
    std::string data(65535, '\0');
    for (char& ch : data) ch = static_cast<char>(rng());
    c.write("BIG.DAT", data + "tail");
    const std::int16_t h = open("BIG.DAT");
    IntegerRef done = integer();
    // The count is an unsigned word: -1 is 0xFFFF, or 65535 bytes, and done needs the cast back to
    // be compared.
    EXPECT_EQ(status_call("DFREAD", {I(integer(h)), I(integer(kFar)), I(integer(0)), I(integer(-1)), I(done)}), 0);
    EXPECT_EQ(static_cast<std::uint16_t>(get(done)), 65535);
    EXPECT_EQ(far_bytes(kFar, 0, 65535), data);
    // The last 4 bytes: a short read.
    EXPECT_EQ(status_call("DFREAD", {I(integer(h)), I(integer(kFar)), I(integer(0)), I(integer(100)), I(done)}), -1);
    EXPECT_EQ(get(done), 4);

    // The spy goes in after the two reads, so whatever it records comes from the zero-count calls
    // below.
    spy.install(*m);
    done.set(*m, 77);
    for (const char* name : {"DFREAD", "DFWRITE"}) {
        EXPECT_EQ(status_call(name, {I(integer(h)), I(integer(kFar)), I(integer(0)), I(integer(0)), I(done)}), 0);
        EXPECT_EQ(get(done), 0);
    }
    EXPECT_TRUE(spy.in.empty());  // count 0 makes no DOS call
    fclose(h);

    const std::int16_t w = create("COPY.DAT");
    EXPECT_EQ(status_call("DFWRITE", {I(integer(w)), I(integer(kFar)), I(integer(0)), I(integer(static_cast<std::int16_t>(40000))), I(done)}), 0);
    EXPECT_EQ(static_cast<std::uint16_t>(get(done)), 40000);
    fclose(w);
    EXPECT_EQ(c.read("COPY.DAT"), "tail" + data.substr(4, 40000 - 4));  // the short read replaced 4 bytes
}

TEST_F(TransfersTest, AFullDiskGivesMinusOneForStringsAndEightForFarBlocks) {
    reboot(disk_config("5.00", "capacity=1000"));
    // Of the 1000 bytes 600 stay free: the first write takes 500, the second fits 100 of its 150,
    // and the third finds no room.
    d.write("USED.DAT", std::string(400, 'u'));
    const std::int16_t f = create("D:\\FULL.DAT");
    IntegerRef done = integer();
    EXPECT_EQ(status_call("SFWRITE", {I(integer(f)), S(str(std::string(500, 's'))), I(done)}), 0);
    EXPECT_EQ(get(done), 500);
    EXPECT_EQ(status_call("SFWRITE", {I(integer(f)), S(str(std::string(150, 't'))), I(done)}), -1);
    EXPECT_EQ(get(done), 100);
    EXPECT_EQ(status_call("DFWRITE", {I(integer(f)), I(integer(kFar)), I(integer(0)), I(integer(10)), I(done)}), 8);
    EXPECT_EQ(get(done), 0);
    fclose(f);
    EXPECT_EQ(d.read("FULL.DAT"), std::string(500, 's') + std::string(100, 't'));
}

TEST_F(TransfersTest, FarBlockWriteThatFitsInPart) {
    reboot(disk_config("5.00", "capacity=300"));
    const std::int16_t f = create("D:\\FULL.DAT");
    IntegerRef done = integer();
    m->memory().fill(kFar, 0, 1000, 'f');
    // Status 8 does not mean that nothing was written: 300 of the 1000 bytes go to the file and
    // done says so.
    EXPECT_EQ(status_call("DFWRITE", {I(integer(f)), I(integer(kFar)), I(integer(0)), I(integer(1000)), I(done)}), 8);
    EXPECT_EQ(get(done), 300);
    fclose(f);
    EXPECT_EQ(d.read("FULL.DAT"), std::string(300, 'f'));
}

}  // namespace
}  // namespace keel::testing
