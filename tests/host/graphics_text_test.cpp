// Text in the graphics modes: SCREEN 3's 9 x 14 cells drawn from the ROM's
// 8 x 14 font on the Hercules page (PRINT, LOCATE, the cursor functions,
// scrolling, INPUT's echo, SCREEN()), checked in screenshots against the
// page the test draws from the font; the background of rows scrolled in
// a graphics mode; and the screen modes each adapter and monitor allow,
// SCREEN 10 on a VGA with a monochrome monitor among them.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/basic/interpreter.hpp"
#include "host/basic/parser.hpp"
#include "host/basic/text.hpp"
#include "platform/bios/fonts.hpp"
#include "platform/devices/video.hpp"
#include "support/machine_fixture.hpp"
#include "support/png_file.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using Adapter = MachineConfig::VideoSettings::Adapter;
constexpr int kWidth = 720, kHeight = 348;

// A Hercules page as lit and dark pixels.
struct Page {
    std::vector<bool> lit = std::vector<bool>(kWidth * kHeight);
    bool at(int x, int y) const { return lit[static_cast<std::size_t>(y * kWidth + x)]; }
    void set(int x, int y, bool on) {
        if (x < kWidth && y < kHeight) lit[static_cast<std::size_t>(y * kWidth + x)] = on;
    }
    // Text from (row, column), counted from 1, as the card's text mode
    // would show it: the glyph in the cell's first eight columns, the ninth
    // repeating the eighth for the line-drawing codes.
    void text(int row, int column, const std::string& s) {
        const auto font = bios::font8x14();
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<std::uint8_t>(s[i]);
            const int x0 = (column - 1 + static_cast<int>(i)) * 9, y0 = (row - 1) * 14;
            for (int y = 0; y < 14; ++y) {
                const std::uint8_t g = font[static_cast<std::size_t>(c * 14 + y)];
                for (int b = 0; b < 8; ++b) set(x0 + b, y0 + y, (g >> (7 - b)) & 1);
                set(x0 + 8, y0 + y, c >= 0xC0 && c <= 0xDF && (g & 1));
            }
        }
    }
};

// The first difference of two pages, for the failure message.
std::string difference(const Page& got, const Page& want) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (got.at(x, y) != want.at(x, y))
                return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") of cell row " +
                       std::to_string(y / 14 + 1) + ", column " + std::to_string(x / 9 + 1) + " is " +
                       (got.at(x, y) ? "lit" : "dark");
    return "";
}

MachineConfig hercules() {
    MachineConfig c = testing::test_config();
    c.video.adapter = Adapter::kHercules;
    return c;
}

struct Shot {
    int status = 0;
    std::string err;
    Page page;
};

// Runs a program on the Hercules card, PRINT on the screen, and reads the
// screenshot it ends on.
Shot run_herc(const std::string& name, const std::string& source, const std::string& keys = "") {
    RunOptions o = testing::runner_options(source, keys);
    o.config = hercules();
    o.print = PrintTarget::kScreen;
    o.screenshot = ::testing::TempDir() + "/herc_" + name + ".png";
    const testing::RunResult r = testing::run_with(o);
    Shot s;
    s.status = r.status;
    s.err = r.err;
    if (r.status != 0) return s;
    const testing::RgbPicture pic = testing::read_png(o.screenshot);
    EXPECT_EQ(pic.width % kWidth, 0);
    EXPECT_EQ(pic.height % kHeight, 0);
    const int sx = pic.width / kWidth, sy = pic.height / kHeight;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y * sy) * pic.width + x * sx) * 3;
            s.page.set(x, y, pic.rgb[i] + pic.rgb[i + 1] + pic.rgb[i + 2] > 0);
        }
    return s;
}

TEST(HerculesText, PrintLocateAndTheCursorFunctionsDrawFontCells) {
    // A box of line-drawing characters joins up through the ninth column;
    // the 25th row shows its first 12 lines, the rest past the page's foot.
    const Shot s = run_herc("print",
                            "SCREEN 3\nLOCATE 2, 5: PRINT \"Hi!\";: PRINT CSRLIN; POS(0)\n"
                            "PRINT CHR$(218); STRING$(3, 196); CHR$(191)\n"
                            "LOCATE 25, 70: PRINT \"gjpqy|\";");
    ASSERT_EQ(s.status, 0) << s.err;
    Page want;
    want.text(2, 5, "Hi! 2  11 ");
    want.text(3, 1, "\xDA\xC4\xC4\xC4\xBF");
    want.text(25, 70, "gjpqy|");
    EXPECT_EQ(difference(s.page, want), "");
}

