// The routines that write through DOS: the bytes that reach handle 1 (a
// redirection to a host file, compared byte for byte), what the ANSI
// console driver makes of them on the screen, what the screen shows
// without the driver, and MPRINT's window.

#include <filesystem>
#include <fstream>

#include "support/dos_fixture.hpp"
#include "support/runner_fixture.hpp"
#include "support/video_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

class DosConsole : public testing::VideoTest {
  protected:
    // A VGA in mode 3, with or without ANSI.SYS, standard output on the
    // console or in a file.
    void power_on(bool ansi, bool redirected = false) {
        MachineConfig c = testing::test_config();
        c.dos.ansi = ansi;
        if (redirected) c.dos.stdout_file = (folder / "out.txt").string();
        reboot(c);
        call_int(0x10, {0x0003});
    }
    std::string written() { return folder.read("out.txt"); }

    void put_cursor(int row, int column, int page = 0) {
        call_int(0x10, {0x0200, static_cast<std::uint16_t>(page << 8), 0,
                        static_cast<std::uint16_t>(row << 8 | column)});
    }
    std::uint16_t cursor(int page = 0) {
        return call_int(0x10, {0x0300, static_cast<std::uint16_t>(page << 8)}).dx;
    }
    // The characters of a row from a column on.
    std::string row_text(int row, int column, std::size_t count) {
        std::string s;
        for (std::size_t k = 0; k < count; ++k)
            s += static_cast<char>(
                m->memory().peek8(layout::kColourTextSegment * 16u +
                                  static_cast<std::uint32_t>((row * 80 + column) * 2 + 2 * k)));
        return s;
    }
    std::uint16_t at(int row, int column) {
        return m->memory().peek16(layout::kColourTextSegment,
                                  static_cast<std::uint16_t>((row * 80 + column) * 2));
    }
    void put(int row, int column, std::uint16_t cell) {
        m->memory().write16(layout::kColourTextSegment, static_cast<std::uint16_t>((row * 80 + column) * 2),
                            cell);
    }
    // A 256-character translation table: each code to itself but for the
    // changes given.
    StringRef table(std::initializer_list<std::pair<char, char>> changes) {
        std::string t(256, '\0');
        for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = static_cast<char>(c);
        for (auto [from, to] : changes) t[static_cast<unsigned char>(from)] = to;
        return str(t);
    }

    struct Sent {
        const char* what;
        std::function<void()> call;
        std::string bytes;
    };
    // Each routine and the bytes it sends to standard output.
    std::vector<Sent> sequences() {
        return {
            {"DOSCLS", [this] { host->call("DOSCLS", {}); }, "\x1b[2J"},
            {"DOSCLREOL", [this] { host->call("DOSCLREOL", {}); }, "\x1b[K"},
            {"DOSCOLOR 14 1",
             [this] {
                 host->call("DOSCOLOR", {i(14), i(1)});
             },
             "\x1b[0;1;33;44m"},
            {"DOSCOLOR 23 0",
             [this] {
                 host->call("DOSCOLOR", {i(23), i(0)});
             },
             "\x1b[0;5;37;40m"},
            {"DOSCOLOR 31 12",
             [this] {
                 host->call("DOSCOLOR", {i(31), i(12)});
             },
             "\x1b[0;1;5;37;41m"},
            {"DOSCOLOR 257 9",
             [this] {
                 host->call("DOSCOLOR", {i(0x101), i(9)});
             },
             "\x1b[0;34;44m"},
            {"DOSLOCATE 5 12",
             [this] {
                 host->call("DOSLOCATE", {i(5), i(12)});
             },
             "\x1b[5;12H"},
            {"DOSLOCATE 1 1",
             [this] {
                 host->call("DOSLOCATE", {i(1), i(1)});
             },
             "\x1b[1;1H"},
            {"DOSLOCATE 0 99",
             [this] {
                 host->call("DOSLOCATE", {i(0), i(99)});
             },
             "\x1b[0;99H"},
            // From 100 on the tens are not a decimal digit.
            {"DOSLOCATE 100 255",
             [this] {
                 host->call("DOSLOCATE", {i(100), i(255)});
             },
             "\x1b[:0;I5H"},
            {"DMPRINT",
             [this] {
                 host->call("DMPRINT", {A::string(str("a\xFF"
                                                      "b"))});
             },
             "a b"},
            {"DMPRINT empty", [this] { host->call("DMPRINT", {A::string(str(""))}); }, ""},
        };
    }

