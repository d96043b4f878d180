// COPYFILE, GLOAD and the name copy on real files.

#include <fcntl.h>
#include <sys/stat.h>

#include <random>

#include "support/disk_fixture.hpp"

namespace keel::testing {
namespace {

namespace fs = std::filesystem;

// The helpers work on the host's files directly, so what a routine did through DOS is judged by
// something other than DOS.
class WholeFilesTest : public DiskTest {
public:
    // The seed fixes the sequence, so a failure repeats with the same bytes. Any byte value can
    // occur, which would expose a copy that treats some of them as an end of text.
    std::string random_bytes(std::size_t n, unsigned seed) {
        std::mt19937 rng(seed);
        std::string s(n, '\0');
        for (char& ch : s) ch = static_cast<char>(rng());
        return s;
    }
    void set_mtime(const fs::path& p, std::int64_t t) {
        timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
        // A failed ASSERT leaves only this helper; the calling test goes on. It also needs a
        // function returning void, which is why mtime() uses EXPECT.
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    }
    std::int64_t mtime(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        return st.st_mtime;
    }
    // AX after each read call (function 3Fh), in order: the number of bytes DOS delivered, not the
    // number asked for.
    std::vector<std::uint16_t> reads(const DosSpy& spy) {
        std::vector<std::uint16_t> n;
        for (auto& [in, out] : spy.calls(0x3F)) n.push_back(out.ax);
        return n;
    }
};

TEST_F(WholeFilesTest, CopyMovesBlocksOf2048AndTheTimeStamp) {
    // DOS keeps file times in steps of two seconds, so an odd second could not come back
    // unchanged.
    constexpr std::int64_t kStamp = 645000000;  // June 1990, an even second
    // A block shorter than 2048 ends the copy. 5000 bytes take 2048, 2048 and 904 with no further
    // read, while 4096 bytes end on a full block and need a third read that returns 0.
    struct Case {
        std::size_t size;
        std::vector<std::uint16_t> reads;
    } cases[] = {{2 * 2048 + 904, {2048, 2048, 904}}, {4096, {2048, 2048, 0}}, {0, {0}}, {10, {10}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        const std::string data = random_bytes(k.size, static_cast<unsigned>(k.size));
        c.write("SRC.DAT", data);
        // Longer than the largest source of 5000 bytes, so old bytes left at the end would show in
        // each case.
        c.write("DST.DAT", std::string(9000, 'o'));  // an existing target is truncated
        set_mtime(c / "SRC.DAT", kStamp);
        const auto table = handle_table();
        spy.install(*m);
        // The spy outlives the reboot at the end of the loop, and the calls of the case before
        // must not be counted in this one.
        spy.clear();
        EXPECT_EQ(status_call("COPYFILE", {S(str("SRC.DAT")), S(str("dst.dat"))}), 0);
        EXPECT_EQ(reads(spy), k.reads);
        for (auto& [in, out] : spy.calls(0x3F)) EXPECT_EQ(in.cx, 2048);
        EXPECT_EQ(handle_table(), table);
        EXPECT_EQ(c.read("DST.DAT"), data);
        EXPECT_EQ(c.read("SRC.DAT"), data);
        EXPECT_EQ(mtime(c / "DST.DAT"), kStamp);
        // The next case starts on a fresh machine, which is why the spy is installed inside the
        // loop.
        reboot(config());
    }
}

TEST_F(WholeFilesTest, CopyFailuresLeaveTheSourceAndNoHandles) {
    c.write("SRC.DAT", "source");
    const auto table = handle_table();
    EXPECT_EQ(status_call("COPYFILE", {S(str("MISSING.DAT")), S(str("NEW.DAT"))}), 2);
    EXPECT_FALSE(fs::exists(c / "NEW.DAT"));
    EXPECT_EQ(status_call("COPYFILE", {S(str("")), S(str("NEW.DAT"))}), 2);
    EXPECT_EQ(status_call("COPYFILE", {S(str("SRC.DAT")), S(str(""))}), 2);
    EXPECT_EQ(status_call("COPYFILE", {S(str("SRC.DAT")), S(str("NODIR\\NEW.DAT"))}), 3);
    // Names that stand for the source itself.
    fs::create_directory(c / "SUB");
    // All of these reach SRC.DAT by another spelling; in "C:/src.datum" the extension is cut to
    // three characters. The copy must be refused before the target is truncated, or the source
    // would be emptied, so its content is read after each attempt.
    const std::pair<const char*, const char*> same[] = {
        {"SRC.DAT", "SRC.DAT"},      {"SRC.DAT", "src.dat"},         {"C:\\SRC.DAT", "SRC.DAT"},
        {"SRC.DAT", ".\\SRC.DAT"},   {"SRC.DAT", "SUB\\..\\SRC.DAT"}, {"SRC.DAT", "C:/src.datum"},
        {"SRC.DAT", "\\SRC.DAT"},
    };
    for (auto [from, to] : same) {
        SCOPED_TRACE(std::string(from) + " -> " + to);
        EXPECT_EQ(status_call("COPYFILE", {S(str(from)), S(str(to))}), 5);
        EXPECT_EQ(c.read("SRC.DAT"), "source");
    }
    // Names that link to it on the host, inside the folder.
    fs::create_symlink("SRC.DAT", c / "SOFT.DAT");
    fs::create_hard_link(c / "SRC.DAT", c / "HARD.DAT");
    // A relative link is resolved from its own folder, hence the "../" for the one in SUB.
    fs::create_symlink("../SRC.DAT", c / "SUB" / "UP.DAT");
    for (const char* to : {"SOFT.DAT", "HARD.DAT", "SUB\\UP.DAT"}) {
        SCOPED_TRACE(to);
        EXPECT_EQ(status_call("COPYFILE", {S(str("SRC.DAT")), S(str(to))}), 5);
        // The link is tried as the source too, since opening SRC.DAT as the target would empty the
        // file being read.
        EXPECT_EQ(status_call("COPYFILE", {S(str(to)), S(str("SRC.DAT"))}), 5);
        EXPECT_EQ(c.read("SRC.DAT"), "source");
    }
    EXPECT_EQ(handle_table(), table);
    // The same name in another directory is a different file, so this copy must succeed.
    EXPECT_EQ(status_call("COPYFILE", {S(str("SRC.DAT")), S(str("SUB\\SRC.DAT"))}), 0);
    EXPECT_EQ(c.read("SUB/SRC.DAT"), "source");
}

TEST_F(WholeFilesTest, CopyOntoAFullDiskStopsWithMinusOne) {
    // The limit applies to D. The first block of 2048 bytes fits, the second finds room for 952
    // only, and the short write ends the copy with -1 and 3000 bytes on the disk.
    reboot(disk_config("5.00", "capacity=3000"));
    const std::string data = random_bytes(5000, 5);
    c.write("SRC.DAT", data);
    const auto table = handle_table();
    const std::int16_t st = status_call("COPYFILE", {S(str("SRC.DAT")), S(str("D:\\DST.DAT"))});
    EXPECT_EQ(st, -1);
    EXPECT_EQ(handle_table(), table);
    EXPECT_EQ(c.read("SRC.DAT"), data);
    EXPECT_EQ(d.read("DST.DAT"), data.substr(0, 3000));  // what was written stays
}

TEST_F(WholeFilesTest, GloadPlacesABsaveImageWhereItsHeaderSays) {
    const std::string screen = random_bytes(4000, 4000);
    std::string image = "\xFD";
    // The lengths are given because a plain literal would end at its first zero byte. Words are
    // stored low byte first.
    image += std::string("\x00\xB8", 2);  // segment B800h
    image += std::string("\x00\x00", 2);  // offset 0
    image += std::string("\xA0\x0F", 2);  // 4000 bytes
    image += screen;
    c.write("SCREEN.BSV", image);
    const auto table = handle_table();
    const std::string after = far_bytes(0xB800, 4000, 2);
    call("GLOAD", {S(str("SCREEN.BSV"))});
    EXPECT_EQ(far_bytes(0xB800, 0, 4000), screen);
    EXPECT_EQ(far_bytes(0xB800, 4000, 2), after);  // nothing past the image
    EXPECT_EQ(handle_table(), table);
}

TEST_F(WholeFilesTest, GloadLoadsNothingFromAFileThatIsNotAnImage) {
    // Builds the seven header bytes: mark, segment, offset and length, each word low byte first. A
    // length of 100 becomes 64h, 00h.
    auto header = [](std::uint8_t mark, std::uint16_t length) {
        std::string h(7, '\0');
        h[0] = static_cast<char>(mark);
        h[1] = 0x00, h[2] = 0x50;  // segment 5000h
        h[3] = 0x10, h[4] = 0x00;  // offset 10h
        h[5] = static_cast<char>(length & 0xFF), h[6] = static_cast<char>(length >> 8);
        return h;
    };
    const std::pair<const char*, std::string> files[] = {
        {"wrong mark", header(0xFE, 4) + "data"},
        {"length 0", header(0xFD, 0) + "data"},
        {"short header", header(0xFD, 4).substr(0, 6)},
        {"empty", ""},
    };
    const auto table = handle_table();
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        c.write("IMAGE.BSV", bytes);
        call("GLOAD", {S(str("IMAGE.BSV"))});
        // The range covers offset 10h, where the data would land. This must stay ahead of the
        // short image below, which does write there.
        EXPECT_EQ(far_bytes(kFar, 0, 64), std::string(64, '\0'));
        EXPECT_EQ(handle_table(), table);
    }
    call("GLOAD", {S(str("MISSING.BSV"))});
    call("GLOAD", {S(str(""))});
    // An image shorter than its header says: what there is, at 5000:0010.
    c.write("IMAGE.BSV", header(0xFD, 100) + "abc");
    call("GLOAD", {S(str("IMAGE.BSV"))});
    EXPECT_EQ(far_bytes(kFar, 0x10, 4), std::string("abc\0", 4));
    EXPECT_EQ(handle_table(), table);
}

TEST_F(WholeFilesTest, NamesAreCutAt79CharactersAndAtAZeroByte) {
    // The buffer has 80 bytes, the last kept for the closing zero, so 79 of the 100 characters
    // remain.
    const std::string longname(100, 'N');
    spy.install(*m);
    status_call("FOPEN1", {S(str(longname)), I(integer(0)), I(integer(0)), I(integer())});
    EXPECT_EQ(filename(), longname.substr(0, 79));
    ASSERT_EQ(spy.calls(0x3D).size(), 1u);
    // DOS is given the buffer itself, so the cut name is also the one it opens.
    EXPECT_EQ(spy.calls(0x3D)[0].first.dx, kFilenameOffset);

    c.write("F.DAT", "zero");
    // The explicit length carries the zero and the four characters behind it into the string.
    const std::int16_t h = open(std::string("F.DAT\0JUNK", 10));
    EXPECT_EQ(filename(), "F.DAT");
    fclose(h);

    // The target's own buffer follows the same rule.
    status_call("COPYFILE", {S(str("F.DAT")), S(str(std::string(90, 'T')))});
    std::string target;
    // With 79 characters the zero is the 80th byte. Were it missing, the loop would collect 80
    // characters and the comparison would fail.
    for (std::uint16_t i = 0; i < 80; ++i) {
        const std::uint8_t ch = m->memory().read8(layout::kHostDataSegment, static_cast<std::uint16_t>(KEEL_LIBDATA(copy_target) + i));
        if (!ch) break;
        target += static_cast<char>(ch);
    }
    EXPECT_EQ(target, std::string(79, 'T'));

    // An empty name leaves FILENAME empty (GLOAD takes any name to DOS).
    call("GLOAD", {S(str(""))});
    EXPECT_EQ(filename(), "");
}

}  // namespace
}  // namespace keel::testing
