// examples/chart.bas as CI runs it: its screenshot shows the bars and the
// painted pie, its WAV file the tune, and a trapped key ends it.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/png_file.hpp"
#include "support/runner_fixture.hpp"
#include "support/wav_tones.hpp"

namespace keel {
namespace {

TEST(ChartExample, DrawsPlaysAndEndsOnATrappedKey) {
    std::ifstream file(std::string(KEEL_SOURCE_DIR) + "/examples/chart.bas");
    const std::string source{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(source.empty());
    for (const char* key : {"{WAIT 20}{F10}", "{WAIT 20}{ESC}"}) {
        SCOPED_TRACE(key);
        RunOptions o = testing::runner_options(source, key);
        o.file = "chart.bas";
        o.print = PrintTarget::kScreen;
        o.screenshot = ::testing::TempDir() + "/chart.png";
        o.audio_file = ::testing::TempDir() + "/chart.wav";
        const testing::RunResult r = testing::run_with(o);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");

        const testing::RgbPicture png = testing::read_png(o.screenshot);
        ASSERT_EQ(png.width, 640);
        ASSERT_EQ(png.height, 480);
        auto rgb = [&](int x, int y) {
            const std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 3;
            return std::array<int, 3>{png.rgb[i], png.rgb[i + 1], png.rgb[i + 2]};
        };
        // The fourth bar (colour 12, light red) and the first (9, light
        // blue); the pie's first wedge, painted in colour 9, and its
        // fourth in 12; black between the charts.
        EXPECT_EQ(rgb(320, 300), (std::array<int, 3>{255, 85, 85}));
        EXPECT_EQ(rgb(110, 400), (std::array<int, 3>{85, 85, 255}));
        EXPECT_EQ(rgb(560, 230), (std::array<int, 3>{85, 85, 255}));
        EXPECT_EQ(rgb(520, 320), (std::array<int, 3>{255, 85, 85}));
        EXPECT_EQ(rgb(380, 200), (std::array<int, 3>{0, 0, 0}));

        // Twelve notes, from octave 3's C (middle C).
        const auto tones = testing::tones(testing::wav_samples(o.audio_file));
        ASSERT_EQ(tones.size(), 12u);
        EXPECT_NEAR(tones[0].hz, 261.63, 2);
        EXPECT_NEAR(tones[3].hz, 523.25, 3);
        EXPECT_NEAR(tones.back().hz, 392.0, 3);
    }
}

}  // namespace
}  // namespace keel