    testing::TempDir folder;
};

TEST_F(DosConsole, RedirectedOutputReceivesTheExactBytes) {
    power_on(true, true);
    std::vector<Sent> cases = sequences();
    cases.push_back({"XMPRINT",
                     [this] {
                         IntegerRef row = integer(), column = integer();
                         host->call("XMPRINT", {A::string(str("abcd")),
                                                A::string(table({{'b', '\0'}, {'c', '\xFF'}, {'d', 'D'}})),
                                                A::integer(row), A::integer(column)});
                     },
                     "a D"});
    // Tabs, backspaces and form feeds move the cursor and send nothing.
    cases.push_back(
        {"MPRINT", [this] { host->call("MPRINT", {A::string(str("x\ty\bz\fw\xFF"))}); }, "xyzw "});
    for (const Sent& s : cases) {
        const std::string before = written();
        s.call();
        EXPECT_EQ(written().substr(before.size()), s.bytes) << s.what;
    }
}

// Without ANSI.SYS the console shows each byte as a character, ESC as the
// arrow of code 1Bh.
TEST_F(DosConsole, WithoutTheDriverTheSequencesShowAsCharacters) {
    power_on(false);
    int row = 0;
    for (const Sent& s : sequences()) {
        put_cursor(row, 0);
        const std::uint16_t following = at(row, static_cast<int>(s.bytes.size()));
        s.call();
        std::string shown = s.bytes;
        for (char& c : shown)
            if (c == '\xFF') c = ' ';
        EXPECT_EQ(row_text(row, 0, shown.size()), shown) << s.what;
        EXPECT_EQ(at(row, static_cast<int>(s.bytes.size())), following) << s.what;
        EXPECT_EQ(cursor(), row << 8 | static_cast<int>(s.bytes.size())) << s.what;
        ++row;
    }
}

TEST_F(DosConsole, TheDriverCarriesOutTheSequences) {
    power_on(true);
    host->call("DOSLOCATE", {i(5), i(12)});
    EXPECT_EQ(cursor(), 4 << 8 | 11);
    host->call("DOSCOLOR", {i(14), i(1)});
    host->call("DMPRINT", {A::string(str("Hi"))});
    EXPECT_EQ(at(4, 11), 0x1E00 | 'H');
    EXPECT_EQ(at(4, 12), 0x1E00 | 'i');
    put(4, 79, 0x0741);
    put(5, 0, 0x0742);
    host->call("DOSCLREOL", {});
    for (int c = 13; c < 80; ++c) ASSERT_EQ(at(4, c), 0x1E20) << c;
    EXPECT_EQ(at(4, 12), 0x1E00 | 'i');
    EXPECT_EQ(at(5, 0), 0x0742);
    host->call("DOSCLS", {});
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) ASSERT_EQ(at(r, c), 0x1E20) << r << "," << c;
    EXPECT_EQ(cursor(), 0);
}

