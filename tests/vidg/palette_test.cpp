// The colour registers: the VGA's DAC set and read through the video BIOS,
// and read back through its own ports; the CGA's colour select register.

#include "platform/bios/data_area.hpp"
#include "vidg/graphics_fixture.hpp"

namespace keel {
namespace {

using testing::Card;

class Palette : public testing::GraphicsTest {};

TEST_F(Palette, DacRegistersSetAndReadBack) {
    power_on(Card::kVga, 0x13);
    const struct {
        int index, red, green, blue;
        std::uint8_t want[3];
    } cases[] = {
        {5, 63, 0, 32, {63, 0, 32}},
        {200, 63 + 256, 1 + 512, 2, {63, 1, 2}},  // only the low bytes go to the BIOS
        {0, 0, 0, 0, {0, 0, 0}},
        {255, 21, 42, 63, {21, 42, 63}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        call("SETVGACOLOR", {c.index, c.red, c.green, c.blue});
        call("GETVGACOLOR", {c.index, -1, -1, -1});
        EXPECT_EQ(integer_argument(1), c.want[0]);
        EXPECT_EQ(integer_argument(2), c.want[1]);
        EXPECT_EQ(integer_argument(3), c.want[2]);
        m->out8(0x3C7, static_cast<std::uint8_t>(c.index));
        for (std::uint8_t v : c.want) EXPECT_EQ(m->in8(0x3C9), v);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m->video().dac(c.index, k), c.want[k]);
    }
}

// Without a VGA's BIOS the DAC calls do nothing, and the colour read is 0.
TEST_F(Palette, WithoutADacTheColourReadsBlack) {
    power_on(Card::kEga, 0x10);
    m->cpu().cx = 0x1234;
    m->cpu().dx = 0x5678;
    call("SETVGACOLOR", {1, 63, 63, 63});
    call("GETVGACOLOR", {1, -1, -1, -1});
    EXPECT_EQ(integer_argument(1), 0);
    EXPECT_EQ(integer_argument(2), 0);
    EXPECT_EQ(integer_argument(3), 0);
}

TEST_F(Palette, SetcgacolorWritesTheLowByteToPort3D9AndNothingElse) {
    power_on(Card::kCga, 0x04);
    const std::uint8_t bios_copy = m->memory().peek8(linear(layout::kBiosDataSegment, KEEL_BDA(crt_palette)));
    struct Writes final : PortObserver {
        std::vector<std::pair<std::uint16_t, std::uint8_t>> outs;
        void port_access(const PortAccess& a) override {
            if (a.out) outs.emplace_back(a.port, a.value);
        }
    } log;
    m->ports().set_observer(&log);
    call("SETCGACOLOR", {0x1A5});
    m->ports().set_observer(nullptr);
    EXPECT_EQ(log.outs, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{0x3D9, 0xA5}}));
    EXPECT_EQ(m->video().colour_select(), 0xA5);
    EXPECT_EQ(m->memory().peek8(linear(layout::kBiosDataSegment, KEEL_BDA(crt_palette))), bios_copy);
}

}  // namespace
}  // namespace keel
