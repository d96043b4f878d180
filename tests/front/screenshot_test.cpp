// Screenshots from video memory: each case fills the BIOS data area and
// video memory, takes a snapshot, writes the PNG and reads it back, and
// compares every pixel with a reference computed here from memory and the
// font by the adapters' documented layouts.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include <unistd.h>

#include "front/png.hpp"
#include "front/screenshot.hpp"
#include "front/snapshot.hpp"
#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"
#include "support/png_file.hpp"

namespace keel::front {
namespace {

constexpr std::uint16_t kBda = layout::kBiosDataSegment;

// Planes, DAC and the Hercules switch as an adapter would report them.
class FakeAdapter : public VideoHardware {
public:
    // 64 KB per plane lets a 16-bit offset reach no further than the end; the plane number is not
    // checked and must be 0 to 3.
    std::vector<std::uint8_t> planes[4];
    bool herc = false;
    int herc_page = 0;
    FakeAdapter() {
        for (auto& p : planes) p.assign(65536, 0);
    }
    std::uint8_t plane_byte(int plane, std::uint16_t offset) const override { return planes[plane][offset]; }
    // An invented palette in which no two indexes share a colour, so a wrong index shows up as a
    // wrong pixel. The last part wraps at 256: index 40 gives 40, 215, 24.
    Rgb colour256(int v) const override {
        return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v * 7)};
    }
    bool hercules_graphics() const override { return herc; }
    int hercules_page() const override { return herc_page; }
};

class Screenshot : public ::testing::Test {
protected:
    Machine m{testing::test_config()};
    // Refers into m, so m has to be declared first.
    Memory& mem = m.memory();
    FakeAdapter adapter;
    // A fixed seed repeats the same bytes on each run. Googletest builds a new fixture for each
    // test, so one test's draws do not shift another's.
    std::mt19937 rng{20240607};
    // The process id and test name keep tests that run at the same time in separate processes from
    // sharing, or removing, one another's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("keel-shot-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void bda8(std::uint16_t off, std::uint8_t v) { mem.write8(kBda, off, v); }
    void bda16(std::uint16_t off, std::uint16_t v) { mem.write16(kBda, off, v); }
    // The offset wraps at 64 KB through the cast, as a 16-bit segment offset does. References read
    // the bytes back from memory, so they do not depend on which values were drawn.
    void fill_random(std::uint16_t seg, std::uint16_t off, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i)
            mem.write8(seg, static_cast<std::uint16_t>(off + i), static_cast<std::uint8_t>(rng()));
    }
    // Holds 256 glyphs one after another, a byte per line: line l of character ch is at ch *
    // height + l, with bit 7 as the leftmost dot.
    std::vector<std::uint8_t> random_font(int height) {
        std::vector<std::uint8_t> f(static_cast<std::size_t>(256 * height));
        for (auto& b : f) b = static_cast<std::uint8_t>(rng());
        return f;
    }
    // Fills the BIOS fields that describe a text page; the caller fills video memory and changes
    // fields afterwards if a case needs it. The row field holds the last row number, so 25 rows
    // are stored as 24.
    void text_mode(std::uint8_t mode, int columns, int rows, int char_height, bool mono) {
        bda8(KEEL_BDA(video_mode), mode);
        bda16(KEEL_BDA(video_columns), static_cast<std::uint16_t>(columns));
        bda8(KEEL_BDA(video_rows), static_cast<std::uint8_t>(rows - 1));
        bda16(KEEL_BDA(char_height), static_cast<std::uint16_t>(char_height));
        bda16(KEEL_BDA(crt_port), mono ? 0x3B4 : 0x3D4);
        // 29h has bit 5 set, the blink enable; 08h in a later test leaves it clear.
        bda8(KEEL_BDA(crt_mode_control), 0x29);  // blink on
        bda8(KEEL_BDA(cursor_start), 0x20);      // hidden unless a case shows it
        bda8(KEEL_BDA(cursor_end), 0x07);
    }
    // Writes the screen and compares the file with the reference.
    void expect_png(const Screen& screen, const Font* font, int width, int height,
                    const std::function<Rgb(int, int)>& reference) {
        // The font is dereferenced for a text screen alone, so graphics cases may pass a null
        // pointer.
        const Image img = std::holds_alternative<TextScreen>(screen) ? draw_text(std::get<TextScreen>(screen), *font)
                                                                     : draw_pixels(std::get<PixelScreen>(screen));
        const auto path = dir / "shot.png";
        write_png(path, img);
        const testing::RgbPicture pic = testing::read_png(path.string());
        // The size checks leave this function on a mismatch, before the loops index pixels by the
        // expected width and height.
        ASSERT_EQ(pic.width, width);
        ASSERT_EQ(pic.height, height);
        // Stops after five wrong pixels, since one layout mistake could otherwise report hundreds
        // of thousands.
        int wrong = 0;
        for (int y = 0; y < height && wrong < 5; ++y)
            for (int x = 0; x < width && wrong < 5; ++x) {
                const std::uint8_t* p = &pic.rgb[static_cast<std::size_t>((y * width + x) * 3)];
                const Rgb want = reference(x, y);
                if (p[0] != want.r || p[1] != want.g || p[2] != want.b) {
                    ++wrong;
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(p[0]) << "," << int(p[1]) << ","
                                  << int(p[2]) << " not " << int(want.r) << "," << int(want.g) << "," << int(want.b);
                }
            }
    }
};