TEST(HerculesText, TextClearsItsCellsBackgroundAndReadsBack) {
    // Foreground pixels on, the rest of the cell off, over what was drawn;
    // SCREEN() finds the character from its pixels; COLOR has no meaning
    // in this mode, as in QuickBASIC.
    const Shot s = run_herc("cells",
                            "SCREEN 3\nLINE (0,0)-(719,13), 1, BF\nLOCATE 1, 3: PRINT \"Ab\";\n"
                            "LOCATE 2, 1: PRINT SCREEN(1, 3); SCREEN(1, 4); SCREEN(1, 1)");
    ASSERT_EQ(s.status, 0) << s.err;
    Page want;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < kWidth; ++x) want.set(x, y, true);
    want.text(1, 3, "Ab");
    want.text(2, 1, " 65  98  219 ");  // a lit cell is the full block
    EXPECT_EQ(difference(s.page, want), "");
    const Shot c = run_herc("color", "SCREEN 3\nCOLOR 1");
    EXPECT_EQ(c.status, 3);
    EXPECT_NE(c.err.find("Illegal function call"), std::string::npos) << c.err;
}

TEST(HerculesText, PrintScrollsThePageAndClsClearsIt) {
    // 26 lines scroll the page up twice: 3 to 26 fill rows 1-24, the last
    // left empty for the cursor; what was drawn scrolls with the text, and
    // CLS first cleared a page drawn full.
    const Shot s = run_herc("scroll",
                            "SCREEN 3\nLINE (0,0)-(719,347), 1, BF\nCLS\nPSET (700, 100), 1\n"
                            "FOR i = 1 TO 26: PRINT i: NEXT");
    ASSERT_EQ(s.status, 0) << s.err;
    Page want;
    for (int row = 1; row <= 24; ++row) want.text(row, 1, " " + std::to_string(row + 2) + " ");
    want.set(700, 100 - 2 * 14, true);
    EXPECT_EQ(difference(s.page, want), "");
}

TEST(HerculesText, InputEchoesOnThePageAndPagesKeepTheirText) {
    // INPUT shows the line as it is typed, a mistake rubbed out.
    const Shot in = run_herc("input", "SCREEN 3\nINPUT \"N\"; n\nPRINT n * 2", "4x{BKSP}2{ENTER}");
    ASSERT_EQ(in.status, 0) << in.err;
    Page typed;
    typed.text(1, 1, "N? 42");
    typed.text(2, 1, " 84 ");
    EXPECT_EQ(difference(in.page, typed), "");
    // Text goes to the active page, whichever one shows.
    const std::string pages = "SCREEN 3, , 1, 0\nPRINT \"back\"\nSCREEN 3, , 0, 1\nPRINT \"front\"\n";
    Page back, front;
    back.text(1, 1, "back");
    front.text(2, 1, "front");
    const Shot one = run_herc("page1", pages);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(difference(one.page, back), "");
    const Shot zero = run_herc("page0", pages + "SCREEN 3, , 0, 0");
    ASSERT_EQ(zero.status, 0) << zero.err;
    EXPECT_EQ(difference(zero.page, front), "");
}

TEST(GraphicsText, RowsScrolledInAreTheBackground) {
    // Whatever COLOR the text is in, the rows that scroll in are colour 0.
    RunOptions o = testing::runner_options(
        "SCREEN 12\nCOLOR 14\nFOR i = 1 TO 40: PRINT i: NEXT\nCOLOR 2\nFOR i = 1 TO 3: PRINT \"x\": NEXT");
    o.print = PrintTarget::kScreen;
    o.screenshot = ::testing::TempDir() + "/scrolled.png";
    ASSERT_EQ(testing::run_with(o).status, 0);
    const testing::RgbPicture pic = testing::read_png(o.screenshot);
    const int sx = pic.width / 640, sy = pic.height / 480;
    int lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 40; x < 640; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y * sy) * pic.width + x * sx) * 3;
            lit += pic.rgb[i] + pic.rgb[i + 1] + pic.rgb[i + 2] > 0;
        }
    EXPECT_EQ(lit, 0);
}

