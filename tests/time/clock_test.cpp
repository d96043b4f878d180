// The on-screen clock: its text at known moments read back from video
// memory after the timer has ticked, where it goes, how often it is
// redrawn, the handler's place in the int 1Ch chain, text modes only, and
// the retrace wait before each cell.

#include <functional>
#include <string>

#include "platform/bios/data_area.hpp"
#include "time_fixture.hpp"

namespace keel {
namespace {

using testing::Adapter;
using testing::Card;

constexpr std::uint8_t kUserTick = 0x1C;

// A moment as the clock reckons time: an hour is 65542 ticks, a minute
// 1092 and a second 18.
constexpr std::uint32_t clock_ticks(int h, int m, int s) {
    return static_cast<std::uint32_t>(h * 65542 + m * 1092 + s * 18);
}

class OnScreenClock : public testing::TimeTest {
  protected:
    void SetUp() override {
        TimeTest::SetUp();
        power_on_video(Adapter::kColour);
    }

    void clockset(int hours24, int seconds, int interval, int row, int column, int attribute, int direct) {
        call("CLOCKSET", {i(hours24), i(seconds), i(interval), i(row), i(column), i(attribute), i(direct)});
    }
    void clock(int on) { call("CLOCK", {i(on)}); }

    // Switches the clock on so that its first refresh shows this tick count.
    void show(std::uint32_t count) {
        set_ticks(count == 0 ? bios::kTicksPerDay - 1 : count - 1);
        clock(1);
        run_ticks(1);
    }
    // The characters of n cells from a row and column of page 0.
    std::string cells(int row, int column, int n, int page = 0) {
        std::string s;
        for (int k = 0; k < n; ++k) s += static_cast<char>(cell(row, column + k, page) & 0xFF);
        return s;
    }
    void fill_row(int row, std::uint16_t value) {
        for (int c = 1; c <= 80; ++c) put_cell(row, c, value);
    }
};

// The four formats at the moments that matter; the clock is on row 1 and
// ends in column 79, leaving column 80 as it was.
TEST_F(OnScreenClock, ShowsTheTimeInEachFormat) {
    struct Case {
        int hours24, seconds;
        std::uint32_t ticks;
        std::string text;
    } cases[] = {
        {0, 1, clock_ticks(0, 0, 0), "12:00:00am"},   // midnight
        {0, 1, clock_ticks(12, 0, 0), "12:00:00pm"},  // noon
        {0, 1, clock_ticks(9, 5, 0), " 9:05:00am"},
        {0, 1, clock_ticks(10, 30, 0), "10:30:00am"},
        {0, 1, clock_ticks(12, 59, 59), "12:59:59pm"},
        {0, 1, clock_ticks(13, 0, 0), " 1:00:00pm"},
        {0, 1, clock_ticks(21, 5, 30), " 9:05:30pm"},
        {0, 1, clock_ticks(23, 59, 59), "11:59:59pm"},
        {0, 0, clock_ticks(9, 5, 0), " 9:05am"},
        {0, 0, clock_ticks(21, 5, 30), " 9:05pm"},
        {1, 1, clock_ticks(21, 5, 30), "21:05:30"},
        {1, 1, clock_ticks(9, 5, 30), " 9:05:30"},
        {1, 1, clock_ticks(0, 0, 0), " 0:00:00"},
        {1, 0, clock_ticks(21, 5, 30), "21:05"},
        {1, 0, clock_ticks(0, 0, 59), " 0:00"},
        // Carries: 545 half ticks are 60 seconds, one minute; 32770 are 60
        // minutes, one hour; the last tick of the day is hour 24, shown as
        // the first hour of the next.
        {0, 1, 1090, "12:01:00am"},
        {0, 0, 1090, "12:00am"},
        {1, 1, 65540, " 1:00:01"},
        {0, 1, bios::kTicksPerDay - 1, "12:00:01am"},
    };
    for (const Case& c : cases) {
        fill_row(1, 0x1F00 | '.');
        clockset(c.hours24, c.seconds, 1, 0, 0, 0x4E, 1);
        show(c.ticks);
        const int length = static_cast<int>(c.text.size());
        EXPECT_EQ(cells(1, 80 - length, length), c.text) << "ticks " << c.ticks;
        EXPECT_EQ(cell(1, 80 - length) >> 8, 0x4E);
        EXPECT_EQ(cells(1, 79 - length, 1) + cells(1, 80, 1), "..") << "ticks " << c.ticks;
        clock(0);
        EXPECT_EQ(cells(1, 80 - length, length), std::string(c.text.size(), ' '));
        EXPECT_EQ(cell(1, 80 - length), 0x4E20);
    }
}

// Where the clock goes: its row and column, the active page's start, the
// monochrome adapter's segment, a 40-column mode; an automatic column is
// kept for later switch-ons until the next CLOCKSET.
TEST_F(OnScreenClock, IsPlacedOnTheActivePageAtItsRowAndColumn) {
    clockset(1, 0, 1, 5, 10, 7, 1);
    show(clock_ticks(21, 5, 0));
    EXPECT_EQ(cells(5, 10, 5), "21:05");
    clock(0);

    call_int(0x10, {0x0501});  // active page 1
    clockset(1, 0, 1, 0, 0, 7, 1);
    show(clock_ticks(21, 5, 0));
    EXPECT_EQ(cells(1, 75, 5, 1), "21:05");
    EXPECT_NE(cells(1, 75, 5, 0), "21:05");
    clock(0);
    call_int(0x10, {0x0500});

    call_int(0x10, {0x0001});  // 40 x 25: row 2, column 35 is cell 40 + 34
    clockset(1, 0, 1, 2, 0, 7, 1);
    show(clock_ticks(21, 5, 0));
    EXPECT_EQ(m->memory().peek8(linear(layout::kColourTextSegment, (40 + 34) * 2)), '2');
    clock(0);
    call_int(0x10, {0x0003});  // back to 80 columns: the column found for 40 stays
    show(clock_ticks(21, 5, 0));
    EXPECT_EQ(cells(2, 35, 5), "21:05");
    clock(0);

    power_on_video(Adapter::kMono);
    clockset(1, 1, 1, 25, 0, 7, 1);
    show(clock_ticks(9, 5, 30));
    EXPECT_EQ(cells(25, 72, 8), " 9:05:30");
}

// An interval of 0 refreshes every 9 ticks, 300 and -1 every 255, 1 every
// tick; the first refresh comes at the first tick.
TEST_F(OnScreenClock, RefreshesEveryIntervalTicks) {
    struct Case {
        int interval, every;
    } cases[] = {{0, 9}, {1, 1}, {18, 18}, {255, 255}, {256, 255}, {300, 255}, {-1, 255}};
    for (const Case& c : cases) {
        clockset(1, 1, c.interval, 0, 0, 7, 1);
        show(clock_ticks(10, 0, 0));
        ASSERT_EQ(cells(1, 72, 8), "10:00:00");
        for (int round = 0; round < 2; ++round) {
            fill_row(1, 0x0700 | '.');
            int waited = 0;
            while (cells(1, 72, 1) == ".") {
                run_ticks(1);
                ASSERT_LE(++waited, 300);
            }
            EXPECT_EQ(waited, c.every) << "interval " << c.interval;
        }
        clock(0);
    }
}

// A new format shows at the next refresh, in the place fixed at switching
// on; switching off blanks as many cells as the format now has.
TEST_F(OnScreenClock, TakesANewFormatAtTheNextRefreshInTheSamePlace) {
    clockset(0, 1, 1, 3, 20, 7, 1);
    show(clock_ticks(21, 5, 30));
    EXPECT_EQ(cells(3, 20, 10), " 9:05:30pm");
    clockset(1, 0, 1, 0, 0, 0x70, 1);
    EXPECT_EQ(cells(3, 20, 10), " 9:05:30pm");  // nothing is drawn by CLOCKSET
    run_ticks(1);
    EXPECT_EQ(cells(3, 20, 10), "21:05:30pm");
    EXPECT_EQ(cell(3, 20) >> 8, 0x70);
    clock(0);
    EXPECT_EQ(cells(3, 20, 10), "     :30pm");
}

// A handler that counts its calls, notes whether the clock was already
// drawn when it ran, and passes the tick on to the vector it found.
class TickHook final : public NativeCode {
  public:
    int calls = 0;
    bool saw_clock = false;
    FarAddress previous{};
    std::function<bool(Machine&)> clock_drawn;

