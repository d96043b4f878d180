// The graphics statements against pixel sets the tests work out: lines,
// styles and boxes, circles and arcs, the flood fill with colours and
// tiles, DRAW's paths, views and windows; GET's array bytes and PUT's
// actions; what the BIOS and a program reading video memory see; every
// mode's screenshot; and the errors QuickBASIC gives.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

#include "host/basic/interpreter.hpp"
#include "host/basic/parser.hpp"
#include "host/basic/text.hpp"
#include "platform/devices/video.hpp"
#include "support/dos_fixture.hpp"
#include "support/machine_fixture.hpp"
#include "support/png_file.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using Pixel = std::pair<int, int>;

// A program run on a machine that outlives it, so that the test can look
// at the screen it left.
struct Drawn {
    std::unique_ptr<Machine> m;
    std::unique_ptr<Host> host;
    std::string out, err;

    // The pixel as the BIOS's read dot service (int 10h 0Dh) reads it.
    int at(int x, int y, int page = 0) {
        Registers r = testing::call_int(*m, 0x10,
                                        {.ax = 0x0D00,
                                         .bx = static_cast<std::uint16_t>(page << 8),
                                         .cx = static_cast<std::uint16_t>(x),
                                         .dx = static_cast<std::uint16_t>(y)});
        return r.al();
    }
    // The pixels of a colour in a rectangle.
    std::set<Pixel> lit(int colour, int x1 = 0, int y1 = 0, int x2 = 639, int y2 = 479) {
        std::set<Pixel> s;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (at(x, y) == colour) s.emplace(x, y);
        return s;
    }
};

Drawn draw(const std::string& source, MachineConfig config = testing::test_config()) {
    Drawn d;
    d.m = std::make_unique<Machine>(config);
    d.host = std::make_unique<Host>(*d.m);
    const basic::Program p = basic::parse(basic::source_to_cp437(source), "T.BAS");
    std::ostringstream out;
    basic::StreamConsole console(out);
    basic::Interpreter in(p, *d.host, console);
    try {
        in.run();
    } catch (const basic::RuntimeError& e) {
        d.err = e.what();
    }
    d.out = out.str();
    return d;
}

TEST(GraphicsLines, LineSetsThePixelsFromEndToEnd) {
    Drawn d = draw(
        "SCREEN 12\nLINE (10,10)-(20,10), 1\nLINE (30,5)-(30,9), 2\nLINE (40,0)-(44,4), 3\n"
        "LINE (100,0)-(110,4), 4\nLINE (0,50)-(15,50), 5, , &HF0F0\nLINE (200,100)-STEP(-5,0), 6");
    ASSERT_EQ(d.err, "");
    std::set<Pixel> h, v, diag, shallow, styled, back;
    for (int x = 10; x <= 20; ++x) h.emplace(x, 10);
    for (int y = 5; y <= 9; ++y) v.emplace(30, y);
    for (int i = 0; i <= 4; ++i) diag.emplace(40 + i, i);
    for (int i = 0; i <= 10; ++i) shallow.emplace(100 + i, static_cast<int>(std::lround(0.4 * i)));
    for (int x : {0, 1, 2, 3, 8, 9, 10, 11}) styled.emplace(x, 50);
    for (int x = 195; x <= 200; ++x) back.emplace(x, 100);
    EXPECT_EQ(d.lit(1, 0, 0, 60, 20), h);
    EXPECT_EQ(d.lit(2, 0, 0, 60, 20), v);
    EXPECT_EQ(d.lit(3, 0, 0, 60, 20), diag);
    EXPECT_EQ(d.lit(4, 90, 0, 120, 10), shallow);
    EXPECT_EQ(d.lit(5, 0, 45, 20, 55), styled);
    EXPECT_EQ(d.lit(6, 190, 95, 205, 105), back);
}

TEST(GraphicsLines, BoxesAndFilledBoxes) {
    Drawn d = draw("SCREEN 12\nLINE (10,10)-(19,14), 7, B\nLINE (40,10)-(30,14), 9, BF");
    EXPECT_EQ(d.lit(7, 0, 0, 50, 20).size(), 2u * 10 + 2 * 5 - 4);
    EXPECT_EQ(d.at(15, 12), 0);  // a box is hollow
    EXPECT_EQ(d.lit(9, 0, 0, 50, 20).size(), 11u * 5);
}

