// The graphics routines from BASIC programs under `keel run`: every routine
// called as a program calls it (HTESTPIXEL as a FUNCTION after DECLARE
// FUNCTION), and the screenshots of screens the printers and the Hercules
// routines drew compared pixel for pixel with the test's model of the text
// and the lines, in the colours of the adapter's registers.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "front/screen.hpp"
#include "platform/bios/fonts.hpp"
#include "support/png_file.hpp"
#include "support/runner_fixture.hpp"
#include "vidg/glyphs.hpp"

namespace keel {
namespace {

using testing::run_basic;
using testing::run_with;
using testing::runner_options;
using testing::RunResult;

TEST(GraphicsFromBasic, EveryRoutineIsCalledAsTheProgramDeclaresIt) {
    const RunResult r = run_basic(R"(DECLARE FUNCTION HTESTPIXEL% (x%, y%)
DEFINT A-Z
REDIM a(31999), b(31999)
s = VARSEG(a(0)): o = VARPTR(a(0)): s2 = VARSEG(b(0)): o2 = VARPTR(b(0))
SCREEN 1
CALL GQPRINT("two", 1, 1, 0)
CALL GXQPRINT("four", 2, 1, 3, 0)
CALL GXQPRINT1("font", 3, 1, 2, 1, 0)
CALL SETCGACOLOR(&H21)
CALL GRAFSAVE(s, o): CALL GRAFREST(s, o)
CALL DGCLEAR(s, o, 3)
CALL DGQPRINT(s, o, "virtual", 1, 1)
CALL DGXQPRINT(s, o, "virtual", 2, 1, 1)
CALL DGXQPRINT1(s, o, "virtual", 3, 1, 1, 2)
SCREEN 7: CALL EGASAVE7(s, o): CALL EGAREST7(s, o)
SCREEN 8: CALL EGASAVE8(s, o): CALL EGAREST8(s, o)
SCREEN 9: CALL EXQPRINTC("planes", 1, 1, 14, 1)
CALL EGASAVE9(s, o, s2, o2): CALL EGAREST9(s, o, s2, o2)
SCREEN 13: CALL SETVGACOLOR(1, 63, 0, 32): CALL GETVGACOLOR(1, r, g, bl)
CALL VGASAVE13(s, o): CALL VGAREST13(s, o)
PRINT r; g; bl
CALL HMODE(1): CALL HCLS(0): CALL HSETPIXEL(5, 5, 1): CALL HLINE(0, 0, 10, 10, 1)
CALL HPRINT("x", 40, 1)
PRINT HTESTPIXEL(5, 5); HTESTPIXEL(6, 5); HTESTPIXEL%(7, 7)
IF HTESTPIXEL(8, 8) THEN PRINT "lit"
CALL HMODE(0)
)");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, " 63  0  32 \n 1  0  1 \nlit\n");
    // HTESTPIXEL is a FUNCTION: declaring it a SUB is refused.
    const RunResult sub = run_basic("DECLARE SUB HTESTPIXEL (x%, y%)");
    EXPECT_EQ(sub.status, exit_status::kSyntaxError);
    EXPECT_NE(sub.err.find("HTESTPIXEL is a FUNCTION of the library"), std::string::npos) << sub.err;
}

// --- Screenshots -------------------------------------------------------------

using Rgb = front::Rgb;
using Picture = std::vector<Rgb>;  // row by row

struct Shot {
    const char* what;
    const char* adapter;
    int width, height;
    std::string program;
    // The screen the program leaves, from the model: a colour per pixel.
    std::function<Picture()> model;
};

// Text cells of a glyph source, as (row, column) from 0 and a code.
struct Text {
    int row, column;
    std::string text;
};

// A picture of a solid colour with text drawn in: pixel (x, y) of cell
// (r, c)'s glyph line k at x = 8c + bit, y = h r + k, each pixel by its
// glyph bit in one of two colours.
Picture with_text(int width, int height, Rgb paper, const Text& t, std::span<const std::uint8_t> font, int h,
                  Rgb ink, Rgb around) {
    Picture p(static_cast<std::size_t>(width * height), paper);
    for (std::size_t i = 0; i < t.text.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(t.text[i]);
        for (int k = 0; k < h; ++k)
            for (int bit = 0; bit < 8; ++bit) {
                const int x = 8 * (t.column + static_cast<int>(i)) + bit, y = h * t.row + k;
                const bool on = (font[static_cast<std::size_t>(code * h + k)] >> (7 - bit)) & 1;
                p[static_cast<std::size_t>(y * width + x)] = on ? ink : around;
            }
    }
    return p;
}

constexpr Rgb kBlack{}, kBlue{0, 0, 0xAA}, kCyan{0, 0xAA, 0xAA}, kMagenta{0xAA, 0, 0xAA},
    kWhite{0xAA, 0xAA, 0xAA}, kBrightWhite{0xFF, 0xFF, 0xFF}, kYellow{0xFF, 0xFF, 0x55};

TEST(GraphicsFromBasic, ScreenshotsShowWhatTheRoutinesDrew) {
    const auto rom = bios::font8x8();
    const Shot shots[] = {
        {"CGA 320x200, FONT8X8 in colours 3 on 1, palette 1 on blue", "cga", 320, 200,
         "SCREEN 1: CALL GXQPRINT1(\"Keel 0Aa\", 2, 3, 3, 1, 0): CALL SETCGACOLOR(&H21)",
         [] {
             // The pixel values 0-3 as palette 1 on a blue background shows them.
             return with_text(320, 200, kBlue, {1, 2, "Keel 0Aa"}, vidg::font8x8(), 8, kWhite, kCyan);
         }},
        {"CGA 320x200, the ROM font in colour 2", "cga", 320, 200,
         "SCREEN 1: CALL SETCGACOLOR(&H20): CALL GXQPRINT(\"ROM font\", 25, 33, 2, 0)",
         [&] {
             return with_text(320, 200, kBlack, {24, 32, "ROM font"}, rom, 8, kMagenta, kBlack);
         }},
        {"CGA 640x200", "cga", 640, 200, "SCREEN 2: CALL GQPRINT(\"Two colours\", 13, 70, 0)",
         [&] {
             return with_text(640, 200, kBlack, {12, 69, "Two colours"}, rom, 8, kBrightWhite, kBlack);
         }},
        {"VGA 640x480, colour 1 changed in the DAC", "vga", 640, 480,
         "SCREEN 12: CALL EXQPRINTC(\"Planes\", 2, 5, 14, 1): CALL SETVGACOLOR(1, 63, 32, 0)",
         [] {
             return with_text(640, 480, kBlack, {1, 4, "Planes"}, bios::font8x16(), 16, kYellow,
                              Rgb{0xFF, 0x81, 0x00});
         }},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.what);
        const std::string path = ::testing::TempDir() + "/keel-vidg-shot.png";
        RunOptions o = runner_options(s.program);
        o.print = PrintTarget::kScreen;
        o.screenshot = path;
        apply_setting(o.config, std::string("video.adapter=") + s.adapter);
        const RunResult r = run_with(o);
        ASSERT_EQ(r.err, "");
        const testing::RgbPicture png = testing::read_png(path);
        std::filesystem::remove(path);
        ASSERT_EQ(png.width, s.width);
        ASSERT_EQ(png.height, s.height);
        const Picture want = s.model();
        int wrong = 0;
        for (int i = 0; i < s.width * s.height && wrong < 5; ++i) {
            const Rgb got{png.rgb[3u * i], png.rgb[3u * i + 1], png.rgb[3u * i + 2]};
            if (!(got == want[static_cast<std::size_t>(i)])) {
                ++wrong;
                ADD_FAILURE() << "pixel " << i % s.width << "," << i / s.width << ": " << int(got.r) << ","
                              << int(got.g) << "," << int(got.b);
            }
        }
    }
}

TEST(GraphicsFromBasic, TheHerculesScreenshotShowsTextAndLines) {
    const std::string path = ::testing::TempDir() + "/keel-vidg-hercules.png";
    RunOptions o = runner_options(
        "CALL HMODE(1): CALL HPRINT(\"Hercules\", 3, 4): CALL HLINE(0, 347, 719, 0, 1): CALL HLINE(5, 300, "
        "700, 300, 1)");
    o.print = PrintTarget::kScreen;
    o.screenshot = path;
    apply_setting(o.config, "video.adapter=hercules");
    const RunResult r = run_with(o);
    ASSERT_EQ(r.err, "");
    const testing::RgbPicture png = testing::read_png(path);
    std::filesystem::remove(path);
    ASSERT_EQ(png.width, 720);
    ASSERT_EQ(png.height, 348);
    Picture want = with_text(720, 348, kBlack, {2, 3, "Hercules"}, bios::font8x8(), 8, kWhite, kBlack);
    // The diagonal goes up from its left end, y the rounded 347 - 347x/719.
    for (int x = 0; x <= 719; ++x)
        want[static_cast<std::size_t>((347 - (2 * x * 347 + 719) / 1438) * 720 + x)] = kWhite;
    for (int x = 5; x <= 700; ++x) want[static_cast<std::size_t>(300 * 720 + x)] = kWhite;
    int wrong = 0;
    for (int i = 0; i < 720 * 348 && wrong < 5; ++i) {
        const Rgb got{png.rgb[3u * i], png.rgb[3u * i + 1], png.rgb[3u * i + 2]};
        if (!(got == want[static_cast<std::size_t>(i)])) {
            ++wrong;
            ADD_FAILURE() << "pixel " << i % 720 << "," << i / 720;
        }
    }
}

// The example program draws on each card and ends on its picture; on a VGA
// its palette change shows.
TEST(GraphicsFromBasic, TheExampleProgramDrawsOnEachCard) {
    std::ifstream file(std::string(KEEL_SOURCE_DIR) + "/examples/graphics.bas");
    const std::string source{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(source.empty());
    const struct {
        const char* adapter;
        int width, height;
    } cards[] = {{"vga", 640, 480}, {"ega", 640, 350}, {"cga", 320, 200}, {"hercules", 720, 348}};
    for (const auto& c : cards) {
        SCOPED_TRACE(c.adapter);
        const std::string path = ::testing::TempDir() + "/keel-vidg-example.png";
        RunOptions o = runner_options(source, "x");
        o.file = "graphics.bas";
        o.print = PrintTarget::kScreen;
        o.screenshot = path;
        apply_setting(o.config, std::string("video.adapter=") + c.adapter);
        const RunResult r = run_with(o);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const testing::RgbPicture png = testing::read_png(path);
        std::filesystem::remove(path);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        if (std::string(c.adapter) == "vga") {
            // Inside colour 1's swatch (row 5, columns 13-16): orange.
            const std::size_t i = (72u * 640 + 100) * 3;
            EXPECT_EQ(std::vector<int>(png.rgb.begin() + i, png.rgb.begin() + i + 3),
                      (std::vector<int>{255, 129, 0}));
        }
    }
}

}  // namespace
}  // namespace keel
