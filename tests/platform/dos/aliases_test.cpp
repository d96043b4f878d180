// Short aliases of host names that are not 8.3 names: each keeps naming the
// same host file while the folder changes, from DOS or from the host.

#include <gtest/gtest.h>

#include "support/dos_fixture.hpp"

namespace keel::testing {
namespace {

namespace fs = std::filesystem;

class AliasTest : public DosTest {
  protected:
    std::vector<std::string> names(std::string_view pattern = "*.*") {
        std::vector<std::string> out;
        Registers r = dos_name(0x4E00, pattern, 0x10);
        while (!r.carry()) {
            out.push_back(read_text(layout::kPspSegment, 0x80 + 30));
            r = call_int(0x21, {0x4F00});
        }
        return out;
    }
    std::string content(std::string_view name) {
        Registers r = dos_name(0x3D00, name);
        if (r.carry()) return "error " + std::to_string(r.ax);
        std::string s = read(r.ax, 100);
        close(r.ax);
        return s;
    }
    void three_long_names() {
        for (const char* n : {"longfilename01.txt", "longfilename02.txt", "longfilename03.txt"})
            c.write(n, n);
    }
};

TEST_F(AliasTest, DeletingByAliasRemovesOnlyTheFileNamed) {
    three_long_names();
    EXPECT_EQ(names(), (std::vector<std::string>{"LONGFI~1.TXT", "LONGFI~2.TXT", "LONGFI~3.TXT"}));
    EXPECT_EQ(err(dos_name(0x4100, "LONGFI~1.TXT")), 0);
    EXPECT_EQ(err(dos_name(0x4100, "LONGFI~2.TXT")), 0);
    EXPECT_FALSE(fs::exists(c / "longfilename01.txt"));
    EXPECT_FALSE(fs::exists(c / "longfilename02.txt"));
    EXPECT_EQ(content("LONGFI~3.TXT"), "longfilename03.txt");
    // The aliases of the deleted files name nothing, and are not dealt again.
    EXPECT_EQ(err(dos_name(0x4100, "LONGFI~1.TXT")), 2);
    c.write("longfilename04.txt", "four");
    EXPECT_EQ(names(), (std::vector<std::string>{"LONGFI~3.TXT", "LONGFI~4.TXT"}));
    EXPECT_EQ(content("LONGFI~4.TXT"), "four");
}

TEST_F(AliasTest, NamesThatShareALongBeginningAreDealtInByteOrder) {
    // Alike in their first 21 bytes; made out of byte order.
    for (const char* n :
         {"a_long_shared_prefix_2.txt", "a_long_shared_prefix_10.txt", "a_long_shared_prefix_1.txt"})
        c.write(n, n);
    EXPECT_EQ(content("A_LONG~1.TXT"), "a_long_shared_prefix_1.txt");
    EXPECT_EQ(content("A_LONG~2.TXT"), "a_long_shared_prefix_10.txt");
    EXPECT_EQ(content("A_LONG~3.TXT"), "a_long_shared_prefix_2.txt");
}

TEST_F(AliasTest, FilesTheHostAddsOrRemovesLeaveOtherAliasesAlone) {
    three_long_names();
    EXPECT_EQ(content("LONGFI~2.TXT"), "longfilename02.txt");
    // Earlier in byte order than every name seen so far.
    c.write("longfilename00.txt", "zero");
    fs::remove(c / "longfilename01.txt");
    EXPECT_EQ(content("LONGFI~2.TXT"), "longfilename02.txt");
    EXPECT_EQ(content("LONGFI~3.TXT"), "longfilename03.txt");
    EXPECT_EQ(content("LONGFI~4.TXT"), "zero");
    EXPECT_EQ(content("LONGFI~1.TXT"), "error 2");
    // Nor is a real 8.3 name that a file had before the host removed it.
    c.write("LONGFI~7.TXT", "real");
    EXPECT_EQ(content("LONGFI~7.TXT"), "real");
    fs::remove(c / "LONGFI~7.TXT");
    for (int i = 5; i <= 7; ++i) c.write("longfilename9" + std::to_string(i) + ".txt", "later");
    EXPECT_EQ(content("LONGFI~7.TXT"), "error 2");
    // A DOS rename onto an 8.3 name, and a DOS create, keep them too.
    EXPECT_EQ(err(call_int(0x21, {.ax = 0x5600, .dx = text("LONGFI~4.TXT"), .di = text("ZERO.TXT")})), 0);
    close(create("NEW.TXT"));
    EXPECT_EQ(content("LONGFI~2.TXT"), "longfilename02.txt");
    EXPECT_EQ(content("ZERO.TXT"), "zero");
}

TEST_F(AliasTest, TheSameFolderGetsTheSameAliasesOnAFreshMachine) {
    three_long_names();
    EXPECT_EQ(err(dos_name(0x4100, "LONGFI~1.TXT")), 0);
    c.write("longfilename04.txt", "four");
    EXPECT_EQ(names(), (std::vector<std::string>{"LONGFI~2.TXT", "LONGFI~3.TXT", "LONGFI~4.TXT"}));
    reboot(config());
    // Dealt afresh in byte order of the host names.
    EXPECT_EQ(names(), (std::vector<std::string>{"LONGFI~1.TXT", "LONGFI~2.TXT", "LONGFI~3.TXT"}));
    EXPECT_EQ(content("LONGFI~3.TXT"), "four");
}

TEST_F(AliasTest, NamesWithMoreThanOneDotGetAliases) {
    struct Case {
        const char* host;
        const char* alias;
    };
    const Case cases[] = {
        {"a.b.c", "AB~1.C"}, {"ab.c.", "ABC~1"}, {"a..b", "A~1.B"}, {"x.tar.gz", "XTAR~1.GZ"}};
    for (const Case& k : cases) c.write(k.host, k.host);
    std::vector<std::string> expected;
    for (const Case& k : cases) expected.push_back(k.alias);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
    for (const Case& k : cases) EXPECT_EQ(content(k.alias), k.host) << k.alias;
}

TEST_F(AliasTest, AValidNameWhoseNameIsTakenWaitsForIt) {
    c.write("CASE.TXT", "upper");
    EXPECT_EQ(content("case.txt"), "upper");
    c.write("case.txt", "lower");
    EXPECT_EQ(names(), std::vector<std::string>{"CASE.TXT"});
    EXPECT_EQ(err(dos_name(0x4100, "CASE.TXT")), 0);
    EXPECT_EQ(content("CASE.TXT"), "lower");
}

}  // namespace
}  // namespace keel::testing