TEST_F(Screenshot, ColourTextPageWithFontCursorAndBlink) {
    text_mode(3, 80, 25, 16, false);
    // An 80 x 25 page takes 4000 bytes and page 1 starts at 4096, so reading from offset 0 would
    // miss the random data.
    bda16(KEEL_BDA(video_page_start), 0x1000);  // page 1
    bda8(KEEL_BDA(active_page), 1);
    // The BIOS keeps one word per page, so page 1 is 2 bytes in, with the row in the high byte and
    // the column in the low byte.
    bda16(KEEL_BDA(cursor_position) + 2, 0x0205);  // page 1: row 2, column 5
    bda8(KEEL_BDA(cursor_start), 0x0E);
    bda8(KEEL_BDA(cursor_end), 0x0F);
    bda8(KEEL_BDA(ega_info), 0x01);  // cursor emulation off: lines count in 16
    fill_random(layout::kColourTextSegment, 0x1000, 4000);
    const std::vector<std::uint8_t> glyphs = random_font(16);
    const Font font{16, glyphs};
    const Screen s = take_snapshot(mem, adapter);
    expect_png(s, &font, 640, 400, [&](int x, int y) {
        const int r = y / 16, c = x / 8, line = y % 16;
        const std::uint16_t off = static_cast<std::uint16_t>(0x1000 + (r * 80 + c) * 2);
        const std::uint8_t ch = mem.read8(layout::kColourTextSegment, off);
        const std::uint8_t attr = mem.read8(layout::kColourTextSegment, static_cast<std::uint16_t>(off + 1));
        bool lit = (glyphs[static_cast<std::size_t>(ch * 16 + line)] >> (7 - x % 8)) & 1;
        if (r == 2 && c == 5 && line >= 14) lit = true;
        // With blink on, bit 7 is not part of the background, so the mask keeps three bits.
        // Blinking characters are expected in their visible phase.
        return kPcColours[lit ? attr & 15 : (attr >> 4) & 7];
    });
}

TEST_F(Screenshot, BrightBackgroundsWhenBlinkIsOffAndThePointerInverts) {
    text_mode(1, 40, 25, 8, false);
    bda8(KEEL_BDA(crt_mode_control), 0x08);  // blink off
    fill_random(layout::kColourTextSegment, 0, 2000);
    const std::vector<std::uint8_t> glyphs = random_font(8);
    const Font font{8, glyphs};
    const Screen s = take_snapshot(mem, adapter, CellPosition{3, 7});
    // 40 columns fill the width of 80: each dot is drawn twice as wide.
    expect_png(s, &font, 640, 200, [&](int x2, int y) {
        const int x = x2 / 2;
        const int r = y / 8, c = x / 8;
        const std::uint16_t off = static_cast<std::uint16_t>((r * 40 + c) * 2);
        const std::uint8_t ch = mem.read8(layout::kColourTextSegment, off);
        std::uint8_t attr = mem.read8(layout::kColourTextSegment, static_cast<std::uint16_t>(off + 1));
        // 77h flips the three colour bits of both halves and leaves bits 3 and 7, intensity and
        // bright background, as they were.
        if (r == 3 && c == 7) attr ^= 0x77;
        const bool lit = (glyphs[static_cast<std::size_t>(ch * 8 + y % 8)] >> (7 - x % 8)) & 1;
        // With blink off the whole upper half is the background: 9Eh gives colour 9 here, where
        // the blink case above gives 1.
        return kPcColours[lit ? attr & 15 : attr >> 4];
    });
}

