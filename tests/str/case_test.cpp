#include "support/machine_fixture.hpp"
#include "support/dos_spy.hpp"

namespace keel {
namespace {

using A = Argument;

class Case : public testing::MachineTest {
protected:
    // A machine running this version of DOS, its int 21h calls recorded.
    testing::DosSpy& boot_dos(const char* version) {
        MachineConfig config = testing::test_config();
        config.dos.version = version;
        reboot(config);
        dos_spy.install(*m);
        return dos_spy;
    }
    testing::DosSpy dos_spy;

    std::string run(std::string_view routine, std::string_view data) {
        StringRef s = str(data);
        host->call(routine, {A::string(s)});
        return text(s);
    }
};

// Every byte 00h-FFh once.
std::string all_bytes() {
    std::string s(256, '\0');
    for (int i = 0; i < 256; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(i);
    return s;
}

TEST_F(Case, AsciiCaseChangesOnlyLetters) {
    const std::string all = all_bytes();
    const std::string up = run("UPCASE", all), down = run("LOCASE", all);
    for (int i = 0; i < 256; ++i) {
        const auto c = static_cast<std::size_t>(i);
        EXPECT_EQ(static_cast<unsigned char>(up[c]), (i >= 'a' && i <= 'z') ? i - 32 : i) << i;
        EXPECT_EQ(static_cast<unsigned char>(down[c]), (i >= 'A' && i <= 'Z') ? i + 32 : i) << i;
    }
}

TEST_F(Case, AccentedPairsUnderOldDos) {
    const testing::DosSpy& dos = boot_dos("4.00");
    struct Row {
        const char* routine;
        std::string in, out;
    } rows[] = {
        // e acute becomes E acute, which stays; every pair of the table.
        {"UPCASE1", "\x82\x90", "\x90\x90"},
        {"UPCASE1", "\x87\x81\x82\x84\x86\x94\xA4", "\x80\x9A\x90\x8E\x8F\x99\xA5"},
        {"UPCASE1", "abc\xE1z", "ABC\xE1Z"},
        // N tilde becomes n tilde, which stays.
        {"LOCASE1", "\xA5\xA4", "\xA4\xA4"},
        {"LOCASE1", "\x80\x9A\x90\x8E\x8F\x99\xA5", "\x87\x81\x82\x84\x86\x94\xA4"},
        {"LOCASE1", std::string("ABC\x00\xFFZ", 6), std::string("abc\x00\xFFz", 6)},
    };
    for (const Row& r : rows) EXPECT_EQ(run(r.routine, r.in), r.out) << r.routine << " " << r.in;
    EXPECT_TRUE(dos.calls(0x65).empty());  // DOS was not asked to capitalise
}

TEST_F(Case, UpcaseOneLeavesTheWorkToDosFiveAndLater) {
    const testing::DosSpy& dos = boot_dos("5.00");
    StringRef s = str("abc\x82");
    host->call("UPCASE1", {A::string(s)});
    // DOS capitalises by its country table (code page 437: e acute to E
    // acute); the calls show that it did the work, on the string in place.
    EXPECT_EQ(text(s), "ABC\x90");
    ASSERT_EQ(dos.in.size(), 2u);
    EXPECT_EQ(dos.in[0].ax, 0x3000);
    const Registers& capitalise = dos.in[1];
    EXPECT_EQ(capitalise.ax, 0x6521);
    EXPECT_EQ(capitalise.ds, ds().segment());
    EXPECT_EQ(capitalise.dx, s.text(*m).offset);
    EXPECT_EQ(capitalise.cx, 4);
}

TEST_F(Case, EmptyTextMakesNoDosCall) {
    const testing::DosSpy& dos = boot_dos("5.00");
    EXPECT_EQ(run("UPCASE1", ""), "");
    EXPECT_TRUE(dos.in.empty());
}

}  // namespace
}  // namespace keel
