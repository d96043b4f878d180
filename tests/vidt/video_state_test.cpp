/*
 * Calls the video-state routines by name through the host, with integer references for their
 * outputs, and compares the results, or what reached memory, the mode control port and the BIOS,
 * with worked values. Attributes tests run on the colour adapter alone, VideoState tests once on
 * colour and once on monochrome. Outputs start from values that no expected result uses, so a
 * routine that stores nothing fails. Where the card matters, a test powers it on, then writes the
 * BIOS data area, then makes the call.
 */
#include "platform/devices/video.hpp"
#include "support/video_fixture.hpp"

namespace keel {
namespace {

using A = Argument;
using testing::Adapter;

constexpr std::uint16_t kBda = layout::kBiosDataSegment;

// SetUp names only the adapter. A test whose result depends on the card calls power_on_video again
// with that card, and picks its expected values through colour().
class VideoState : public testing::VideoTest, public ::testing::WithParamInterface<Adapter> {
  protected:
    void SetUp() override { power_on_video(GetParam()); }
};

class Attributes : public testing::VideoTest {
  protected:
    void SetUp() override { power_on_video(Adapter::kColour); }
    int calcattr(int fg, int bg) {
        IntegerRef a = integer(-1);
        host->call("CALCATTR", {i(fg), i(bg), A::integer(a)});
        return get(a);
    }
    // The outputs come first in the argument list and the attribute last, the reverse of
    // CALCATTR's order.
    std::pair<int, int> uncalcattr(int attribute) {
        IntegerRef fg = integer(-1), bg = integer(-1);
        host->call("UNCALCATTR", {A::integer(fg), A::integer(bg), i(attribute)});
        return {int{get(fg)}, int{get(bg)}};
    }
};

// Blink is bit 7, background bits 4-6, foreground bits 0-3. 30 is 16 + 14: the 16 becomes 80h, the
// 14 stays 0Eh and background 1 adds 10h, which makes 9Eh.
TEST_F(Attributes, CalcattrComposesTheByte) {
    struct Case {
        int fg, bg, attribute;
    } cases[] = {
        {30, 1, 0x9E},  // foreground 16-31 blinks
        {7, 9, 0x97},   // background AND 0Fh: bit 3 lands in the blink bit
        {15, 7, 0x7F},      {0, 0, 0x00}, {7 + 256, 1 + 512, 0x17},  // only the low bytes count
        {0x3F, 0x1F, 0xFF},  // bit 5 of the foreground and bit 4 of the background are dropped
    };
    for (const Case& c : cases) EXPECT_EQ(calcattr(c.fg, c.bg), c.attribute) << c.fg << "," << c.bg;
}

TEST_F(Attributes, UncalcattrSplitsTheByteAndInvertsCalcattr) {
    EXPECT_EQ(uncalcattr(0x9E), std::make_pair(30, 1));
    EXPECT_EQ(uncalcattr(0xF0), std::make_pair(16, 7));
    EXPECT_EQ(uncalcattr(0x17 + 256), std::make_pair(7, 1));
    // The round trip starts from the byte because different colour pairs can share one: 7 on 9 and
    // 23 on 1 both compose 97h, so going from pair to byte and back could not restore every pair.
    for (int a = 0; a < 256; ++a) {
        auto [fg, bg] = uncalcattr(a);
        ASSERT_EQ(calcattr(fg, bg), a);
    }
}

// Cells are (bottom - top + 1) * (right - left + 1): 3,3 to 7,4 is 5 rows of 2 columns, so 10. 200
// by 200 is 40000, which a signed 16-bit integer holds as 40000 - 65536 = -25536.
TEST_F(Attributes, CalcsizeIsTheSigned16BitProduct) {
    struct Case {
        int top, left, bottom, right, cells;
    } cases[] = {{1, 1, 25, 80, 2000},
                 {5, 10, 5, 10, 1},
                 {3, 3, 7, 4, 10},
                 {1, 1, 200, 200, -25536},
                 {0, 0, -2, -2, 1},  // 65535 x 65535: the low 16 bits
                 {1, 1, -32768, -1, -32768}};  // 8000h rows of FFFFh columns
    for (const Case& c : cases) {
        IntegerRef cells = integer(0);
        host->call("CALCSIZE", {i(c.top), i(c.left), i(c.bottom), i(c.right), A::integer(cells)});
        EXPECT_EQ(get(cells), c.cells);
    }
}

// A row takes 2 * columns bytes, so 4096 / 160 = 25.6 gives 25. The answer is not always that bare
// quotient: 7040 / 160 is 44 and 8160 / 160 is 51, where 43 and 50 are expected.
TEST_F(Attributes, GetrowsFollowsPageSizeAndColumns) {
    struct Case {
        std::uint16_t page_size, columns;
        int rows;
    } cases[] = {
        {4096, 80, 25}, {2048, 40, 25}, {7040, 80, 43},
        {8160, 80, 50}, {4000, 80, 25}, {4096, 0x150, 25},  // the low byte of the column count (50h) is used
        {4096, 0, 0},                                       // no columns: no rows, not a division by zero
    };
    for (const Case& c : cases) {
        m->memory().write16(kBda, KEEL_BDA(video_page_size), c.page_size);
        m->memory().write16(kBda, KEEL_BDA(video_columns), c.columns);
        IntegerRef rows = integer(-1);
        host->call("GETROWS", {A::integer(rows)});
        EXPECT_EQ(get(rows), c.rows) << c.page_size << "/" << c.columns;
    }
}

TEST_P(VideoState, GetcrtAndGetvidmode) {
    IntegerRef crt = integer(7);
    host->call("GETCRT", {A::integer(crt)});
    EXPECT_EQ(get(crt), colour() ? -1 : 0);

    IntegerRef mode = integer(-1), columns = integer(-1), page = integer(-1);
    host->call("GETVIDMODE", {A::integer(mode), A::integer(columns), A::integer(page)});
    EXPECT_EQ(get(mode), colour() ? 3 : 7);
    EXPECT_EQ(get(columns), 80);
    EXPECT_EQ(get(page), 0);
}

// What each card's BIOS answers: none but the EGA's and the VGA's answers
// int 10h 12h, only the VGA's 1A00h.
TEST_P(VideoState, GetegaAndGetvga) {
    auto ega = [&] {
        IntegerRef kind = integer(-1), memory = integer(-1);
        host->call("GETEGA", {A::integer(kind), A::integer(memory)});
        return std::make_pair(int{get(kind)}, int{get(memory)});
    };
    auto vga = [&] {
        IntegerRef present = integer(7);
        host->call("GETVGA", {A::integer(present)});
        return get(present);
    };
    // The first number of the ega pair is 0 without an EGA BIOS, 1 for colour and 2 for
    // monochrome. The second is in KiB, and is 64 when there is no EGA BIOS.
    struct Case {
        testing::Card card;
        std::pair<int, int> ega;
        int vga;
    };
    // The monochrome EGA is given 128 KiB by the fixture, the rest 256 KiB.
    const Case cases[] = {
        {colour() ? testing::Card::kCga : testing::Card::kMda, {0, 64}, 0},  // no EGA BIOS
        {testing::Card::kEga, colour() ? std::make_pair(1, 256) : std::make_pair(2, 128), 0},
        {testing::Card::kVga, colour() ? std::make_pair(1, 256) : std::make_pair(2, 256), -1},
    };
    for (const Case& c : cases) {
        power_on_video(adapter(), c.card);
        EXPECT_EQ(ega(), c.ega) << static_cast<int>(c.card);
        EXPECT_EQ(vga(), c.vga) << static_cast<int>(c.card);
    }
}

// Bit 5 of the start byte hides the cursor and is stripped from the reported line: 26h gives
// visible 0, start 6. On the EGA rows, ega_info 0 means a maximum line of 7, while 1 means
// character height - 1, so 14 gives 13. An end line past the maximum raises it, as 15 does.
TEST_P(VideoState, Cursorinfo) {
    struct Case {
        const char* what;
        bool ega;
        std::uint8_t ega_info, char_height, model, start, end;
        int visible, start_line, end_line, max_line;
    };
    const int plain_max = colour() ? 7 : 13;
    const Case cases[] = {
        {"BIOS mode cursor", false, 0, 8, 0xFC, std::uint8_t(colour() ? 6 : 11),
         std::uint8_t(colour() ? 7 : 12), 1, colour() ? 6 : 11, colour() ? 7 : 12, plain_max},
        {"hidden by bit 5", false, 0, 8, 0xFC, 0x26, 7, 0, 6, 7, plain_max},
        {"end line past the maximum", false, 0, 8, 0xFC, 2, 15, 1, 2, 15, 15},
        {"portable with 14-line characters", false, 0, 8, 0x2D, 1, 2, 1, 1, 2, 13},
        {"EGA, emulated lines", true, 0, 14, 0xFC, 6, 7, 1, 6, 7, 7},
        {"EGA, real scan lines", true, 1, 14, 0xFC, 11, 12, 1, 11, 12, 13},
    };
    for (const Case& c : cases) {
        power_on_video(adapter(),
                       c.ega ? testing::Card::kEga : (colour() ? testing::Card::kCga : testing::Card::kMda));
        // These writes must follow power-on, so that CURSORINFO finds the row's values and not
        // those of the freshly started machine.
        m->memory().write8(kBda, KEEL_BDA(ega_info), c.ega_info);
        m->memory().write16(kBda, KEEL_BDA(char_height), c.char_height);
        *m->memory().storage(linear(layout::kBiosSegment, 0xFFFE)) = c.model;
        m->memory().write8(kBda, KEEL_BDA(cursor_start), c.start);
        m->memory().write8(kBda, KEEL_BDA(cursor_end), c.end);
        IntegerRef visible = integer(-9), start = integer(-9), end = integer(-9), max = integer(-9);
        host->call("CURSORINFO", {A::integer(visible), A::integer(start), A::integer(end), A::integer(max)});
        EXPECT_EQ(get(visible), c.visible) << c.what;
        EXPECT_EQ(get(start), c.start_line) << c.what;
        EXPECT_EQ(get(end), c.end_line) << c.what;
        EXPECT_EQ(get(max), c.max_line) << c.what;
    }
}

// A CGA or MDA: BLINK sets the mode control register itself.
TEST_P(VideoState, BlinkWithoutEgaWritesTheModeControlRegister) {
    power_on_video(adapter(), colour() ? testing::Card::kCga : testing::Card::kMda);
    // 09h and 29h differ in bit 5, the blink enable. 256 has a zero low byte and must still turn
    // blinking on.
    const int cases[][2] = {{0, 0x09}, {1, 0x29}, {256, 0x29}, {-1, 0x29}};  // the whole word is tested
    for (const auto& c : cases) {
        host->call("BLINK", {i(c[0])});
        EXPECT_EQ(m->memory().read8(kBda, KEEL_BDA(crt_mode_control)), c[1]) << c[0];
        // Stops the test when nothing was written, since back() on an empty vector is undefined.
        ASSERT_FALSE(status.mode_control_writes().empty());
        EXPECT_EQ(status.mode_control_writes().back(), c[1]);
        EXPECT_EQ(m->video().mode_control(), c[1]);
        EXPECT_TRUE(m->interrupts_enabled());
    }
    EXPECT_TRUE(bios_calls().of(0x10).empty());  // the BIOS was not asked
}

// An EGA or VGA: BLINK asks the BIOS, which sets the attribute controller's
// blink bit; the mode control port is not touched.
TEST_P(VideoState, BlinkWithEgaAsksTheBios) {
    power_on_video(adapter(), testing::Card::kVga);
    host->call("BLINK", {i(0)});
    EXPECT_FALSE(m->video().blink_enabled());
    host->call("BLINK", {i(256)});
    EXPECT_TRUE(m->video().blink_enabled());
    std::vector<std::uint8_t> blink_requests;  // BL of each 1003h
    for (const Registers& r : bios_calls().of(0x10)) {
        EXPECT_EQ(r.al(), 0x03);
        blink_requests.push_back(r.bl());
    }
    // Checks for exactly two requests, in call order, and that 256 reached the BIOS as 1 and not
    // as its low byte, 0.
    EXPECT_EQ(blink_requests, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_TRUE(status.mode_control_writes().empty());
    EXPECT_EQ(m->memory().read8(kBda, KEEL_BDA(crt_mode_control)), 0x29);
}

// An adapter added here also needs expected values of its own wherever colour() chooses between
// two.
INSTANTIATE_TEST_SUITE_P(Adapters, VideoState, ::testing::Values(Adapter::kColour, Adapter::kMono),
                         testing::adapter_name);

}  // namespace
}  // namespace keel