// The SCREEN modes QuickBASIC allows on each adapter and monitor; the
// others are an illegal function call.
TEST(GraphicsModes, EachAdapterAndMonitorAllowsItsModes) {
    struct Case {
        const char* name;
        Adapter adapter;
        bool mono;
        std::set<int> modes;
    };
    const Case cases[] = {
        {"MDA", Adapter::kMda, false, {0}},
        {"Hercules", Adapter::kHercules, false, {0, 3}},
        {"CGA", Adapter::kCga, false, {0, 1, 2}},
        {"EGA", Adapter::kEga, false, {0, 1, 2, 7, 8, 9}},
        {"EGA monochrome", Adapter::kEga, true, {0, 10}},
        {"VGA", Adapter::kVga, false, {0, 1, 2, 7, 8, 9, 10, 11, 12, 13}},
        {"VGA monochrome", Adapter::kVga, true, {0, 1, 2, 7, 8, 9, 10, 11, 12, 13}},
    };
    for (const Case& c : cases)
        for (int mode : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13}) {
            RunOptions o = testing::runner_options("SCREEN " + std::to_string(mode) + "\nSCREEN 0");
            o.config.video.adapter = c.adapter;
            o.config.video.monochrome = c.mono;
            const testing::RunResult r = testing::run_with(o);
            const bool allowed = c.modes.count(mode) != 0;
            EXPECT_EQ(r.status, allowed ? 0 : 3) << c.name << ", SCREEN " << mode << ": " << r.err;
            if (!allowed) {
                EXPECT_NE(r.err.find("Illegal function call"), std::string::npos) << r.err;
            }
        }
}

// SCREEN 10 on a VGA with a monochrome monitor: mode 0Fh, its two bits of
// colour in planes 0 and 2; shown in greys; SCREEN 0 goes back to mode 7.
TEST(GraphicsModes, Screen10OnAMonochromeVga) {
    MachineConfig cfg = testing::test_config();
    cfg.video.adapter = Adapter::kVga;
    cfg.video.monochrome = true;
    const std::string draw = "SCREEN 10\nFOR c = 1 TO 3: LINE (c * 20, 10)-STEP(9, 9), c, BF: NEXT\n";
    RunOptions o = testing::runner_options(draw + "DEF SEG = 0: PRINT PEEK(&H449); POINT(45, 15)");
    o.config = cfg;
    o.screenshot = ::testing::TempDir() + "/mono10.png";
    const testing::RunResult r = testing::run_with(o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, " 15  2 \n");
    const testing::RgbPicture pic = testing::read_png(o.screenshot);
    ASSERT_EQ(pic.width % 640, 0);
    ASSERT_EQ(pic.height % 350, 0);
    const int sx = pic.width / 640, sy = pic.height / 350;
    auto rgb = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y * sy) * pic.width + x * sx) * 3;
        return std::array<int, 3>{pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]};
    };
    EXPECT_EQ(rgb(5, 5), (std::array<int, 3>{0, 0, 0}));
    for (int c = 1; c <= 3; ++c) {
        const auto p = rgb(c * 20 + 4, 14);
        EXPECT_GT(p[0], 0) << c;
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << c << ": a grey";
    }

    // The machine's planes: colour 1 in plane 0, colour 2 in plane 2.
    Machine m(cfg);
    Host host(m);
    const basic::Program p = basic::parse(basic::source_to_cp437(draw + "SCREEN 10\n"), "T.BAS");
    std::ostringstream out;
    basic::StreamConsole console(out);
    basic::Interpreter in(p, host, console);
    EXPECT_EQ(in.run(), 0);
    const std::uint16_t row = 12 * 80;  // y = 12
    for (int plane : {0, 1, 2, 3}) {
        const int one = m.video().plane_byte(plane, static_cast<std::uint16_t>(row + 20 / 8)) & 0x08;
        const int two = m.video().plane_byte(plane, static_cast<std::uint16_t>(row + 40 / 8)) & 0x80;
        EXPECT_EQ(one != 0, plane == 0) << plane;
        EXPECT_EQ(two != 0, plane == 2) << plane;
    }
    RunOptions back = testing::runner_options(draw + "SCREEN 0\nDEF SEG = 0: PRINT PEEK(&H449)");
    back.config = cfg;
    const testing::RunResult b = testing::run_with(back);
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.out, " 7 \n");
}

}  // namespace
}  // namespace keel
