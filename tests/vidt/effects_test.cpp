// FADEOUT, DISSOLVE and SPLIT in every text mode: what they leave, and how
// they get there in machine time. A sampler looks at the screen at moments
// of machine time while they run, as the live display's frames do, so the
// progression is checked without a clock on the wall.

#include <functional>
#include <memory>

#include "vidt/text_modes.hpp"

namespace keel {
namespace {

using testing::ScreenImage;

// Runs a look at the screen every interval of machine time from now on, at
// the machine's safe points, until it is destroyed.
class Sampler {
  public:
    Sampler(Machine& m, std::uint64_t first, std::uint64_t interval, std::function<void()> look)
        : m_(m), interval_(interval), look_(std::move(look)) {
        schedule(m.clock().now() + first);
    }
    ~Sampler() { *alive_ = false; }

  private:
    void schedule(std::uint64_t at) {
        std::shared_ptr<bool> alive = alive_;
        m_.schedule(at, [this, alive, at](Machine&) {
            if (!*alive) return;
            look_();
            schedule(at + interval_);
        });
    }
    Machine& m_;
    std::uint64_t interval_;
    std::function<void()> look_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

constexpr std::uint64_t kFrame = Clock::kHz / 60;
// The machine time one cell of DISSOLVE's passes and of SPLIT's strips
// takes: a read and a write over the adapter's 8-bit bus.
constexpr std::uint64_t kCellCycles = 5;

class Effects : public testing::TextModeTest {
  protected:
    std::uint16_t peek(std::uint16_t offset) { return m->memory().peek16(video_segment(), offset); }
    void fill(std::uint16_t cell) {
        for (std::uint32_t k = 0; k < 0x8000; k += 2)
            m->memory().write16(video_segment(), static_cast<std::uint16_t>(k), cell);
    }
    // FADEOUT's n: groups of 8 cells in each of its sweeps.
    int fade_groups() { return page_bytes() / columns() / 2 * 10; }
};

TEST_P(Effects, FadeoutBlanksInEightInterleavedSweepsFourRetracesACell) {
    fill(0x0758);  // 'X' white on black
    const int groups = fade_groups(), cells = 8 * groups;
    // 2000 cells (4000 bytes) in 80x25 and in 40x25, where they are two pages.
    if (rows() == 25) {
        EXPECT_EQ(cells, 2000);
    }
    std::vector<std::uint16_t> order;  // byte offsets, in the order of the sweeps
    for (int start : {8, 6, 10, 4, 12, 2, 14, 0})
        for (int k = 0; k < groups; ++k) order.push_back(static_cast<std::uint16_t>(start + 16 * k));
    ScreenImage expected = image();
    for (std::uint16_t at : order) expected.put(at, 0x1F20);

    // Every frame shows the sweeps so far: a prefix of the order.
    std::vector<std::size_t> seen;
    Sampler frames(*m, kFrame, kFrame, [&] {
        std::size_t done = 0;
        while (done < order.size() && peek(order[done]) == 0x1F20) ++done;
        for (std::size_t k = done; k < order.size(); ++k) ASSERT_EQ(peek(order[k]), 0x0758) << "cell " << k;
        seen.push_back(done);
    });
    const std::uint64_t start = m->clock().now();
    host->call("FADEOUT", {i(0x100 | 0x1F)});
    const std::uint64_t took = m->clock().now() - start;

    expect_screen(expected, "FADEOUT");
    std::size_t between = 0;
    for (std::size_t k = 0; k < seen.size(); ++k) {
        if (k > 0) {
            EXPECT_GE(seen[k], seen[k - 1]);
        }
        if (seen[k] > 0 && seen[k] < order.size()) ++between;
    }
    EXPECT_GE(between, 5u) << "frames that show the fade in progress";

    // Four waits for the retrace before each cell: the bit seen clear with
    // interrupts on, then set with them off.
    const auto waits = status.waits();
    EXPECT_EQ(waits.size(), 4u * cells);
    for (const auto& wait : waits) {
        bool first_half = true;
        for (const auto& read : wait) {
            ASSERT_EQ(read.interrupts_enabled, first_half);
            if ((read.value & 1) == 0) first_half = false;
        }
    }
    EXPECT_TRUE(m->interrupts_enabled());
    // No scan is faster than the VGA's 31.5 kHz lines.
    EXPECT_GE(took, 4ull * cells * Clock::kHz / 31469);
    EXPECT_LT(took, Clock::kHz * 2);
}

TEST_P(Effects, FadeoutWithoutAStatusPortWaitsAsLongACell) {
    fill(0x0758);
    remove_status_port();
    const std::uint64_t start = m->clock().now();
    host->call("FADEOUT", {i(0x07)});
    const int cells = 8 * fade_groups();
    EXPECT_GE(m->clock().now() - start, cells * 4ull * 76);
    for (int k = 0; k < cells; ++k) ASSERT_EQ(peek(static_cast<std::uint16_t>(2 * k)), 0x0720) << k;
    EXPECT_EQ(peek(static_cast<std::uint16_t>(2 * cells)), 0x0758);
}

TEST_P(Effects, DissolveStepsEveryCharacterTowardsABlankPassByPass) {
    const int cells = page_bytes() / (2 * columns()) * columns();
    const std::uint64_t pass = static_cast<std::uint64_t>(cells) * kCellCycles;
    struct Case {
        const char* name;
        std::vector<std::uint16_t> pattern;  // repeated over the screen
        int passes;
    } cases[] = {
        // Blanks take the attribute at once, 21h becomes a blank with its
        // own attribute; the second pass gives every cell the attribute.
        {"blanks and 21h", {0x1120, 0x2221}, 2},
        {"only blanks", {0x3320}, 1},
        {"either side of 20h", {0x441E, 0x5523, 0x6620}, 4},
        {"the far ends", {0x7000, 0x71FF}, 0xFF - 0x20 + 1},
    };
    for (const Case& k : cases) {
        fill(0xA5A5);  // beyond the N cells: untouched
        for (int c = 0; c < cells; ++c)
            m->memory().write16(video_segment(), static_cast<std::uint16_t>(2 * c),
                                k.pattern[c % k.pattern.size()]);
        ScreenImage expected = image();
        for (int c = 0; c < cells; ++c) expected.put(static_cast<std::uint16_t>(2 * c), 0x4E20);

        // The screen half-way through each pass's time shows that pass done.
        std::vector<ScreenImage> after;
        Sampler halfway(*m, pass / 2, pass, [&] { after.push_back(image()); });
        const std::uint64_t start = m->clock().now();
        host->call("DISSOLVE", {i(0x4E)});
        const std::uint64_t took = m->clock().now() - start;

        expect_screen(expected, k.name);
        EXPECT_GE(took, k.passes * pass) << k.name;
        EXPECT_LT(took, k.passes * pass + pass / 2) << k.name;
        ASSERT_GE(after.size(), static_cast<std::size_t>(k.passes)) << k.name;
        // After the first pass: blanks carry the attribute, the others have
        // moved one step and kept theirs.
        for (int c = 0; c < cells; ++c) {
            const std::uint16_t was = k.pattern[c % k.pattern.size()];
            const int ch = was & 0xFF;
            const std::uint16_t want = ch == 0x20  ? 0x4E20
                                       : ch < 0x20 ? static_cast<std::uint16_t>(was + 1)
                                                   : static_cast<std::uint16_t>(was - 1);
            ASSERT_EQ(after[0].at(static_cast<std::uint16_t>(2 * c)), want) << k.name << " cell " << c;
        }
        EXPECT_TRUE(status.reads().empty());
    }
}

// Where the CRT port names the other adapter's segment and no memory
// answers there, the characters never change: the passes stop all the same.
TEST_P(Effects, DissolveOverASegmentWithoutMemoryEnds) {
    const bool mono = m->memory().read16(0x40, KEEL_BDA(crt_port)) == 0x3B4;
    m->memory().write16(0x40, KEEL_BDA(crt_port), mono ? 0x3D4 : 0x3B4);
    host->call("DISSOLVE", {i(0x4E)});
    SUCCEED();
}

TEST_P(Effects, SplitSlidesFourStripsAlternatelyDownAndUp) {
    const int page = other_page();
    show_page(page);
    video_bios.in.clear();
    const int c = columns(), r = rows(), strip = (c + 1) / 4;
    if (c == 40) {
        EXPECT_EQ(strip, 10);
    }
    fill(0x1E58);  // 'X', so that only what SPLIT blanks is a blank
    ScreenImage expected = image();
    for (int y = 0; y < r; ++y)
        for (int x = 0; x < 4 * strip; ++x) expected.set(page, y, x, 0x0720);

    std::vector<int> blanked;  // cells of the strips blanked, frame by frame
    const std::uint64_t step = 4ull * strip * r * kCellCycles;
    Sampler frames(*m, step / 2, step, [&] {
        int n = 0;
        for (int y = 0; y < r; ++y)
            for (int x = 0; x < 4 * strip; ++x)
                n += m->memory().peek16(video_segment(), expected.offset(page, y, x)) == 0x0720;
        blanked.push_back(n);
    });
    host->call("SPLIT", {});
    expect_screen(expected, "SPLIT");

    // R steps of four BIOS scrolls by one line over the whole height:
    // strip 1 down, 2 up, 3 down, 4 up, the vacated line white on black.
    const auto scrolls = video_bios.in;
    ASSERT_EQ(scrolls.size(), 4u * r);
    for (std::size_t k = 0; k < scrolls.size(); ++k) {
        const Registers& s = scrolls[k];
        const int n = static_cast<int>(k % 4);
        EXPECT_EQ(s.ah(), n % 2 == 0 ? 0x07 : 0x06) << k;
        EXPECT_EQ(s.al(), 1);
        EXPECT_EQ(s.bh(), 0x07);
        EXPECT_EQ(s.cx, n * strip);
        EXPECT_EQ(s.dx, (r - 1) << 8 | ((n + 1) * strip - 1)) << k;
    }
    // Each step shows: one more line of each strip blanked.
    ASSERT_GE(blanked.size(), static_cast<std::size_t>(r - 1));
    for (int k = 0; k + 1 < r; ++k) EXPECT_EQ(blanked[k], 4 * strip * (k + 1)) << "step " << k;
}

INSTANTIATE_TEST_SUITE_P(Modes, Effects, ::testing::ValuesIn(testing::kTextModes), testing::text_mode_name);

}  // namespace
}  // namespace keel
