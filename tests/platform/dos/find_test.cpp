#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "support/dos_fixture.hpp"

namespace keel::testing {
namespace {

namespace fs = std::filesystem;

class FindTest : public DosTest {
  protected:
    static constexpr std::uint16_t kDta = 0x3000;

    void SetUp() override {
        c.write("PLAIN.TXT", std::string(1000, 'p'));
        c.write("HIDDEN.TXT", "h");
        c.write("SYSTEM.SYS", "s");
        c.write("SUB/INNER.TXT", "i");
        MachineConfig cfg = config();
        cfg.drives[2] = "path=" + c.path().string() + ";label=ABCDEFGHIJK";
        reboot(cfg);
        dos_name(0x4301, "HIDDEN.TXT", 0x22);
        dos_name(0x4301, "SYSTEM.SYS", 0x24);
        call_int(0x21, {0x1A00, 0, 0, kDta});
    }
    std::vector<std::string> find(std::string_view pattern, std::uint16_t attributes,
                                  std::uint16_t* first_error = nullptr) {
        std::vector<std::string> out;
        Registers r = dos_name(0x4E00, pattern, attributes);
        if (first_error) *first_error = err(r);
        while (!r.carry()) {
            out.push_back(read_text(kData, kDta + 30));
            r = call_int(0x21, {0x4F00});
        }
        EXPECT_TRUE(out.empty() || r.ax == 18) << "a walk ends with 18, not " << r.ax;
        return out;
    }
    using Names = std::vector<std::string>;
};

TEST_F(FindTest, AttributeSelection) {
    struct Case {
        std::uint16_t attributes;
        Names names;
    };
    // A hidden, system or directory entry appears only if the search asks for that bit: 0x02
    // admits HIDDEN.TXT (0x22) but not SYSTEM.SYS (0x24).
    const Case cases[] = {
        {0x00, {"PLAIN.TXT"}},
        {0x01, {"PLAIN.TXT"}},  // read-only and archive add nothing
        {0x02, {"HIDDEN.TXT", "PLAIN.TXT"}},
        {0x04, {"PLAIN.TXT", "SYSTEM.SYS"}},
        {0x10, {"PLAIN.TXT", "SUB"}},
        {0x16, {"HIDDEN.TXT", "PLAIN.TXT", "SUB", "SYSTEM.SYS"}},
        {0x08, {"ABCDEFGH.IJK"}},  // the volume label bit alone finds the label
    };
    for (const Case& k : cases) EXPECT_EQ(find("*.*", k.attributes), k.names) << std::hex << k.attributes;
    EXPECT_EQ(find("*.TXT", 0x16), (Names{"HIDDEN.TXT", "PLAIN.TXT"}));
    EXPECT_EQ(find("P?AIN.*", 0), (Names{"PLAIN.TXT"}));
    EXPECT_EQ(find("*", 0x10), (Names{"SUB"}));  // no extension
}

TEST_F(FindTest, DotEntriesOnlyInSubdirectories) {
    EXPECT_EQ(find("SUB\\*.*", 0x10), (Names{".", "..", "INNER.TXT"}));
    EXPECT_EQ(find("SUB\\*.*", 0x00), (Names{"INNER.TXT"}));
    EXPECT_EQ(find("\\*.*", 0x10), (Names{"PLAIN.TXT", "SUB"}));
    EXPECT_EQ(find("SUB\\*.*", 0x08), Names{});  // the label is in the root only
}

TEST_F(FindTest, Errors) {
    std::uint16_t e = 0;
    find("NOTHING.*", 0, &e);
    EXPECT_EQ(e, 18);
    find("NODIR\\*.*", 0, &e);
    EXPECT_EQ(e, 3);
    find("Q:*.*", 0, &e);
    EXPECT_EQ(e, 3);
    find("SUB\\", 0x10, &e);
    EXPECT_NE(e, 0);
    // A DTA that holds no search.
    call_int(0x21, {0x1A00, 0, 0, 0x3800});
    EXPECT_EQ(err(call_int(0x21, {0x4F00})), 18);
}

TEST_F(FindTest, FindDataLayout) {
    Registers r = call_int(0x21, {0x5700, open("PLAIN.TXT", 0)});
    ASSERT_FALSE(dos_name(0x4E00, "PLAIN.TXT", 0).carry());
    Memory& mem = m->memory();
    // Offsets in the DTA: 21 attribute, 22 time, 24 date, 26 size in four bytes, 30 the name
    // ending in a zero.
    EXPECT_EQ(mem.read8(kData, kDta + 21), 0x20);
    EXPECT_EQ(mem.read16(kData, kDta + 22), r.cx);
    EXPECT_EQ(mem.read16(kData, kDta + 24), r.dx);
    EXPECT_EQ(mem.read32(kData, kDta + 26), 1000u);
    EXPECT_EQ(read_text(kData, kDta + 30), "PLAIN.TXT");
    ASSERT_FALSE(dos_name(0x4E00, "SUB", 0x10).carry());
    EXPECT_EQ(mem.read8(kData, kDta + 21), 0x10);
}

TEST_F(FindTest, SearchesInTwoBlocksDoNotDisturbEachOther) {
    Registers r = dos_name(0x4E00, "*.*", 0x16);
    EXPECT_EQ(read_text(kData, kDta + 30), "HIDDEN.TXT");
    // A whole second walk with its own DTA in between.
    call_int(0x21, {0x1A00, 0, 0, 0x3400});
    // Three entries: the two dot entries and INNER.TXT.
    EXPECT_EQ(find("SUB\\*.*", 0x10).size(), 3u);
    call_int(0x21, {0x1A00, 0, 0, kDta});
    r = call_int(0x21, {0x4F00});
    EXPECT_EQ(read_text(kData, kDta + 30), "PLAIN.TXT");
    r = call_int(0x21, {0x2F00});
    EXPECT_EQ(r.es, kData);
    EXPECT_EQ(r.bx, kDta);
}

// Each file is deleted before the next is asked for. A walk that kept just a position in the live
// directory would skip: with T1 gone, T2 moves to the first place and the second is T3.
TEST_F(FindTest, DeletingWhatIsFoundSkipsNothing) {
    for (const char* n : {"T1.TMP", "T2.TMP", "T3.TMP", "T4.TMP"}) c.write(n, "t");
    int seen = 0;
    Registers r = dos_name(0x4E00, "*.TMP", 0);
    while (!r.carry()) {
        ++seen;
        EXPECT_FALSE(dos_name(0x4100, read_text(kData, kDta + 30)).carry());
        r = call_int(0x21, {0x4F00});
    }
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(find("*.TMP", 0), Names{});
}

TEST_F(FindTest, EachWalkKeepsTheViewItsFindFirstTook) {
    for (const char* n : {"T1.TMP", "T2.TMP", "T3.TMP"}) c.write(n, "t");
    ASSERT_FALSE(dos_name(0x4E00, "*.TMP", 0).carry());
    EXPECT_EQ(read_text(kData, kDta + 30), "T1.TMP");
    EXPECT_FALSE(dos_name(0x4100, "T1.TMP").carry());
    // A second walk of the same directory, from another block, sees the
    // deletion; the first goes on from its own view.
    call_int(0x21, {0x1A00, 0, 0, 0x3400});
    Names second;
    // Walked by hand because the names lie in the block at 0x3400, not at kDta.
    for (Registers r = dos_name(0x4E00, "*.TMP", 0); !r.carry(); r = call_int(0x21, {0x4F00}))
        second.push_back(read_text(kData, 0x3400 + 30));
    EXPECT_EQ(second, (Names{"T2.TMP", "T3.TMP"}));
    call_int(0x21, {0x1A00, 0, 0, kDta});
    EXPECT_FALSE(call_int(0x21, {0x4F00}).carry());
    EXPECT_EQ(read_text(kData, kDta + 30), "T2.TMP");
}

TEST_F(FindTest, AWalkOutlivesManyAbandonedOnes) {
    for (const char* n : {"T1.TMP", "T2.TMP", "T3.TMP"}) c.write(n, "t");
    ASSERT_FALSE(dos_name(0x4E00, "*.TMP", 0).carry());
    // Walks begun and abandoned in other blocks, far more than DOS keeps.
    for (std::uint16_t i = 0; i < 40; ++i) {
        // The blocks are 64 bytes apart, from 0x4000 to 0x49C0, so none overlaps another or the
        // first walk's block at kDta.
        call_int(0x21, {0x1A00, 0, 0, static_cast<std::uint16_t>(0x4000 + 0x40 * i)});
        ASSERT_FALSE(dos_name(0x4E00, "*.*", 0x16).carry());
    }
    call_int(0x21, {0x1A00, 0, 0, kDta});
    Names rest;
    for (Registers r = call_int(0x21, {0x4F00}); !r.carry(); r = call_int(0x21, {0x4F00}))
        rest.push_back(read_text(kData, kDta + 30));
    EXPECT_EQ(rest, (Names{"T2.TMP", "T3.TMP"}));
}

TEST_F(FindTest, EmptyDiskette) {
    // A: is an empty diskette drive: the host's handler answers fail.
    std::uint16_t e = 0;
    find("A:*.*", 0, &e);
    EXPECT_EQ(e, 21);
}

}  // namespace
}  // namespace keel::testing