TEST(GraphicsCircles, CircleLiesOnItsRadiusAndIsSymmetric) {
    Drawn d = draw("SCREEN 12\nCIRCLE (100,100), 40, 15");
    const auto s = d.lit(15, 50, 50, 150, 150);
    ASSERT_FALSE(s.empty());
    for (auto [x, y] : s) {
        const double r = std::hypot(x - 100, y - 100);
        EXPECT_LT(std::abs(r - 40), 0.75) << x << "," << y;
        EXPECT_TRUE(s.count({200 - x, y}) && s.count({x, 200 - y}) &&
                    s.count({100 + (y - 100), 100 + (x - 100)}))
            << x << "," << y;
    }
    for (int x = 60; x <= 140; ++x) {  // no column of the circle is missing
        bool any = false;
        for (int y = 55; y <= 100; ++y) any = any || s.count({x, y});
        EXPECT_TRUE(any) << x;
    }
}

TEST(GraphicsCircles, ArcsRadiusLinesAndAspect) {
    // The first quadrant only (anticlockwise from the right, y up); a
    // negative start draws the radius to it; SCREEN 1's default aspect
    // squeezes the height.
    Drawn d =
        draw("SCREEN 12\nCIRCLE (300,100), 40, 15, 0, 1.5708\nCIRCLE (300,300), 40, 14, -1.5708, 3.1416");
    for (auto [x, y] : d.lit(15, 250, 50, 350, 150)) EXPECT_TRUE(x >= 300 && y <= 100) << x << "," << y;
    EXPECT_EQ(d.at(300, 280), 14);  // on the radius up to the start
    EXPECT_EQ(d.at(300, 340), 0);   // the lower half is not drawn
    Drawn c = draw("SCREEN 1\nCIRCLE (160,100), 50, 3");
    int top = 100, left = 160;
    for (auto [x, y] : c.lit(3, 100, 40, 220, 160)) top = std::min(top, y), left = std::min(left, x);
    EXPECT_EQ(left, 110);
    EXPECT_NEAR(100 - top, 50 * 4.0 / 3 * 200 / 320, 1);
}

TEST(GraphicsPaint, FillsUpToTheBorderAndNoFurther) {
    Drawn d = draw("SCREEN 12\nLINE (10,10)-(29,19), 4, B\nPAINT (15,15), 2, 4\nPSET (100,100), 4");
    EXPECT_EQ(d.lit(2, 0, 0, 40, 30).size(), 18u * 8);
    EXPECT_EQ(d.lit(4, 0, 0, 40, 30).size(), 2u * 20 + 2 * 10 - 4);
    EXPECT_EQ(d.at(5, 5), 0);
    // Painting outside fills around the box but not into it.
    Drawn o = draw("SCREEN 12\nVIEW SCREEN (0,0)-(49,39)\nLINE (10,10)-(29,19), 4, B\nPAINT (0,0), 1, 4");
    EXPECT_EQ(o.lit(1, 0, 0, 60, 45).size(), 50u * 40 - 20 * 10);
    EXPECT_EQ(o.at(15, 15), 0);
    EXPECT_EQ(o.at(55, 5), 0);  // outside the view
}

TEST(GraphicsPaint, TilesRepeatTheirRowsByPlane) {
    // A row's bytes are planes 0-3: row 0 colour 1, row 1 colour 2 (and,
    // in SCREEN 1, a byte is four pixels of two bits).
    Drawn d = draw(
        "SCREEN 12\nLINE (0,0)-(20,20), 15, B\n"
        "PAINT (5,5), CHR$(255) + STRING$(3, 0) + CHR$(0) + CHR$(255) + STRING$(2, 0), 15");
    for (int y = 1; y < 20; ++y)
        for (int x = 1; x < 20; ++x) ASSERT_EQ(d.at(x, y), y % 2 ? 2 : 1) << x << "," << y;
    Drawn c = draw("SCREEN 1\nLINE (0,0)-(20,20), 3, B\nPAINT (5,5), CHR$(&H1B), 3");
    for (int x = 1; x < 20; ++x) EXPECT_EQ(c.at(x, 5), x % 4) << x;  // 00 01 10 11
}

