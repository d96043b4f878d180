#include "front/screenshot.hpp"
#include "front/snapshot.hpp"
#include "platform/bios/data_area.hpp"
#include "platform/bios/video_modes.hpp"
#include "support/video_fixture.hpp"

namespace keel {
namespace {

using A = Argument;
using testing::Adapter;

constexpr std::uint16_t kBda = layout::kBiosDataSegment;

class DirectPrint : public testing::VideoTest, public ::testing::WithParamInterface<Adapter> {
  protected:
    void SetUp() override {
        power_on_video(GetParam());
        scramble_screen(7);
    }
    void qprint(std::string_view text, int row, int column, int page, int fast) {
        host->call("QPRINT", {A::string(str(text)), i(row), A::value(static_cast<std::uint16_t>(column)),
                              i(page), i(fast)});
    }
    void xqprint(const char* routine, std::string_view text, int row, int column, int attribute, int page,
                 int fast) {
        host->call(routine, {A::string(str(text)), i(row), i(column), i(attribute), i(page), i(fast)});
    }
    // Where a page starts on this adapter.
    int page_used(int page) const { return colour() ? page : 0; }
};

// Each printer, on both paths, changes exactly the cells it names: the whole
// of both text segments is compared with what is expected.
TEST_P(DirectPrint, PrintersStoreOnlyTheirCells) {
    for (int fast : {1, 0}) {
        struct Case {
            const char* routine;
            std::string text;
            int row, column, page;
        } cases[] = {
            {"QPRINT", "Hello", 3, 10, 0},
            {"QPRINT", "AB", 1, 80, 0},            // runs on into row 2, column 1
            {"QPRINT", "xyz", 25, 78, 1},          // page 1 on colour, ignored on monochrome
            {"XQPRINT", "Hello", 3 + 256, 10, 0},  // the row is read as a byte
            {"XQPRINT", "AB", 1, 80, 2},
            {"XQPRINTOVER", "A B", 4, 1, 1},  // the blank leaves its cell alone
            {"XQPRINTOVER", "  x  ", 12, 40, 0},
        };
        for (const Case& c : cases) {
            std::vector<std::uint8_t> expected = video_snapshot();
            const int row = c.row & 0xFF;
            for (std::size_t k = 0; k < c.text.size(); ++k) {
                const auto at =
                    static_cast<std::uint16_t>(cell_offset(row, c.column, page_used(c.page)) + 2 * k);
                const auto ch = static_cast<std::uint8_t>(c.text[k]);
                if (std::string_view(c.routine) == "QPRINT")
                    expect_byte(expected, at, ch);
                else if (std::string_view(c.routine) == "XQPRINT" || ch != ' ')
                    expect_cell(expected, at, static_cast<std::uint16_t>(ch | 0x4E00));
            }
            if (std::string_view(c.routine) == "QPRINT")
                qprint(c.text, c.row, c.column, c.page, fast);
            else
                xqprint(c.routine, c.text, c.row, c.column, 0x4E, c.page, fast);
            ASSERT_TRUE(video_snapshot() == expected) << c.routine << " \"" << c.text << "\" fast " << fast;
        }
    }
}

// A page size of 1555h puts page 3 at 3FFFh, so every cell of a text there
// straddles the end of a byte pair, and the first one the end of a 16 KiB
// page of storage: the fast path stores what the cell-by-cell path stores.
TEST_P(DirectPrint, FastPathStoresCellsThatStraddleStoragePages) {
    if (!colour()) GTEST_SKIP() << "pages are a colour adapter's";
    m->memory().write16(kBda, KEEL_BDA(video_page_size), 0x1555);
    for (const char* routine : {"QPRINT", "XQPRINT", "XQPRINTOVER"}) {
        std::vector<std::uint8_t> by_path[2];
        for (int fast : {0, 1}) {
            // Both paths start from the same whole segment.
            m->memory().fill(video_segment(), 0, 0x10000, 0x11);
            if (std::string_view(routine) == "QPRINT")
                qprint("Ab c D", 1, 1, 3, fast);
            else
                xqprint(routine, "Ab c D", 1, 1, 0x4E, 3, fast);
            by_path[fast] = video_snapshot();
        }
        EXPECT_TRUE(by_path[0] == by_path[1]) << routine;
    }
}

TEST_P(DirectPrint, EmptyTextChangesNothingAndReadsNoPort) {
    const std::vector<std::uint8_t> before = video_snapshot();
    qprint("", 1, 1, 0, 0);
    xqprint("XQPRINT", "", 1, 1, 0x1F, 0, 0);
    xqprint("XQPRINTOVER", "", 1, 1, 0x1F, 0, 0);
    EXPECT_TRUE(video_snapshot() == before);
    EXPECT_TRUE(status.reads().empty());
}

// The page's start is page x page size in 16 bits, whatever the two words
// hold: page FFFFh of FFFFh bytes starts at offset 1 on a colour adapter.
TEST_P(DirectPrint, PageStartWrapsInSixteenBits) {
    m->memory().write16(kBda, KEEL_BDA(video_page_size), 0xFFFF);
    qprint("x", 1, 1, -1, 1);
    EXPECT_EQ(m->memory().peek16(video_segment(), colour() ? 1 : 0) & 0xFF, 'x');
}

// With the fast flag 0 every cell store follows its own retrace wait, with
// interrupts off across both halves; on both adapter kinds.
TEST_P(DirectPrint, SlowPathWaitsForRetraceBeforeEveryCell) {
    const std::string text = "retrace";
    status.watch(video_segment(), cell_offset(5, 1), 80);
    xqprint("XQPRINT", text, 5, 1, 0x1F, 0, 0);
    const auto waits = status.waits();
    ASSERT_EQ(waits.size(), text.size());
    std::size_t reads = 0;
    for (std::size_t k = 0; k < waits.size(); ++k) {
        for (const auto& read : waits[k]) {
            EXPECT_EQ(read.changed_cells, k) << k;  // no cell stored before its wait
            EXPECT_FALSE(read.interrupts_enabled) << k;
        }
        reads += waits[k].size();
    }
    EXPECT_EQ(reads, status.reads().size());  // no read outside a wait
    EXPECT_TRUE(m->interrupts_enabled());

    status.clear();
    xqprint("XQPRINTOVER", "a b c", 6, 1, 0x1F, 0, 0);
    EXPECT_EQ(status.waits().size(), 3u);  // no wait for a skipped blank

    status.clear();
    qprint(text, 7, 1, 0, 1);
    xqprint("XQPRINT", text, 7, 1, 0x1F, 0, 256);  // the whole word is tested
    EXPECT_TRUE(status.reads().empty());
}

// A status port with nothing behind it reads FFh: the first wait gives up
// after two frames' time and the rest of the text goes out without waiting.
TEST_P(DirectPrint, SlowPathEndsWhenNoStatusPortAnswers) {
    remove_status_port();
    const std::uint64_t before = m->clock().now();
    xqprint("XQPRINT", std::string(80, 'k'), 1, 1, 0x70, 0, 0);
    EXPECT_LT(m->clock().now() - before, Clock::kHz / 10);
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(cell(1, c), 0x7000 | 'k');
    EXPECT_TRUE(m->interrupts_enabled());
}

TEST_P(DirectPrint, WhatTheBiosReadsBack) {
    xqprint("XQPRINT", "BIOS", 10, 20, 0x2F, 0, 1);
    for (int k = 0; k < 4; ++k) {
        call_int(0x10, {0x0200, 0, 0, static_cast<std::uint16_t>(9 << 8 | (19 + k))});
        const Registers r = call_int(0x10, {0x0800});
        EXPECT_EQ(r.al(), "BIOS"[k]);
        EXPECT_EQ(r.ah(), 0x2F);
    }
}

TEST_P(DirectPrint, HiliteSetsAttributesOfTheActivePage) {
    if (colour()) m->memory().write16(kBda, KEEL_BDA(video_page_start), 4096);  // page 1 shown
    const int page = colour() ? 1 : 0;
    status.watch(video_segment(), cell_offset(8, 1, page), 80);
    std::vector<std::uint8_t> expected = video_snapshot();
    for (int c = 5; c <= 15; ++c)
        expect_byte(expected, static_cast<std::uint16_t>(cell_offset(8, c, page) + 1), 0x5A);
    host->call("HILITE", {i(8), i(5), i(15), i(0x5A)});
    EXPECT_TRUE(video_snapshot() == expected);
    // On colour each attribute store waits, interrupts going off between the
    // two halves of the wait (after the read that sees the bit clear);
    // monochrome never waits.
    if (colour()) {
        const auto waits = status.waits();
        ASSERT_EQ(waits.size(), 11u);
        for (std::size_t k = 0; k < waits.size(); ++k) {
            bool first_half = true;
            for (const auto& read : waits[k]) {
                EXPECT_EQ(read.changed_cells, k);
                EXPECT_EQ(read.interrupts_enabled, first_half) << k;
                if ((read.value & 1) == 0) first_half = false;
            }
        }
    } else {
        EXPECT_TRUE(status.reads().empty());
    }
    // Last column before the first: no cells.
    const std::vector<std::uint8_t> before = video_snapshot();
    host->call("HILITE", {i(8), i(15), i(14), i(0x11)});
    EXPECT_TRUE(video_snapshot() == before);
}

TEST_P(DirectPrint, BigprintDrawsTheRomPatterns) {
    const std::vector<std::uint8_t> before = video_snapshot();
    host->call("BIGPRINT", {A::string(str("A\x01")), A::string(str("*#")), i(3), i(5), i(0x1E)});
    std::vector<std::uint8_t> expected = before;
    int last_row = 0, last_column = 0;
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 2; ++k)
            for (int bit = 0; bit < 8; ++bit)
                if (font_row(k == 0 ? 'A' : 1, r) & (0x80 >> bit)) {
                    const int row = 3 + r, column = 5 + 8 * k + bit;
                    expect_cell(expected, cell_offset(row, column), 0x1E00 | '*');
                    last_row = row, last_column = column;
                }
    EXPECT_TRUE(video_snapshot() == expected);
    // The cursor stays on the last cell drawn.
    EXPECT_EQ(m->memory().read16(kBda, KEEL_BDA(cursor_position)), (last_row - 1) << 8 | (last_column - 1));

