// What the front ends read of the adapter after a mode set: the cell width,
// line graphics, the blink switch and the frame rate.

#include "run/machine_video.hpp"

#include <gtest/gtest.h>

#include "platform/config.hpp"
#include "platform/devices/video.hpp"
#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

// Sets a BIOS video mode on each adapter and reads back through MachineVideo what is needed to
// draw it. Every row of the table builds its own Machine, so nothing carries over from one adapter
// to the next.
TEST(MachineVideo, TextCellsAndFrameRateByAdapterAndMode) {
    struct Case {
        const char* adapter;
        std::uint8_t mode;
        int dots;
        bool line_graphics, blink;
        int hz;
    };
    const Case cases[] = {
        {"vga", 0x03, 9, true, true, 70},      {"vga", 0x01, 9, true, true, 70},
        {"vga", 0x12, 8, false, false, 60},    {"vga", 0x13, 8, false, false, 70},
        {"ega", 0x03, 8, false, true, 60},     {"ega", 0x10, 8, false, false, 60},
        {"cga", 0x03, 8, false, true, 60},     {"mda", 0x07, 9, true, true, 50},
        {"hercules", 0x07, 9, true, true, 50},
    };
    for (const Case& c : cases) {
        MachineConfig config = testing::test_config();
        apply_setting(config, std::string("video.adapter=") + c.adapter);
        Machine m(config);
        // Int 10h function 00h sets the mode; MachineVideo is made after it and so sees the new
        // state.
        testing::call_int(m, 0x10, {c.mode});
        const MachineVideo video(m.video());
        SCOPED_TRACE(std::string(c.adapter) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(video.text_dot_width(), c.dots);
        EXPECT_EQ(video.line_graphics(), c.line_graphics);
        // Comparing with a filled optional makes an empty answer fail, even where blinking is
        // expected to be off.
        EXPECT_EQ(video.blink_enabled(), std::optional<bool>(c.blink));
        // The table holds whole numbers, hence the margin of 2 Hz.
        EXPECT_NEAR(video.frame_rate(), c.hz, 2);
    }
}

}  // namespace
}  // namespace keel