TEST(GraphicsDraw, PathsTurnsAndReturns) {
    Drawn d = draw(
        "SCREEN 12\nPSET (100,100), 15\nDRAW \"R10 D10 L10 U10\"\nDRAW \"BM200,200 C14 NE5 F5\"\n"
        "DRAW \"BM300,300 C13 TA90 R10\"\nPRINT POINT(0); POINT(1)");
    EXPECT_EQ(d.lit(15, 90, 90, 120, 120).size(), 40u);
    EXPECT_EQ(d.at(205, 195), 14);  // NE5: up and right, then back
    EXPECT_EQ(d.at(205, 205), 14);  // F5 from the start: down and right
    EXPECT_EQ(d.at(300, 290), 13);  // turned a quarter: R goes up
    EXPECT_EQ(d.out, " 300  290 \n");
}

TEST(GraphicsDraw, VarptrStringsAndNumbersDrawInPlace) {
    // X runs a string's commands where it stands; = gives a number's value,
    // negative ones too.
    const std::string path = "C14 R20 D7 BL5 NG6 TA45 U9";
    Drawn direct = draw("SCREEN 12\nPSET (100,100), 15\nDRAW \"" + path + " M-12,3\"");
    Drawn named = draw("SCREEN 12\nPSET (100,100), 15\np$ = \"" + path +
                       "\": x% = -12: y! = 3\nDRAW \"X\" + VARPTR$(p$) + \"M+=\" + VARPTR$(x%) + \",=\" + "
                       "VARPTR$(y!)");
    ASSERT_EQ(direct.err, "");
    ASSERT_EQ(named.err, "");
    EXPECT_EQ(named.lit(14), direct.lit(14));
    EXPECT_EQ(named.lit(14).size(), direct.lit(14).size());
    EXPECT_GT(direct.lit(14).size(), 40u);
    EXPECT_NE(draw("SCREEN 12\nDRAW \"X\" + CHR$(3)").err.find("Illegal function call"), std::string::npos);
}

TEST(GraphicsCoordinates, ViewsWindowsAndPmap) {
    Drawn d = draw(
        "SCREEN 12\nWINDOW (0,0)-(100,100)\nPSET (50,50), 15\n"
        "PRINT PMAP(0, 0); PMAP(100, 0); PMAP(0, 1); PMAP(100, 1); PMAP(639, 2); POINT(50, 50)\n"
        "WINDOW\nVIEW (100,200)-(199,299)\nPSET (0,0), 14\nPSET (150,150), 13\nPRINT POINT(0,0)");
    ASSERT_EQ(d.err, "");
    EXPECT_EQ(d.out, " 0  639  479  0  100  15 \n 14 \n");
    EXPECT_EQ(d.at(320, 240), 15);
    EXPECT_EQ(d.at(100, 200), 14);
    EXPECT_EQ(d.lit(13).size(), 0u);  // outside the view: clipped
}