    host->call("BIGPRINT", {A::string(str("A")), A::string(str("")), i(3), i(5), i(0x1E)});
    for (int bit = 0; bit < 8; ++bit)
        if (font_row('A', 0) & (0x80 >> bit)) {
            EXPECT_EQ(cell(3, 5 + bit), 0x1E00 | 0xDB);
        }

    const std::vector<std::uint8_t> now = video_snapshot();
    host->call("BIGPRINT", {A::string(str("")), A::string(str("*")), i(3), i(5), i(0x1E)});
    EXPECT_TRUE(video_snapshot() == now);
}

TEST_P(DirectPrint, BkspaceErasesBeforeTheCursor) {
    struct Case {
        int cursor_row, cursor_column;  // BIOS, 0-based
        int row, column;                // reported, 1-based
    } cases[] = {{4, 9, 5, 9}, {4, 0, 4, 80}, {0, 0, 1, 1}, {24, 79, 25, 79}};
    for (const Case& c : cases) {
        m->memory().write16(kBda, KEEL_BDA(cursor_position),
                            static_cast<std::uint16_t>(c.cursor_row << 8 | c.cursor_column));
        put_cell(c.row, c.column, 0x1741);
        IntegerRef row = integer(-1), column = integer(-1);
        host->call("BKSPACE", {A::integer(row), A::integer(column)});
        EXPECT_EQ(get(row), c.row);
        EXPECT_EQ(get(column), c.column);
        EXPECT_EQ(cell(c.row, c.column), 0x1720);  // a blank, the attribute kept
    }
}

TEST_P(DirectPrint, InschrAndDelchrShiftTheRow) {
    // Row 3 of page 0: cell k holds character 'A'+k with attribute k.
    for (int k = 1; k <= 80; ++k) put_cell(3, k, static_cast<std::uint16_t>((k << 8) | ('0' + k % 64)));
    auto row_of = [&] {
        std::vector<std::uint16_t> v;
        for (int k = 1; k <= 80; ++k) v.push_back(cell(3, k));
        return v;
    };
    const std::vector<std::uint16_t> original = row_of();
    struct Case {
        const char* routine;
        int column;
    } cases[] = {{"INSCHR", 1}, {"INSCHR", 40}, {"INSCHR", 80},
                 {"DELCHR", 1}, {"DELCHR", 40}, {"DELCHR", 80}};
    for (const Case& c : cases) {
        for (int k = 1; k <= 80; ++k) put_cell(3, k, original[k - 1]);
        std::vector<std::uint8_t> expected = video_snapshot();
        std::vector<std::uint16_t> row = original;
        const std::size_t at = static_cast<std::size_t>(c.column - 1);
        if (std::string_view(c.routine) == "INSCHR") {
            row.insert(row.begin() + static_cast<long>(at), original[at]);
            row.pop_back();
            row[at] = static_cast<std::uint16_t>((row[at] & 0xFF00) | ' ');
        } else {
            row.erase(row.begin() + static_cast<long>(at));
            row.push_back(static_cast<std::uint16_t>((original[79] & 0xFF00) | ' '));
        }
        for (int k = 1; k <= 80; ++k) expect_cell(expected, cell_offset(3, k), row[k - 1]);
        host->call(c.routine, {i(3), i(c.column)});
        EXPECT_TRUE(video_snapshot() == expected) << c.routine << " " << c.column;
    }
}

// A screen written through the routines is what the page holds and
// the front end's show, on both adapter kinds.
class ScreenDump : public testing::VideoTest, public ::testing::WithParamInterface<Adapter> {
  protected:
    void SetUp() override { power_on_video(GetParam()); }
};

TEST_P(ScreenDump, TheFrontEndShowsWhatTheRoutinesWrote) {
    host->call("XQPRINT", {A::string(str("Hello, world")), i(1), i(1), i(0x1F), i(0), i(0)});
    host->call("QPRINT", {A::string(str("\xC4\xC4 QPRINT")), i(2), A::value(5), i(0), i(1)});
    host->call("XQPRINTOVER", {A::string(str("x  z")), i(2), i(5), i(0x70), i(0), i(0)});
    host->call("QPRINT", {A::string(str("end")), i(25), A::value(78), i(0), i(0)});
    host->call("INSCHR", {i(1), i(6)});
    // The page as the BIOS data area places it, read without side effects.
    const Memory& mem = m->memory();
    const std::uint16_t segment = mem.peek16(0x40, KEEL_BDA(crt_port)) == 0x3B4 ? 0xB000 : 0xB800;
    const std::uint16_t start = mem.peek16(0x40, KEEL_BDA(video_page_start));
    const int columns = mem.peek16(0x40, KEEL_BDA(video_columns));
    const int rows = mem.peek8(linear(0x40, KEEL_BDA(video_rows))) + 1;
    std::vector<std::string> bios_rows;
    for (int r = 0; r < rows; ++r) {
        std::string row;
        for (int c = 0; c < columns; ++c)
            row += static_cast<char>(
                mem.peek8(linear(segment, static_cast<std::uint16_t>(start + 2 * (r * columns + c)))));
        bios_rows.push_back(row);
    }
    ASSERT_EQ(bios_rows.size(), 25u);
    std::vector<std::string> expected(25, std::string(80, ' '));
    expected[0].replace(0, 13, "Hello , world");  // INSCHR opened column 6
    expected[1].replace(4, 9, "x\xC4 zPRINT");    // XQPRINTOVER skipped its blanks
    expected[24].replace(77, 3, "end");
    for (int r = 0; r < 25; ++r)
        EXPECT_EQ(bios_rows[static_cast<std::size_t>(r)], expected[static_cast<std::size_t>(r)]) << r + 1;

    const std::string dump = front::screen_text(front::take_snapshot(m->memory(), front::StandardVideo{}));
    std::string lines;
    for (std::string row : expected) {
        while (!row.empty() && row.back() == ' ') row.pop_back();
        std::string utf8;
        for (char ch : row) utf8 += ch == '\xC4' ? std::string("\u2500") : std::string(1, ch);
        lines += utf8 + "\n";
    }
    EXPECT_EQ(dump, lines);
}

INSTANTIATE_TEST_SUITE_P(Adapters, ScreenDump, ::testing::Values(Adapter::kColour, Adapter::kMono),
                         testing::adapter_name);

// On a CGA the retrace wait takes the time the CGA's scanning gives it: each
// cell goes into the horizontal retrace at the start of the next visible
// line, so that 80 cells take 80 visible lines.
class CgaRetrace : public testing::VideoTest {
  protected:
    void SetUp() override { power_on_video(Adapter::kColour, testing::Card::kCga); }
    // The CGA's scanning (IBM Color/Graphics Monitor Adapter): a 14.31818 MHz
    // dot clock, 912 dots a line of which 640 shown, 262 lines of which 200.
    static constexpr std::uint64_t kDotHz = 14318180, kDotsPerLine = 912, kVisibleDots = 640;
    static constexpr std::uint64_t kLines = 262, kVisibleLines = 200;
    struct Position {
        std::uint64_t line;  // lines scanned since power-on
        std::uint64_t dot;
    };
    static Position position(std::uint64_t cycles) {
        const auto dots =
            static_cast<std::uint64_t>(static_cast<unsigned __int128>(cycles) * kDotHz / Clock::kHz);
        return {dots / kDotsPerLine, dots % kDotsPerLine};
    }
    static std::uint64_t next_visible_line(std::uint64_t line) {
        ++line;
        return line % kLines < kVisibleLines ? line : (line / kLines + 1) * kLines;
    }
};

TEST_F(CgaRetrace, FastFlagZeroTakesOneVisibleLineACell) {
    const std::uint64_t before = m->clock().now();
    host->call("XQPRINT", {A::string(str(std::string(80, 'c'))), i(1), i(1), i(0x1E), i(0), i(0)});
    const std::uint64_t elapsed = m->clock().now() - before;
    const auto waits = status.waits();
    ASSERT_EQ(waits.size(), 80u);
    std::uint64_t line = 0;
    for (std::size_t k = 0; k < waits.size(); ++k) {
        const Position p = position(waits[k].back().time);
        EXPECT_LT(p.line % kLines, kVisibleLines) << k;  // a horizontal retrace, not the vertical one
        EXPECT_GE(p.dot, kVisibleDots) << k;
        EXPECT_LT(p.dot, kVisibleDots + 64) << k;  // seen within a few reads of its start
        if (k > 0) {
            EXPECT_EQ(p.line, next_visible_line(line)) << k;
        }
        line = p.line;
    }
    // 80 lines of 63.7 microseconds, and at most one vertical blank of 62.
    const std::uint64_t line_cycles = kDotsPerLine * Clock::kHz / kDotHz;
    EXPECT_GE(elapsed, 79 * line_cycles);
    EXPECT_LE(elapsed, (81 + kLines - kVisibleLines) * line_cycles);
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(cell(1, c), 0x1E00 | 'c');

    // With the flag set the text goes out at once.
    status.clear();
    const std::uint64_t fast_start = m->clock().now();
    host->call("XQPRINT", {A::string(str(std::string(80, 'f'))), i(2), i(1), i(0x1E), i(0), i(1)});
    EXPECT_TRUE(status.reads().empty());
    EXPECT_LT(m->clock().now() - fast_start, line_cycles);
}

INSTANTIATE_TEST_SUITE_P(Adapters, DirectPrint, ::testing::Values(Adapter::kColour, Adapter::kMono),
                         testing::adapter_name);

}  // namespace
}  // namespace keel
