// The delays: DELAY and DELAY18TH count changes of the BIOS tick count,
// DELAYV retraces on the CRT status port, under virtual time (exact tick
// counts, the display rates of each adapter) and under real time (the host
// sleeps between ticks instead of spinning); a delay across midnight moves
// the BIOS's count and flag and the DOS date on.

#include <string>

#include "platform/bios/data_area.hpp"
#include "time_fixture.hpp"

namespace keel {
namespace {

using testing::Adapter;
using testing::Card;

class Delays : public testing::TimeTest {
  protected:
    // Ticks counted since a starting count, across a midnight wrap.
    std::uint32_t ticks_since(std::uint32_t start) {
        return (ticks() + bios::kTicksPerDay - start) % bios::kTicksPerDay;
    }
    std::uint64_t now() { return m->clock().now(); }
};

TEST_F(Delays, DelayWaitsEighteenTicksASecond) {
    struct Case {
        const char* routine;
        int count;
        std::uint32_t ticks;
    } cases[] = {
        {"DELAY", 0, 0},        {"DELAY", 1, 18},      {"DELAY", 3600, 64800},   {"DELAY18TH", 0, 0},
        {"DELAY18TH", 1, 1},    {"DELAY18TH", 91, 91}, {"DELAY18TH", -1, 65535},  // the count is unsigned
        {"DELAY", -1, 1179630},                                                   // 65535 seconds
    };
    for (const Case& c : cases) {
        const std::uint32_t start = ticks();
        const std::uint64_t begun = now();
        call(c.routine, {i(c.count)});
        EXPECT_EQ(ticks_since(start), c.ticks) << c.routine << " " << c.count;
        // The first tick comes whenever it is due: the wait lasts between
        // one tick less and the whole count.
        const std::uint64_t cycles = now() - begun;
        if (c.ticks == 0) {
            EXPECT_LT(cycles, Clock::kTickCycles / 100) << c.routine << " " << c.count;
        } else {
            EXPECT_GT(cycles, (c.ticks - 1) * Clock::kTickCycles) << c.routine << " " << c.count;
            EXPECT_LE(cycles, c.ticks * Clock::kTickCycles + Clock::kTickCycles / 100)
                << c.routine << " " << c.count;
        }
    }
}

// Interrupts go on for the wait, and stay on.
TEST_F(Delays, DelayEnablesInterrupts) {
    m->cli();
    const std::uint32_t start = ticks();
    call("DELAY", {i(1)});
    EXPECT_EQ(ticks_since(start), 18u);
    EXPECT_TRUE(m->interrupts_enabled());
}

// int 08h pointed at a handler that returns at once: the BIOS's count
// stops, and each tick is waited for as two of the timer's periods instead
// of for ever.
TEST_F(Delays, DelayEndsWhenTheTickCountHasStopped) {
    m->set_vector(0x08, m->vector(0x28));
    const std::uint32_t start = ticks();
    const std::uint64_t begun = now();
    call("DELAY18TH", {i(5)});
    EXPECT_EQ(ticks(), start);
    EXPECT_EQ(now() - begun, 10 * Clock::kTickCycles);
}

// A delay across midnight: the BIOS wraps its count and sets the midnight
// flag, and DOS has moved on to the next day (the next days are Python's
// datetime's date + timedelta(days=1)).
TEST_F(Delays, DelayAcrossMidnightMovesToTheNextDay) {
    const struct {
        const char* day;
        const char* next;
    } cases[] = {
        {"1999-12-31", "01/01/2000"}, {"2000-02-28", "02/29/2000"}, {"2000-02-29", "03/01/2000"},
        {"2096-02-28", "02/29/2096"}, {"2097-02-28", "03/01/2097"}, {"1980-12-31", "01/01/1981"},
    };
    for (const auto& c : cases) {
        MachineConfig config = testing::test_config();
        config.clock.start = std::string(c.day) + " 23:59:50";
        reboot(config);
        const StringRef after = str("  /  /    ");
        call("DELAY", {i(20)});
        call("DATEN2S", {i(0), i(0), i(0), s(after)});
        EXPECT_EQ(text(after), c.next) << c.day;
        EXPECT_EQ(midnight_flag(), 1) << c.day;
        EXPECT_LT(ticks(), 200u) << c.day;
    }
}

TEST_F(Delays, DelayvZeroReturnsAtOnce) {
    power_on_video(Adapter::kColour);
    const std::uint64_t begun = now();
    call("DELAYV", {i(0)});
    EXPECT_TRUE(status.reads().empty());
    EXPECT_LT(now() - begun, 100u);
}

// A count of 1 is two units of 25 retraces, each unit with interrupts off.
TEST_F(Delays, DelayvOneWaitsFiftyRetracesInTwoUnits) {
    for (Adapter a : {Adapter::kColour, Adapter::kMono}) {
        power_on_video(a);
        status.clear();
        call("DELAYV", {i(1)});
        const auto waits = status.waits();
        EXPECT_EQ(waits.size(), 50u);
        for (const auto& wait : waits)
            for (const auto& read : wait) EXPECT_FALSE(read.interrupts_enabled);
        EXPECT_TRUE(m->interrupts_enabled());
    }
}

// The retraces come at each adapter's rate: on the CGA, EGA and VGA bit 0
// is set in every horizontal retrace and through the vertical blank, so a
// frame holds as many retraces as visible lines; on the MDA it is the
// horizontal drive alone, every line of the frame. The line rates are the
// adapters' documented dot clocks over their dots per line.
TEST_F(Delays, DelayvCountsRetracesAtEachAdaptersRate) {
    struct Case {
        const char* name;
        Card card;
        Adapter adapter;
        double line_hz;
        int lines, retraces_per_frame;
    } cases[] = {
        {"CGA", Card::kCga, Adapter::kColour, 14318180.0 / 912, 262, 200},
        {"EGA", Card::kEga, Adapter::kColour, 16257000.0 / 744, 366, 350},
        {"VGA", Card::kVga, Adapter::kColour, 28322000.0 / 900, 449, 400},
        {"MDA", Card::kMda, Adapter::kMono, 16257000.0 / 882, 370, 370},
    };
    constexpr int kCount = 79;  // 80 units, 2000 retraces
    for (const Case& c : cases) {
        power_on_video(c.adapter, c.card);
        const std::uint64_t begun = now();
        call("DELAYV", {i(kCount)});
        const double seconds = static_cast<double>(now() - begun) / Clock::kHz;
        const double frames = 2000.0 / c.retraces_per_frame;
        const double expected = frames * c.lines / c.line_hz;
        const double blank = (c.lines - c.retraces_per_frame + 2) / c.line_hz;
        EXPECT_NEAR(seconds, expected, blank) << c.name;
    }
}

// Where no adapter answers at the status port, DELAYV gives up instead of
// holding the machine for ever.
TEST_F(Delays, DelayvEndsWhereNoAdapterAnswers) {
    power_on_video(Adapter::kColour);
    remove_status_port();
    const std::uint64_t begun = now();
    call("DELAYV", {i(30000)});
    EXPECT_LT(now() - begun, Clock::kHz / 10);
    EXPECT_TRUE(m->interrupts_enabled());
}

// Host time that moves only when read (a microsecond a read) or slept
// through, counting both.
class SteppedHostTime final : public HostTime {
  public:
    std::uint64_t& reads;
    std::uint64_t& sleeps;
    SteppedHostTime(std::uint64_t& r, std::uint64_t& s) : reads(r), sleeps(s) {}
    std::uint64_t monotonic_ns() override {
        ++reads;
        return now_ += 1000;
    }
    void sleep_until_ns(std::uint64_t deadline) override {
        ++sleeps;
        if (deadline > now_) now_ = deadline;
    }
    CivilTime local_time() override { return CivilTime{1994, 3, 15, 10, 30, 0}; }

