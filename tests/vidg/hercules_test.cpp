// The Hercules graphics page: the mode switch through the card's ports,
// clearing, pixels, lines and text, each compared with the test's model of
// the page (720x348, line y in bank y mod 4, 90 bytes a line, bit 7 the
// leftmost pixel).

#include <algorithm>
#include <random>
#include <set>

#include "platform/bios/data_area.hpp"
#include "vidg/graphics_fixture.hpp"

namespace keel {
namespace {

using testing::Bytes;
using testing::Card;
using testing::hercules_line;

// The card's graphics page starts at the same segment as mode 7's text, so the text check after
// HMODE 0 reads this segment too.
constexpr std::uint16_t kPage = layout::kMonoTextSegment;
constexpr int kWidth = 720, kHeight = 348;
using Point = std::pair<int, int>;
using Points = std::set<Point>;

// Keeps the bytes written to ports, in order, and ignores reads. The machine is handed only a
// pointer to it, so the observer must be reset before a PortWrites local to a test goes out of
// scope.
class PortWrites final : public PortObserver {
  public:
    std::vector<std::pair<std::uint16_t, std::uint8_t>> outs;
    void port_access(const PortAccess& a) override {
        if (a.out) outs.emplace_back(a.port, a.value);
    }
};

class HerculesGraphics : public testing::GraphicsTest {
  protected:
    // Every test starts in graphics: the machine comes up in text mode 7, then HMODE with a
    // nonzero word switches the card and clears the page.
    void SetUp() override {
        power_on(Card::kHercules, 0x07);
        call("HMODE", {1});
    }
    // A test that ends early would leave the ports pointing at its destroyed log, so the observer
    // is dropped before the base tears the machine down. The check on m covers a fixture that has
    // no machine.
    void TearDown() override {
        if (m) m->ports().set_observer(nullptr);
        GraphicsTest::TearDown();
    }
    static std::uint16_t byte_of(int x, int y) {
        return static_cast<std::uint16_t>(hercules_line(y) + x / 8);
    }
    // Bit 7 is the leftmost pixel, so x = 9 is shifted down by 6, which picks mask 0x40.
    bool lit(int x, int y) { return (m->memory().peek8(linear(kPage, byte_of(x, y))) >> (7 - x % 8)) & 1; }
    // The pixels of the picture that are lit (or dark).
    Points pixels(bool want_lit) {
        Points p;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (lit(x, y) == want_lit) p.emplace(x, y);
        return p;
    }
    // Clears the page to the opposite of the line's colour, draws, and returns the pixels that
    // differ from the background. With colour 0 the page is lit first and the dark pixels are
    // collected, so both colours can be compared with the same set.
    Points line(int x1, int y1, int x2, int y2, int colour = 1) {
        call("HCLS", {colour ^ 1});
        call("HLINE", {x1, y1, x2, y2, colour});
        return pixels((colour & 1) != 0);
    }
};

TEST_F(HerculesGraphics, HmodeProgramsTheCardThroughItsPortsAndClearsThePage) {
    // SetUp has already cleared the page, so it is filled with noise again; otherwise neither the
    // clearing nor the untouched bytes could be seen.
    scramble(kPage, 0, 0x8000, 4);
    const Bytes before = bytes(kPage, 0, 0x8000);
    PortWrites log;
    m->ports().set_observer(&log);
    call("HMODE", {256});  // the whole word counts
    m->ports().set_observer(nullptr);
    // The order matters as well as the values: the write to 0x3BF comes before graphics mode is
    // requested at 0x3B8, and the mode port gets its final 0x0A only after all ten CRTC registers
    // are loaded.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> want = {{0x3BF, 0x01}, {0x3B8, 0x02}};
    const std::uint8_t crtc[] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03};
    // Each CRTC register takes two writes, its index to 0x3B4 and then its value to 0x3B5.
    for (std::uint8_t i = 0; i < 10; ++i) {
        want.emplace_back(0x3B4, i);
        want.emplace_back(0x3B5, crtc[i]);
    }
    want.emplace_back(0x3B8, 0x0A);
    // Comparing whole vectors also catches an extra, missing or reordered write.
    EXPECT_EQ(log.outs, want);
    EXPECT_EQ(m->video().mode_control(), 0x0A);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m->video().crtc(i), crtc[i]) << i;
    // Each bank's 87 lines of picture, and nothing after them.
    Bytes expected = before;
    // 87 lines of 90 bytes are 7830, which leaves 362 bytes at the end of each 0x2000-byte bank
    // that must keep their noise.
    for (int bank = 0; bank < 4; ++bank) std::fill_n(expected.begin() + bank * 0x2000, 7830, 0);
    EXPECT_TRUE(bytes(kPage, 0, 0x8000) == expected);