TEST_F(DosConsole, XmprintTranslatesAndReportsTheActivePagesCursor) {
    power_on(true);
    call_int(0x10, {0x0501});  // page 1 shown
    put_cursor(9, 19, 1);
    IntegerRef row = integer(-1), column = integer(-1);
    // Even for an empty text the position is reported, 1-based.
    host->call("XMPRINT", {A::string(str("")), A::string(table({})), A::integer(row), A::integer(column)});
    EXPECT_EQ(get(row), 10);
    EXPECT_EQ(get(column), 20);
    host->call("XMPRINT", {A::string(str("abcb")), A::string(table({{'a', 'A'}, {'b', '\0'}})),
                           A::integer(row), A::integer(column)});
    EXPECT_EQ(m->memory().peek8(layout::kColourTextSegment * 16u + 4096 + (9 * 80 + 19) * 2), 'A');
    EXPECT_EQ(m->memory().peek8(layout::kColourTextSegment * 16u + 4096 + (9 * 80 + 20) * 2), 'c');
    EXPECT_EQ(get(row), 10);
    EXPECT_EQ(get(column), 22);
}

// MPRINT in the window (5, 11) - (8, 30): BIOS rows 4-7, columns 10-29.
class MprintWindow : public DosConsole {
  protected:
    static constexpr int kTop = 4, kLeft = 10, kBottom = 7, kRight = 29;
    void SetUp() override {
        power_on(true);
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) put(r, c, static_cast<std::uint16_t>(0x3100 | ('a' + (r + c) % 26)));
        for (int r = kTop; r <= kBottom; ++r)
            for (int c = kLeft; c <= kRight; ++c) put(r, c, 0x0720);
        host->call("MWINDOW", {i(kTop + 1), i(kLeft + 1), i(kBottom + 1), i(kRight + 1)});
        outside = video_snapshot();
    }
    void mprint(std::string_view text) { host->call("MPRINT", {A::string(str(text))}); }
    // Nothing outside the window has changed.
    void expect_outside_unchanged(const std::string& what) {
        std::vector<std::uint8_t> now = video_snapshot();
        for (int r = kTop; r <= kBottom; ++r)
            for (int c = kLeft; c <= kRight; ++c)
                for (int b = 0; b < 2; ++b) {
                    const std::size_t k = 0x8000 + static_cast<std::size_t>((r * 80 + c) * 2 + b);
                    now[k] = outside[k];
                }
        EXPECT_TRUE(now == outside) << what;
    }
    std::vector<std::uint8_t> outside;
};

TEST_F(MprintWindow, TextWrapsAtTheRightColumnAndScrollsOnlyTheWindow) {
    put_cursor(0, 0);  // outside: brought to the top left corner first
    std::string text;
    for (int k = 0; k < 5 * 20 + 3; ++k) text += static_cast<char>('A' + k % 26);
    mprint(text);
    // Five rows and three characters in a four-row window: the first row
    // has scrolled away.
    for (int r = 0; r < 4; ++r) {
        const std::string want = r < 3 ? text.substr(static_cast<std::size_t>(20 * (r + 2)), 20)
                                       : text.substr(100, 3) + std::string(17, ' ');
        EXPECT_EQ(row_text(kTop + r, kLeft, 20), want) << "row " << r;
    }
    EXPECT_EQ(cursor(), kBottom << 8 | (kLeft + 3));
    expect_outside_unchanged("wrap and scroll");
    // A line feed at the bottom scrolls the window once more; a return goes
    // to the window's left column.
    mprint("\r\n");
    EXPECT_EQ(cursor(), kBottom << 8 | kLeft);
    EXPECT_EQ(row_text(kTop + 2, kLeft, 3), text.substr(100, 3));
    EXPECT_EQ(row_text(kBottom, kLeft, 20), std::string(20, ' '));
    expect_outside_unchanged("line feed");
}