  private:
    std::uint64_t now_ = 1'000'000'000;
};

// Under real time a delay sleeps the host from tick to tick rather than
// spinning on the count (a spinning second would read the host's clock a
// million times here), and the on-screen clock is drawn while it waits.
TEST_F(Delays, UnderRealTimeADelaySleepsUntilEachTick) {
    std::uint64_t reads = 0, sleeps = 0;
    MachineConfig config = testing::test_config();
    config.clock.mode = ClockMode::kReal;
    host.reset();
    m = std::make_unique<Machine>(config, std::make_unique<SteppedHostTime>(reads, sleeps));
    host = std::make_unique<Host>(*m);

    call("CLOCKSET", {i(1), i(1), i(1), i(0), i(0), i(7), i(1)});
    call("CLOCK", {i(1)});
    const std::uint32_t start = ticks();
    reads = sleeps = 0;
    call("DELAY", {i(1)});
    EXPECT_EQ(ticks_since(start), 18u);
    EXPECT_GE(sleeps, 17u);
    EXPECT_LE(sleeps, 40u);
    EXPECT_LT(reads, 2000u);
    EXPECT_EQ(m->memory().peek8(linear(layout::kColourTextSegment, 2 * 72 + 2)), ':');
    call("CLOCK", {i(0)});
}

}  // namespace
}  // namespace keel