TEST_F(Screenshot, MonochromeTextPage) {
    text_mode(7, 80, 25, 14, true);
    // One attribute for each look the reference handles: normal, intense, reverse, underlined and
    // invisible.
    const std::uint8_t attrs[] = {0x07, 0x0F, 0x70, 0x01, 0x00};
    for (int i = 0; i < 2000; ++i) {
        mem.write8(layout::kMonoTextSegment, static_cast<std::uint16_t>(2 * i), static_cast<std::uint8_t>(rng()));
        mem.write8(layout::kMonoTextSegment, static_cast<std::uint16_t>(2 * i + 1), attrs[rng() % 5]);
    }
    const std::vector<std::uint8_t> glyphs = random_font(14);
    const Font font{14, glyphs};
    const Screen s = take_snapshot(mem, adapter);
    ASSERT_TRUE(std::get<TextScreen>(s).mono);
    const Rgb off{0, 0, 0}, normal{0xAA, 0xAA, 0xAA}, bright{0xFF, 0xFF, 0xFF};
    expect_png(s, &font, 640, 350, [&](int x, int y) {
        const int r = y / 14, c = x / 8, line = y % 14;
        const std::uint16_t o = static_cast<std::uint16_t>((r * 80 + c) * 2);
        const std::uint8_t ch = mem.read8(layout::kMonoTextSegment, o);
        const std::uint8_t attr = mem.read8(layout::kMonoTextSegment, static_cast<std::uint16_t>(o + 1));
        bool lit = (glyphs[static_cast<std::size_t>(ch * 14 + line)] >> (7 - x % 8)) & 1;
        switch (attr) {
            case 0x07: return lit ? normal : off;
            case 0x0F: return lit ? bright : off;
            case 0x70: return lit ? off : normal;
            // The underline fills the last of the 14 lines across the full cell width, even where
            // the glyph has no dot.
            case 0x01: return (lit || line == 13) ? normal : off;
            default: return off;
        }
    });
}