// With a VIEW set, CLS alone and CLS 1 clear only the view; CLS 0 and
// CLS 2 the screen (2 its text rows, all of them here). Without a view
// CLS 1 clears the whole screen.
TEST(GraphicsCoordinates, ClsClearsTheViewOrTheScreen) {
    struct Case {
        const char* cls;
        bool view;
        int inside, outside;  // a pixel's colour inside the view and beside it after
    } cases[] = {
        {"CLS", true, 0, 4},   {"CLS 1", true, 0, 4},  {"CLS 0", true, 0, 0},
        {"CLS 2", true, 0, 0}, {"CLS 1", false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string view = c.view ? "VIEW SCREEN (100,100)-(199,199)\n" : "";
        Drawn d =
            draw("SCREEN 12\nLINE (0,0)-(639,479), 4, BF\n" + view + "LINE (0,0)-(639,479), 4, BF\n" + c.cls);
        ASSERT_EQ(d.err, "") << c.cls;
        EXPECT_EQ(d.at(150, 150), c.inside) << c.cls << " view " << c.view;
        EXPECT_EQ(d.at(50, 50), c.outside) << c.cls << " view " << c.view;
    }
}

// WIDTH in a graphics mode names the text size the mode has; the mode
// and what is drawn stay. The 8x8 font's rows are refused clearly.
TEST(GraphicsCoordinates, WidthInAGraphicsMode) {
    struct Case {
        int screen;
        const char* width;
        const char* err;
    } cases[] = {
        {12, "WIDTH 80: WIDTH 80, 30: WIDTH , 30", ""},
        {1, "WIDTH 40, 25", ""},
        {12, "WIDTH 40", "Illegal function call"},
        {1, "WIDTH 80", "Illegal function call"},
        {13, "WIDTH 40, 43", "Illegal function call"},
        {12, "WIDTH 80, 60", "Feature not supported: WIDTH 80, 60 in SCREEN 12"},
        {9, "WIDTH , 43", "Feature not supported: WIDTH 80, 43 in SCREEN 9"},
    };
    for (const Case& c : cases) {
        Drawn d =
            draw("SCREEN " + std::to_string(c.screen) + ": PSET (5, 5), 1\n" + c.width + "\nPSET (6, 6), 1");
        EXPECT_EQ(d.err, c.err) << c.width;
        EXPECT_EQ(d.at(5, 5), 1) << c.width;
        if (!*c.err) {
            EXPECT_EQ(d.at(6, 6), 1) << c.width;
        }
    }
}

TEST(GraphicsImages, GetWritesQuickBasicsArrayLayout) {
    // SCREEN 13: bits of a row (8 a pixel), rows, then a byte a pixel.
    Drawn d = draw(
        "SCREEN 13\nPSET (0,0), 1: PSET (1,0), 2: PSET (2,0), 3: PSET (0,1), 4\nDIM a%(10)\n"
        "GET (0,0)-(2,1), a%\nFOR i = 0 TO 4: PRINT HEX$(a%(i)); \" \";: NEXT");
    EXPECT_EQ(d.out, "18 2 201 403 0 ");
    // SCREEN 12: width in pixels, then each row's four planes, two bytes each.
    Drawn p = draw(
        "SCREEN 12\nPSET (0,0), 5: PSET (9,0), 10\nDIM a%(10)\nGET (0,0)-(9,0), a%\n"
        "FOR i = 0 TO 5: PRINT HEX$(a%(i)); \" \";: NEXT");
    EXPECT_EQ(p.out, "A 1 80 4000 80 4000 ");
}

TEST(GraphicsImages, PutActionsCombineWithTheScreen) {
    Drawn d = draw(
        "SCREEN 13\nPSET (0,0), 12\nDIM a%(10)\nGET (0,0)-(0,0), a%\nPSET (5,0), 10: PSET (6,0), 10: PSET "
        "(7,0), 10\n"
        "PUT (5,0), a%, PSET\nPUT (6,0), a%, AND\nPUT (7,0), a%\nPUT (8,0), a%, OR\nPUT (9,0), a%, XOR: PUT "
        "(9,0), a%\n"
        "PUT (10,0), a%, PRESET");
    ASSERT_EQ(d.err, "");
    EXPECT_EQ(d.at(5, 0), 12);
    EXPECT_EQ(d.at(6, 0), 10 & 12);
    EXPECT_EQ(d.at(7, 0), 10 ^ 12);
    EXPECT_EQ(d.at(8, 0), 12);
    EXPECT_EQ(d.at(9, 0), 0);
    EXPECT_EQ(d.at(10, 0), 255 - 12);
    EXPECT_EQ(draw("SCREEN 13\nDIM a%(10)\nGET (0,0)-(1,1), a%\nPUT (319,0), a%").err,
              "Illegal function call");
    EXPECT_EQ(draw("SCREEN 13\nDIM a%(1)\nGET (0,0)-(9,9), a%").err, "Illegal function call");
}

TEST(GraphicsMemory, ProgramsReadingVideoMemorySeeThePixels) {
    Drawn d = draw(
        "SCREEN 13\nPSET (5,3), 42\nDEF SEG = &HA000: PRINT PEEK(3 * 320 + 5)\n"
        "SCREEN 1\nPSET (1,0), 3\nDEF SEG = &HB800: PRINT PEEK(0)");
    EXPECT_EQ(d.out, " 42 \n 48 \n");
    MachineConfig herc = testing::test_config();
    herc.video.adapter = MachineConfig::VideoSettings::Adapter::kHercules;
    Drawn h = draw("SCREEN 3\nPSET (9,5), 1\nDEF SEG = &HB000: PRINT PEEK(&H2000 + 1 + 90)", herc);
    EXPECT_EQ(h.err, "");
    EXPECT_EQ(h.out, " 64 \n");
}

TEST(GraphicsModes, EachModeOnItsAdapterAndPages) {
    MachineConfig cga = testing::test_config();
    cga.video.adapter = MachineConfig::VideoSettings::Adapter::kCga;
    EXPECT_EQ(draw("SCREEN 1: SCREEN 2", cga).err, "");
    for (const char* illegal : {"SCREEN 7", "SCREEN 12", "SCREEN 13", "SCREEN 3", "SCREEN 4", "SCREEN 1,,1"})
        EXPECT_EQ(draw(illegal, cga).err, "Illegal function call") << illegal;
    EXPECT_EQ(draw("PSET (1,1)").err, "Illegal function call");  // text mode
    EXPECT_EQ(draw("SCREEN 2: COLOR 1").err, "Illegal function call");
    // Coordinates past the INTEGER range overflow rather than draw for ever.
    for (const char* far : {"SCREEN 12: LINE (0,0)-(1E9,1E9)", "SCREEN 12: CIRCLE (0,0), 1E9",
                            "SCREEN 12: DRAW \"S255 R32767 R32767\"", "SCREEN 12: PSET (-40000, 0)"})
        EXPECT_EQ(draw(far).err, "Overflow") << far;
    EXPECT_EQ(draw("SCREEN 12: LINE (-32000,-32000)-(32000,32000), 1: CIRCLE (320,240), 30000").err, "");
    // Drawing on page 1 while page 0 shows, then copied.
    Drawn d = draw(
        "SCREEN 7, , 1, 0\nPSET (3,3), 9\nSCREEN 7, , 0, 0\nPRINT POINT(3,3);\nPCOPY 1, 0\nPRINT POINT(3,3)");
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(d.out, " 0  9 \n");
}

TEST(GraphicsModes, PaletteAndColorReachTheAdaptersRegisters) {
    // EGA modes: a palette register takes a colour 0-63; VGA modes: the
    // DAC entry takes 65536 * blue + 256 * green + red; PALETTE USING sets
    // them from an array, -1 leaving one as it is.
    Drawn e = draw("SCREEN 7\nPALETTE 1, 4\nCOLOR 3, 2");
    ASSERT_EQ(e.err, "");
    EXPECT_EQ(e.m->video().attribute(1), 4);
    EXPECT_EQ(e.m->video().attribute(0), 2);  // the background is attribute 0's colour
    Drawn v = draw(
        "SCREEN 12\nPALETTE 2, 63 + 32 * 256 + 16 * 65536\n"
        "DIM p&(15): FOR i = 0 TO 15: p&(i) = -1: NEXT: p&(3) = 63 * 65536\nPALETTE USING p&(0)");
    ASSERT_EQ(v.err, "");
    EXPECT_EQ(v.m->video().dac(2, 0), 63);
    EXPECT_EQ(v.m->video().dac(2, 1), 32);
    EXPECT_EQ(v.m->video().dac(2, 2), 16);
    EXPECT_EQ(v.m->video().dac(3, 2), 63);
    EXPECT_EQ(v.m->video().dac(3, 0), 0);
    EXPECT_EQ(draw("SCREEN 12\nPALETTE 16, 0").err, "Illegal function call");
    EXPECT_EQ(draw("SCREEN 7\nPALETTE 1, 64").err, "Illegal function call");
}

TEST(GraphicsModes, ScreenshotsShowWhatWasDrawn) {
    struct ModeCase {
        int mode;
        int width, height, colour;
    };
    for (const ModeCase c : {ModeCase{1, 320, 200, 3},
                             {2, 640, 200, 1},
                             {7, 320, 200, 15},
                             {8, 640, 200, 14},
                             {9, 640, 350, 12},
                             {10, 640, 350, 3},
                             {11, 640, 480, 1},
                             {12, 640, 480, 10},
                             {13, 320, 200, 40}}) {
        RunOptions o =
            testing::runner_options("SCREEN " + std::to_string(c.mode) + "\nLINE (10,10)-(20,20), " +
                                    std::to_string(c.colour) + ", BF");
        o.screenshot = ::testing::TempDir() + "/mode" + std::to_string(c.mode) + ".png";
        ASSERT_EQ(testing::run_with(o).status, 0) << c.mode;
        const testing::RgbPicture pic = testing::read_png(o.screenshot);
        // The picture may double a mode's lines or columns for the display.
        ASSERT_EQ(pic.width % c.width, 0) << c.mode;
        ASSERT_EQ(pic.height % c.height, 0) << c.mode;
        const int sx = pic.width / c.width, sy = pic.height / c.height;
        auto rgb = [&](int x, int y) {
            const std::size_t i = (static_cast<std::size_t>(y * sy) * pic.width + x * sx) * 3;
            return pic.rgb[i] + pic.rgb[i + 1] + pic.rgb[i + 2];
        };
        EXPECT_GT(rgb(15, 15), 0) << c.mode;
        EXPECT_EQ(rgb(5, 5), 0) << c.mode;
        EXPECT_EQ(rgb(25, 15), 0) << c.mode;
    }
}

TEST(GraphicsFiles, BsaveAndBloadKeepTheScreen) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "bsave";
    std::filesystem::create_directories(dir);
    MachineConfig cfg = testing::test_config();
    cfg.drives[2] = dir.string();
    Drawn d = draw(
        "SCREEN 13\nPSET (7,7), 99\nDEF SEG = &HA000\nBSAVE \"PIC.BIN\", 0, 64000\nCLS\nPRINT POINT(7,7);\n"
        "BLOAD \"PIC.BIN\"\nPRINT POINT(7,7)",
        cfg);
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(d.out, " 0  99 \n");
    EXPECT_EQ(std::filesystem::file_size(dir / "PIC.BIN"), 64007u);
    EXPECT_EQ(draw("BLOAD \"NONE.BIN\"", cfg).err, "File not found");
}

