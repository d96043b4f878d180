// The 8254 timer and port 61h: counts read back through latches, channel
// 2's output at port 61h bit 5, and the speaker's drive the sinks hear.

#include "platform/devices/timer.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using devices::pit::kChannel2;
using devices::pit::kControl;
using devices::pit::kPortB;

struct Heard final : AudioSink {
    std::vector<std::pair<std::uint64_t, SpeakerDrive>> drives;
    int bells = 0;
    void speaker(std::uint64_t at, const SpeakerDrive& d) override { drives.emplace_back(at, d); }
    void bell(std::uint64_t) override { ++bells; }
};

struct TimerTest : ::testing::Test {
    Machine m{testing::test_config()};
    Heard heard;
    void SetUp() override { m.timer().add_audio_sink(&heard); }
    void TearDown() override { m.timer().remove_audio_sink(&heard); }
    void load2(std::uint16_t count) {
        m.out8(kControl, devices::pit::kChannel2SquareWave);
        m.out8(kChannel2, static_cast<std::uint8_t>(count));
        m.out8(kChannel2, static_cast<std::uint8_t>(count >> 8));
    }
};

TEST_F(TimerTest, SpeakerSoundsOnlyWithGateAndDataBits) {
    load2(2712);  // 440 Hz
    EXPECT_TRUE(heard.drives.empty());
    m.out8(kPortB, devices::pit::kGate2);  // gate alone: the cone does not move
    EXPECT_TRUE(heard.drives.empty());
    m.out8(kPortB, devices::pit::kGate2 | devices::pit::kSpeakerData);
    ASSERT_EQ(heard.drives.size(), 1u);
    EXPECT_EQ(heard.drives[0].second.period, 2712u);
    load2(1000);  // a new count while sounding: the new pitch
    EXPECT_EQ(heard.drives.back().second.period, 1000u);
    EXPECT_LT(heard.drives[0].first, heard.drives.back().first);
    m.out8(kPortB, 0);
    EXPECT_FALSE(heard.drives.back().second.sounding());
    EXPECT_FALSE(heard.drives.back().second.high);
    // Data without the gate holds the cone out (channel 2's output is high).
    m.out8(kPortB, devices::pit::kSpeakerData);
    EXPECT_TRUE(heard.drives.back().second.high);
}

TEST_F(TimerTest, Out2FollowsTheSquareWaveAndLatchesCount) {
    load2(1000);
    m.out8(kPortB, devices::pit::kGate2);
    const std::uint64_t start = m.clock().now();
    auto out2_at = [&](std::uint64_t t) {
        m.clock().charge(start + t - m.clock().now());
        return (m.ports().peek(kPortB) & devices::pit::kOut2) != 0;
    };
    EXPECT_TRUE(out2_at(100));
    EXPECT_FALSE(out2_at(600));
    EXPECT_TRUE(out2_at(1100));
    // A square wave counts down by two, twice a period: 200 cycles into
    // the wave's second period (1200), the count is 1000 - 2 * 200.
    m.clock().charge(start + 1200 - m.clock().now());
    m.ports().out(kControl, 0x80);  // latch channel 2
    const int lo = m.ports().in(kChannel2), hi = m.ports().in(kChannel2);
    EXPECT_EQ(lo | hi << 8, 600);
}

TEST_F(TimerTest, PortBKeepsItsLowBitsAndTogglesRefresh) {
    m.out8(kPortB, 0xFC);
    EXPECT_EQ(m.ports().peek(kPortB) & 0x0F, 0x0C);
    const std::uint8_t a = m.ports().peek(kPortB) & devices::pit::kRefresh;
    m.clock().charge(devices::pit::kRefreshCycles);
    EXPECT_NE(m.ports().peek(kPortB) & devices::pit::kRefresh, a);
}

TEST_F(TimerTest, BiosBellSoundsAQuarterSecondAndRingsTheBell) {
    const std::uint64_t before = m.clock().now();
    testing::call_int(m, 0x10, {.ax = 0x0E07});
    EXPECT_EQ(heard.bells, 1);
    ASSERT_GE(heard.drives.size(), 2u);
    EXPECT_EQ(heard.drives.front().second.period, 0x533u);
    EXPECT_FALSE(heard.drives.back().second.sounding());
    EXPECT_GE(heard.drives.back().first - heard.drives.front().first, Clock::kHz / 4);
    EXPECT_LT(m.clock().now() - before, Clock::kHz / 2);
}

}  // namespace
}  // namespace keel