    void hook(Machine& m) {
        previous = m.vector(kUserTick);
        m.set_vector(kUserTick, m.install_native(layout::kDriverSegment, *this, "test: int 1Ch hook"));
    }
    void unhook(Machine& m) { m.set_vector(kUserTick, previous); }
    void run(Machine& m, Registers& r) override {
        ++calls;
        if (clock_drawn) saw_clock = clock_drawn(m);
        m.execute(previous, r);
    }
};

TEST_F(OnScreenClock, SwitchesOnOnceAndOffOnlyWhenOn) {
    const FarAddress bios = m->vector(kUserTick);
    fill_row(1, 0x0700 | '.');
    clock(0);  // off already: nothing blanked
    EXPECT_EQ(cells(1, 70, 10), "..........");
    EXPECT_EQ(m->vector(kUserTick), bios);

    clock(1);
    const FarAddress handler = m->vector(kUserTick);
    EXPECT_NE(handler, bios);
    clock(1);  // on already: the vector it saved is still the BIOS's
    EXPECT_EQ(m->vector(kUserTick), handler);
    clock(0);
    EXPECT_EQ(m->vector(kUserTick), bios);
}

// Switching off puts back the vector found at switching on, also over a
// hook made since, which then no longer runs. When that hook later gives
// back the vector it found (the clock's), the clock stays off and the
// tick goes on to the BIOS; switched on again there, the clock chains to
// the BIOS rather than to itself.
TEST_F(OnScreenClock, SwitchingOffRestoresTheVectorFoundOverALaterHook) {
    const FarAddress bios = m->vector(kUserTick);
    clockset(1, 1, 1, 0, 0, 7, 1);
    show(clock_ticks(10, 0, 0));
    TickHook later;
    later.hook(*m);
    run_ticks(3);
    EXPECT_EQ(later.calls, 3);
    EXPECT_EQ(cells(1, 72, 8), "10:00:00");

    clock(0);
    EXPECT_EQ(m->vector(kUserTick), bios);
    run_ticks(3);
    EXPECT_EQ(later.calls, 3);
    EXPECT_EQ(cells(1, 72, 8), "        ");

    later.unhook(*m);  // the clock's handler is on the vector again, the clock off
    run_ticks(20);
    EXPECT_EQ(cells(1, 72, 8), "        ");

    clock(1);
    run_ticks(1);
    EXPECT_NE(cells(1, 72, 8), "        ");
    clock(0);
    EXPECT_EQ(m->vector(kUserTick), bios);
}

// A hook made before the clock runs first on every tick, before the clock
// draws, and keeps running after the clock is switched off.
TEST_F(OnScreenClock, ChainsToTheHandlerBeforeItFirst) {
    TickHook earlier;
    earlier.clock_drawn = [this](Machine&) { return cells(1, 72, 8) == "10:00:00"; };
    earlier.hook(*m);
    const FarAddress hook = m->vector(kUserTick);
    fill_row(1, 0x0700 | '.');
    clockset(1, 1, 1, 0, 0, 7, 1);
    show(clock_ticks(10, 0, 0));
    EXPECT_EQ(earlier.calls, 1);
    EXPECT_FALSE(earlier.saw_clock);
    EXPECT_EQ(cells(1, 72, 8), "10:00:00");
    clock(0);
    EXPECT_EQ(m->vector(kUserTick), hook);
    run_ticks(2);
    EXPECT_EQ(earlier.calls, 3);
}

// In a graphics mode the clock draws nothing but keeps counting: back in
// text, it appears when its interval comes round, not at once.
TEST_F(OnScreenClock, DrawsNothingInGraphicsModesButKeepsCounting) {
    for (std::uint16_t mode : {0x0004, 0x0006, 0x000D, 0x0012, 0x0013}) {
        call_int(0x10, {mode});
        std::vector<std::uint8_t> before = video_snapshot();
        clockset(1, 1, 9, 1, 60, 7, 1);  // a column of its own: the width varies
        show(clock_ticks(10, 0, 0));
        run_ticks(12);
        EXPECT_TRUE(video_snapshot() == before) << "mode " << mode;
        call_int(0x10, {0x0003});
        // Refreshes fell due at the first tick and 9 later; the next is at
        // tick 19, six ticks after now.
        int waited = 0;
        while (cells(1, 60, 1) == " ") {
            run_ticks(1);
            ASSERT_LE(++waited, 20);
        }
        EXPECT_EQ(waited, 6) << "mode " << mode;
        clock(0);
    }
}

// With direct 0 each cell is written at the start of a retrace, with
// interrupts off: before cell k, k cells have changed.
TEST_F(OnScreenClock, WaitsForARetraceBeforeEachCellWhenAsked) {
    for (std::uint16_t k = 0; k < 10; ++k) put_cell(1, 70 + k, 0);
    clockset(0, 1, 1, 0, 0, 0x1E, 0);
    set_ticks(clock_ticks(10, 0, 0) - 1);
    clock(1);
    status.watch(video_segment(), cell_offset(1, 70), 10);
    status.clear();
    run_ticks(1);
    const auto waits = status.waits();
    ASSERT_EQ(waits.size(), 10u);
    for (std::size_t k = 0; k < waits.size(); ++k) {
        for (const auto& read : waits[k]) {
            EXPECT_EQ(read.changed_cells, k);
            EXPECT_FALSE(read.interrupts_enabled);
        }
    }
    EXPECT_EQ(cells(1, 70, 10), "10:00:00am");

    clockset(0, 1, 1, 0, 0, 0x1E, 1);  // direct: no waiting
    status.clear();
    run_ticks(1);
    EXPECT_TRUE(status.reads().empty());
}

// Without an adapter at the status port, the clock still draws (without
// waiting) and the machine goes on.
TEST_F(OnScreenClock, DrawsWithoutWaitingWhereNoAdapterAnswers) {
    clockset(1, 1, 1, 0, 0, 7, 0);
    remove_status_port();
    show(clock_ticks(10, 0, 0));
    EXPECT_EQ(cells(1, 72, 8), "10:00:00");
}

// Across midnight: the clock's hour of 65542 ticks runs ahead of the day's
// 65543.3, so its last 32 ticks show as hour 24, the first of the next
// day; then the BIOS wraps the count and sets its flag, and the clock,
// reading only the count, leaves the flag for DOS.
TEST_F(OnScreenClock, CrossesMidnightWithTheTickCount) {
    clockset(0, 1, 1, 0, 0, 7, 1);
    show(clock_ticks(23, 59, 59));
    EXPECT_EQ(cells(1, 70, 10), "11:59:59pm");
    run_ticks(static_cast<int>(bios::kTicksPerDay - 32 - ticks()));
    EXPECT_EQ(cells(1, 70, 10), "12:00:00am");
    run_ticks(31);
    EXPECT_EQ(cells(1, 70, 10), "12:00:01am");
    EXPECT_EQ(midnight_flag(), 0);
    run_ticks(1);
    EXPECT_EQ(ticks(), 0u);
    EXPECT_EQ(midnight_flag(), 1);
    EXPECT_EQ(cells(1, 70, 10), "12:00:00am");
    run_ticks(18);
    EXPECT_EQ(cells(1, 70, 10), "12:00:01am");
    EXPECT_EQ(midnight_flag(), 1);
}

}  // namespace
}  // namespace keel