TEST_F(Screenshot, GraphicsModesFromVideoMemory) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        int width, height;
        // Runs inside the loop, after the shared reset, so a case can override the registers that
        // the loop has just set.
        std::function<void()> fill;
        std::function<Rgb(int, int)> reference;
    };
    const std::uint16_t cga = layout::kColourTextSegment;
    auto cga_byte = [&](int x_byte, int y) {
        return mem.read8(cga, static_cast<std::uint16_t>((y % 2) * 0x2000 + (y / 2) * 80 + x_byte));
    };
    auto planar = [&](int stride) {
        // The stride is captured by value because the returned function outlives the parameter;
        // the other captures live as long as the test.
        return [&, stride](int x, int y) {
            int v = 0;
            // Plane p supplies bit p of the colour: a dot set in planes 0 and 2 is 1 + 4 = 5. The
            // stride is the width divided by 8, so 40 for 320 dots.
            for (int p = 0; p < 4; ++p)
                v |= ((adapter.planes[p][static_cast<std::size_t>(y * stride + x / 8)] >> (7 - x % 8)) & 1) << p;
            return kPcColours[v];
        };
    };
    auto fill_planes = [&] {
        for (auto& p : adapter.planes)
            for (auto& b : p) b = static_cast<std::uint8_t>(rng());
    };
    const Case cases[] = {
        {"CGA 320x200, palette 1 on blue", 0x04, 320, 200,
         [&] {
             // The low half of 21h is the background, blue, and bit 5 selects the set 3, 5, 7.
             bda8(KEEL_BDA(crt_palette), 0x21);
             fill_random(cga, 0, 0x4000);
         },
         [&](int x, int y) {
             // A byte holds four pixels, leftmost in the top bits: x = 5 is in byte 1, shifted
             // right by 4.
             const int v = (cga_byte(x / 4, y) >> (6 - 2 * (x % 4))) & 3;
             constexpr int colours[4] = {1, 3, 5, 7};
             return kPcColours[colours[v]];
         }},
        {"CGA 320x200, bright palette 0", 0x04, 320, 200,
         [&] {
             // Bit 4 turns 2, 4, 6 into the bright 10, 12, 14; the background stays 0.
             bda8(KEEL_BDA(crt_palette), 0x10);
             fill_random(cga, 0, 0x4000);
         },
         [&](int x, int y) {
             const int v = (cga_byte(x / 4, y) >> (6 - 2 * (x % 4))) & 3;
             constexpr int colours[4] = {0, 10, 12, 14};
             return kPcColours[colours[v]];
         }},
        {"CGA 640x200", 0x06, 640, 200,
         [&] {
             // In this mode the low half is the colour of set dots, here 15, while clear dots stay
             // black.
             bda8(KEEL_BDA(crt_palette), 0x0F);
             fill_random(cga, 0, 0x4000);
         },
         [&](int x, int y) { return kPcColours[((cga_byte(x / 8, y) >> (7 - x % 8)) & 1) ? 15 : 0]; }},
        {"EGA 320x200 planes", 0x0D, 320, 200, fill_planes, planar(40)},
        {"EGA 640x350 planes", 0x10, 640, 350, fill_planes, planar(80)},
        {"VGA 640x480 planes", 0x12, 640, 480, fill_planes, planar(80)},
        {"VGA 320x200 through the DAC", 0x13, 320, 200, [&] { fill_random(layout::kGraphicsSegment, 0, 64000); },
         [&](int x, int y) {
             return adapter.colour256(mem.read8(layout::kGraphicsSegment, static_cast<std::uint16_t>(y * 320 + x)));
         }},
        {"Hercules page 0", 0x07, 720, 348,
         [&] {
             bda16(KEEL_BDA(crt_port), 0x3B4);
             // Mode 07h is also the monochrome text mode, so the adapter's switch is what makes
             // this a graphics screen.
             adapter.herc = true;
             fill_random(layout::kMonoTextSegment, 0, 0x8000);
         },
         [&](int x, int y) {
             // Four banks of 2000h bytes take the lines in turn, 720 / 8 = 90 bytes each. Pixel
             // 16,5 is in the second bank: 2000h + 90 + 2 = 205Ch.
             const std::uint8_t b =
                 mem.read8(layout::kMonoTextSegment, static_cast<std::uint16_t>((y % 4) * 0x2000 + (y / 4) * 90 + x / 8));
             return ((b >> (7 - x % 8)) & 1) ? Rgb{0xAA, 0xAA, 0xAA} : Rgb{};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bda16(KEEL_BDA(crt_port), 0x3D4);
        // Must come before fill, which sets the flag for the Hercules case; otherwise the setting
        // would carry over to a case placed after it.
        adapter.herc = false;
        bda8(KEEL_BDA(video_mode), c.mode);
        c.fill();
        const Screen s = take_snapshot(mem, adapter);
        // A text screen here would make expect_png dereference the null font, so the test ends
        // first.
        ASSERT_TRUE(std::holds_alternative<PixelScreen>(s));
        expect_png(s, nullptr, c.width, c.height, c.reference);
    }
}

TEST_F(Screenshot, SnapshotsOnlyPeek) {
    // A device window whose reads count: taking a snapshot must not read it.
    struct Counting : MemoryDevice {
        int reads = 0;
        std::uint8_t read(std::uint32_t) override { return static_cast<std::uint8_t>(++reads); }
        void write(std::uint32_t, std::uint8_t) override {}
        std::uint8_t peek(std::uint32_t a) const override { return static_cast<std::uint8_t>(a); }
    } device;
    mem.map_device(0xB8000, 0x8000, &device);
    text_mode(3, 80, 25, 16, false);
    const Screen s = take_snapshot(mem, adapter);
    EXPECT_EQ(device.reads, 0);
    // Row 0, column 1 lies at B8002h and B8003h, and peek returns the low address byte, so 02h and
    // 03h show that the cell came through peek from the right place.
    EXPECT_EQ(std::get<TextScreen>(s).at(0, 1), (Cell{0x02, 0x03}));
    // The device is a local object and the machine outlives it, so RAM is mapped back before the
    // pointer goes stale.
    mem.map_ram(0xB8000, 0x8000, mem.storage(0xB8000));
}

TEST_F(Screenshot, DefaultVgaDacAndNumberedNames) {
    EXPECT_EQ(default_vga_dac(7), kPcColours[7]);
    EXPECT_EQ(default_vga_dac(31), (Rgb{255, 255, 255}));
    EXPECT_EQ(default_vga_dac(32), (Rgb{0, 0, 255}));     // blue starts the hue ring
    EXPECT_EQ(default_vga_dac(33), (Rgb{64, 0, 255}));    // 10h of 3Fh
    EXPECT_EQ(default_vga_dac(40), (Rgb{255, 0, 0}));     // red
    // Six-bit DAC levels are scaled by 255/63 and cut off, not rounded: 27h is 39, and 39 * 255 /
    // 63 = 157.9 becomes 157.
    EXPECT_EQ(default_vga_dac(57), (Rgb{157, 125, 255})); // 27h, 1Fh, 3Fh
    EXPECT_EQ(default_vga_dac(255), (Rgb{}));
    // The number is padded to three digits and goes before the extension; a name without one gets
    // .png.
    EXPECT_EQ(numbered_screenshot("shots/keel.png", 3), std::filesystem::path("shots/keel-003.png"));
    EXPECT_EQ(numbered_screenshot("screen", 12), std::filesystem::path("screen-012.png"));
    // The folder "missing" does not exist, and write_png reports that by throwing instead of
    // creating it.
    EXPECT_THROW(write_png(dir / "missing" / "x.png", draw_pixels(PixelScreen{0x13, "", 1, 1, {0}, {}})),
                 std::runtime_error);
    // A 16-line font needs 256 * 16 = 4096 bytes, so 100 must be refused before drawing reads past
    // the end.
    const std::vector<std::uint8_t> short_font(100);
    EXPECT_THROW(draw_text(TextScreen{}, Font{16, short_font}), std::invalid_argument);
}

TEST_F(Screenshot, WholeScreenAsFileOrText) {
    text_mode(3, 80, 25, 16, false);
    // Words are stored low byte first, so 0720h puts the blank 20h at the even offset and
    // attribute 07h after it.
    for (int i = 0; i < 2000; ++i) mem.write16(layout::kColourTextSegment, static_cast<std::uint16_t>(2 * i), 0x0720);
    const char row[] = "\x01 box \xC9\xCD";
    // Offset 160 is the start of row 1, and steps of 2 leave the attributes alone.
    for (int i = 0; row[i]; ++i)
        mem.write8(layout::kColourTextSegment, static_cast<std::uint16_t>(160 + 2 * i), static_cast<std::uint8_t>(row[i]));
    const std::string text = screen_text(take_snapshot(mem, adapter));
    // Trailing blanks are dropped, so the blank rows 0 and 2 come out as bare newlines, and the
    // codes 01h, C9h and CDh become UTF-8.
    EXPECT_EQ(text.rfind("\n\xE2\x98\xBA box \xE2\x95\x94\xE2\x95\x90\n\n", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);

    const std::vector<std::uint8_t> glyphs = random_font(16);
    // Offers a single height, so setting the character height to 14 below makes the lookup come
    // back empty and save_screenshot throw.
    const FontSource fonts = [&](int height) {
        return height == 16 ? std::optional<Font>(Font{16, glyphs}) : std::nullopt;
    };
    save_screenshot(mem, adapter, fonts, std::nullopt, dir / "end.png");
    EXPECT_EQ(testing::read_png((dir / "end.png").string()).height, 400);
    bda16(KEEL_BDA(char_height), 14);
    EXPECT_THROW(save_screenshot(mem, adapter, fonts, std::nullopt, dir / "none.png"), std::runtime_error);

    bda8(KEEL_BDA(video_mode), 0x12);
    // A graphics screen has no characters to print, so one line naming the mode stands in for it.
    EXPECT_EQ(screen_text(take_snapshot(mem, adapter)), "(graphics mode 12h, VGA 640x480 16 colours: see --screenshot)\n");
}

}  // namespace
}  // namespace keel::front