    call("HMODE", {0});  // back to the BIOS's text mode 7
    EXPECT_EQ(m->video().mode_control() & 0x02, 0);
    // A blank text cell: a space, 0x20, with attribute 7 in the high byte.
    EXPECT_EQ(m->memory().peek16(kPage, 0), 0x0720);
}

TEST_F(HerculesGraphics, HclsFillsThePictureByColourBitZero) {
    // 2 and 0x100 are nonzero but have bit 0 clear, so they must fill with 0; a test for a nonzero
    // colour would fail here.
    for (const auto& [colour, fill] : {std::pair{3, 0xFF}, {2, 0x00}, {1, 0xFF}, {0x100, 0x00}}) {
        SCOPED_TRACE(colour);
        scramble(kPage, 0, 0x8000, 5);
        Bytes expected = bytes(kPage, 0, 0x8000);
        for (int bank = 0; bank < 4; ++bank) std::fill_n(expected.begin() + bank * 0x2000, 7830, fill);
        call("HCLS", {colour});
        EXPECT_TRUE(bytes(kPage, 0, 0x8000) == expected);
    }
}

TEST_F(HerculesGraphics, PixelsSetAndTestOneBitOfTheirByte) {
    scramble(kPage, 0, 0x8000, 6);
    const struct {
        int x, y, colour;
        std::uint16_t offset;
        std::uint8_t bit;
    } cases[] = {{0, 0, 1, 0x0000, 0x80},
                 {719, 347, 1, 0x7E95, 0x01},
                 {719, 347, 2, 0x7E95, 0x01},
                 {9, 6, 3, 0x405B, 0x40},
                 {9, 6, 0, 0x405B, 0x40}};
    for (const auto& c : cases) {
        // Taken afresh for each case, so earlier pixels are part of the expectation, and over the
        // whole segment, so a stray write beyond the page shows too.
        Bytes expected = segment_bytes(kPage);
        expected[c.offset] = static_cast<std::uint8_t>((c.colour & 1) ? expected[c.offset] | c.bit
                                                                      : expected[c.offset] & ~c.bit);
        call("HSETPIXEL", {c.x, c.y, c.colour});
        EXPECT_TRUE(segment_bytes(kPage) == expected) << c.x << "," << c.y;
        // The result must be exactly 0 or 1, not the masked bit.
        EXPECT_EQ(call("HTESTPIXEL", {c.x, c.y}), std::optional<std::int16_t>(c.colour & 1))
            << c.x << "," << c.y;
    }
}