TEST_F(MprintWindow, TabsStopEveryEightColumnsAndAtTheRightColumn) {
    put_cursor(kTop, 13);
    mprint("\t");
    EXPECT_EQ(cursor(), kTop << 8 | 16);
    put_cursor(kTop + 1, 25);
    mprint("\t");
    EXPECT_EQ(cursor(), (kTop + 1) << 8 | kRight);
    // In the whole screen's window: column 5 to column 9 (1-based).
    host->call("MWINDOW", {i(1), i(1), i(25), i(80)});
    put_cursor(12, 4);
    mprint("\t");
    EXPECT_EQ(cursor(), 12 << 8 | 8);
    // The stop and the right column compare as signed bytes: a right
    // column from 128 on is below every stop, and the tab goes there.
    host->call("MWINDOW", {i(1), i(1), i(25), i(200)});
    put_cursor(12, 4);
    mprint("\t");
    EXPECT_EQ(cursor(), 12 << 8 | 199);
    expect_outside_unchanged("tabs");
}

TEST_F(MprintWindow, BackspaceGoesBackAcrossRowsAndErases) {
    put(kTop + 1, kRight, 0x0751);
    put_cursor(kTop + 2, kLeft);
    mprint("\b");
    EXPECT_EQ(cursor(), (kTop + 1) << 8 | kRight);
    EXPECT_EQ(at(kTop + 1, kRight), 0x0720);
    // At the window's top left corner it erases the character there.
    put(kTop, kLeft, 0x0752);
    put_cursor(kTop, kLeft);
    mprint("\b");
    EXPECT_EQ(cursor(), kTop << 8 | kLeft);
    EXPECT_EQ(at(kTop, kLeft), 0x0720);
    expect_outside_unchanged("backspace");
}

TEST_F(MprintWindow, FormFeedBlanksTheWindowWithTheAttributeUnderTheCursor) {
    mprint("some text");
    put(kTop + 2, 15, 0x3B58);
    put_cursor(kTop + 2, 15);
    mprint("\f");
    for (int r = kTop; r <= kBottom; ++r)
        for (int c = kLeft; c <= kRight; ++c) ASSERT_EQ(at(r, c), 0x3B20) << r << "," << c;
    EXPECT_EQ(cursor(), kTop << 8 | kLeft);
    expect_outside_unchanged("form feed");
}

// With the window it has at load, MPRINT is plain console output on the
// 80x25 screen: the same screen and cursor as DMPRINT leaves.
TEST_F(DosConsole, TheDefaultWindowIsTheWholeScreen) {
    const std::string text = "line one\r\n" + std::string(100, 'z') + "\r\nend\x07";
    std::vector<std::uint8_t> screens[2];
    std::uint16_t cursors[2];
    int k = 0;
    for (const char* routine : {"DMPRINT", "MPRINT"}) {
        power_on(true);
        for (int r = 0; r < 25; ++r) put(r, 5, static_cast<std::uint16_t>(0x2F00 | ('A' + r)));
        put_cursor(23, 70);
        host->call(routine, {A::string(str(text))});
        screens[k] = video_snapshot();
        cursors[k++] = cursor();
    }
    EXPECT_TRUE(screens[0] == screens[1]);
    EXPECT_EQ(cursors[0], cursors[1]);
    EXPECT_EQ(cursors[1], 24 << 8 | 3);
    EXPECT_EQ(row_text(24, 0, 3), "end");
}

// A BASIC program run with its standard output in a file, as keel run
// --stdout gives it.
TEST(DosConsoleRun, TheProgramsRedirectedOutputHasTheSequencesAndTheText) {
    testing::TempDir folder;
    RunOptions o = testing::runner_options(
        "CALL DOSCLS: CALL DOSCOLOR(15, 4): CALL DOSLOCATE(12, 30)\n"
        "CALL MWINDOW(10, 20, 14, 60): CALL MPRINT(\"In a window\" + CHR$(9) + \"!\" + CHR$(13) + CHR$(10))\n"
        "CALL DMPRINT(\"done\" + CHR$(255))\n");
    o.config.dos.stdout_file = (folder / "out.txt").string();
    const testing::RunResult r = testing::run_with(o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(folder.read("out.txt"), "\x1b[2J\x1b[0;1;37;41m\x1b[12;30HIn a window!\r\ndone ");
}

}  // namespace
}  // namespace keel