// The words graphics shares with files, the keyboard and the text view:
// LINE and LINE INPUT, GET and PUT of arrays and of records, VIEW and VIEW
// PRINT, in one program under ON ERROR.
TEST(GraphicsFiles, SharedWordsKeepBothMeanings) {
    const testing::TempDir dir;
    MachineConfig cfg = testing::test_config();
    cfg.drives[2] = dir.path().string();
    Drawn d = draw(
        "ON ERROR GOTO trouble\n"
        "OPEN \"T.TXT\" FOR OUTPUT AS #1: PRINT #1, \"first line\": CLOSE #1\n"
        "OPEN \"T.TXT\" FOR INPUT AS #1: LINE INPUT #1, a$: CLOSE #1\n"
        "OPEN \"R.DAT\" FOR RANDOM AS #2 LEN = 2\nx% = 513: PUT #2, 1, x%: GET #2, 1, y%: CLOSE #2\n"
        "SCREEN 13\nVIEW (10,10)-(49,49)\nLINE (0,0)-(9,9), 5, BF\nDIM b%(100)\n"
        "GET (0,0)-(9,9), b%\nPUT (20,20), b%, PSET\nVIEW\nVIEW PRINT 2 TO 20\n"
        "PRINT a$; y%; POINT(35,35)\nERROR 5\nPRINT \"done\"\nEND\n"
        "trouble: PRINT \"err\"; ERR: RESUME NEXT",
        cfg);
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(d.out, "first line 513  5 \nerr 5 \ndone\n");
    EXPECT_EQ(d.at(15, 15), 5);
    EXPECT_EQ(d.at(35, 35), 5);
    EXPECT_EQ(d.at(25, 25), 0);
}

}  // namespace
}  // namespace keel