TEST_F(HerculesGraphics, RandomPixelsRoundTrip) {
    m->memory().fill(kPage, 0, 0x8000, 0);
    // The seed is fixed and the raw output reduced with %, so a failure repeats with the same
    // points.
    std::mt19937 rng(2024);
    std::vector<std::uint8_t> model(kWidth * kHeight, 0);
    for (int i = 0; i < 4000; ++i) {
        const int x = static_cast<int>(rng() % kWidth), y = static_cast<int>(rng() % kHeight);
        const int colour = static_cast<int>(rng() & 0xFF);
        call("HSETPIXEL", {x, y, colour});
        // A point drawn twice keeps its last colour, in the model as on the page.
        model[static_cast<std::size_t>(y * kWidth + x)] = colour & 1;
    }
    Bytes expected(0x8000, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (model[static_cast<std::size_t>(y * kWidth + x)]) expected[byte_of(x, y)] |= 0x80 >> (x % 8);
    EXPECT_TRUE(bytes(kPage, 0, 0x8000) == expected);
    for (int i = 0; i < 3000; ++i) {
        const int x = static_cast<int>(rng() % kWidth), y = static_cast<int>(rng() % kHeight);
        ASSERT_EQ(call("HTESTPIXEL", {x, y}), model[static_cast<std::size_t>(y * kWidth + x)])
            << x << "," << y;
    }
}

TEST_F(HerculesGraphics, LinesSetTheirAlgorithmsPixels) {
    // Where the minor axis falls halfway, the starting end decides the pixel. From (96, 102) to
    // (100, 100), x = 99 gives y = 100.5, which goes to 100; started from the other end it would
    // be 101. Swapping a line's ends must therefore not change its set.
    const struct {
        int x1, y1, x2, y2;
        Points want;
    } cases[] = {
        {10, 5, 10, 5, {{10, 5}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        // x-major, and an error of 0 steps y
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        // the eight octants about (100, 100); each line is drawn from its
        // end with the smaller major coordinate
        {100, 100, 104, 102, {{100, 100}, {101, 101}, {102, 101}, {103, 102}, {104, 102}}},
        {104, 102, 100, 100, {{100, 100}, {101, 101}, {102, 101}, {103, 102}, {104, 102}}},
        {100, 100, 104, 98, {{100, 100}, {101, 99}, {102, 99}, {103, 98}, {104, 98}}},
        {100, 100, 96, 102, {{96, 102}, {97, 101}, {98, 101}, {99, 100}, {100, 100}}},
        {100, 100, 96, 98, {{96, 98}, {97, 99}, {98, 99}, {99, 100}, {100, 100}}},
        {100, 100, 102, 104, {{100, 100}, {101, 101}, {101, 102}, {102, 103}, {102, 104}}},
        {100, 100, 98, 104, {{100, 100}, {99, 101}, {99, 102}, {98, 103}, {98, 104}}},
        {100, 100, 102, 96, {{102, 96}, {101, 97}, {101, 98}, {100, 99}, {100, 100}}},
        {100, 100, 98, 96, {{98, 96}, {99, 97}, {99, 98}, {100, 99}, {100, 100}}},
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        EXPECT_EQ(line(c.x1, c.y1, c.x2, c.y2), c.want);
    }
}

TEST_F(HerculesGraphics, HorizontalAndVerticalLinesCoverTheirRunsAndNoMore) {
    // The runs cover ends within a byte and on its edges, both directions, and both full extents.
    // 713 to 719 lies wholly inside byte 89 of its line, where the left and right partial masks
    // must be combined.
    const struct {
        int x1, y1, x2, y2;
    } cases[] = {{20, 0, 0, 0},  {0, 10, 40, 10},    {3, 10, 40, 10},     {719, 347, 0, 347},
                 {7, 0, 7, 347}, {700, 200, 700, 3}, {713, 346, 719, 346}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        Points want;
        for (int y = std::min(c.y1, c.y2); y <= std::max(c.y1, c.y2); ++y)
            for (int x = std::min(c.x1, c.x2); x <= std::max(c.x1, c.x2); ++x) want.emplace(x, y);
        EXPECT_EQ(line(c.x1, c.y1, c.x2, c.y2), want);
        EXPECT_EQ(line(c.x1, c.y1, c.x2, c.y2, 0), want);  // dark on a lit page
    }
    // Both ends are drawn, so x from 0 to 20 is 21 pixels.
    EXPECT_EQ(line(20, 0, 0, 0).size(), 21u);
}

// Along the major axis from the end where it is smaller, one pixel a step;
// the minor axis follows i x minor / major rounded, halves toward the far
// end: what the error steps give.
TEST_F(HerculesGraphics, RandomLinesInEveryDirectionFollowTheErrorSteps) {
    std::mt19937 rng(77);
    for (int n = 0; n < 60; ++n) {
        const int x1 = static_cast<int>(rng() % kWidth), y1 = static_cast<int>(rng() % kHeight);
        const int x2 = static_cast<int>(rng() % kWidth), y2 = static_cast<int>(rng() % kHeight);
        const int adx = std::abs(x2 - x1), ady = std::abs(y2 - y1);
        Points want;
        // Equal distances take the other branch; on a true diagonal both give the same pixels.
        if (adx > ady) {
            const auto [sx, sy, ex, ey] = x1 < x2 ? std::array{x1, y1, x2, y2} : std::array{x2, y2, x1, y1};
            (void)ex;
            // Adding adx before dividing by 2 x adx rounds to nearest, halves up. With adx 4 and
            // ady 2, i = 1 gives (4 + 4) / 8 = 1 and i = 3 gives (12 + 4) / 8 = 2.
            for (int i = 0; i <= adx; ++i)
                want.emplace(sx + i, sy + (ey > sy ? 1 : -1) * ((2 * i * ady + adx) / (2 * adx)));
        } else {
            const auto [sx, sy, ex, ey] = y1 < y2 ? std::array{x1, y1, x2, y2} : std::array{x2, y2, x1, y1};
            (void)ey;
            // ady is 0 here only when both ends are the same point; the test avoids dividing by
            // it.
            for (int i = 0; i <= ady; ++i)
                want.emplace(sx + (ex > sx ? 1 : -1) * (ady ? (2 * i * adx + ady) / (2 * ady) : 0), sy + i);
        }
        ASSERT_EQ(line(x1, y1, x2, y2), want) << x1 << "," << y1 << " to " << x2 << "," << y2;
    }
}

TEST_F(HerculesGraphics, HprintPutsTheRomGlyphsInTheFourBanks) {
    // Row 43 is the last that fits whole in 348 lines. "Hercules!" from column 85 reaches column
    // 93, so its last three characters run on into the next line of the same bank. Row 257 counts
    // as row 1.
    const struct {
        std::string text;
        int row, column;
    } cases[] = {{"A", 1, 1}, {"Hercules!", 43, 85}, {"row 257", 257, 1}, {"\x90", 20, 45}, {"", 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        scramble(kPage, 0, 0x8000, 8);
        Bytes expected = segment_bytes(kPage);
        const int r = ((c.row & 0xFF) - 1) & 0xFF;
        for (std::size_t i = 0; i < c.text.size(); ++i) {
            // The cast keeps codes such as 0x90 from becoming negative where char is signed.
            const auto g = testing::rom_printer_glyph(*m, static_cast<std::uint8_t>(c.text[i]));
            const int col = static_cast<int>(((c.column & 0xFF) - 1 + i) & 0xFF);
            for (int k = 0; k < 8; ++k)
                expected[static_cast<std::uint16_t>(hercules_line(8 * r + k) + col)] = g[k];
        }
        call("HPRINT", {c.text, c.row, c.column});
        EXPECT_TRUE(segment_bytes(kPage) == expected);
    }
    // Row 1, column 1: lines 0-3 at the banks' first bytes, 4-7 at 90 on.
    call("HPRINT", {"\x01", 1, 1});
    const auto g = testing::rom_printer_glyph(*m, 1);
    // The offsets are spelled out without hercules_line, so a mistake shared by model and routine
    // would show: k = 5 is at 0x2000 + 90.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(
            m->memory().peek8(linear(kPage, static_cast<std::uint16_t>((k % 4) * 0x2000 + (k / 4) * 90))),
            g[k]);
}

}  // namespace
}  // namespace keel
