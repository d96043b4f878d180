// The mouse pointer in the EGA/VGA planar modes and in Hercules graphics,
// on the machine's own adapter: modes set through int 10h, the driver
// called through int 33h, the display planes read from the adapter.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/bios/data_area.hpp"
#include "platform/devices/video.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using testing::call_int;
using Adapter = MachineConfig::VideoSettings::Adapter;

constexpr std::uint16_t kBufferSeg = 0x2000;
constexpr std::uint16_t kBufferOff = 0x0400;
constexpr std::uint32_t kLastPlaneByte = 0xFFFF;  // where the driver parks the latches

Registers mouse(Machine& m, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                std::uint16_t dx = 0, std::uint16_t es = 0) {
    return call_int(m, 0x33, {.ax = ax, .bx = bx, .cx = cx, .dx = dx, .es = es});
}

// A pointer of two lines with hot spot (1, 1): line 0 clears its first two
// pixels and inverts the first, line 1 inverts its second pixel; the rest
// leaves the screen alone.
void small_shape(Machine& m) {
    std::array<std::uint16_t, 32> masks{};
    for (int i = 0; i < 16; ++i) masks[i] = 0xFFFF;
    masks[0] = 0x3FFF;
    masks[16] = 0x8000;
    masks[17] = 0x4000;
    for (int i = 0; i < 32; ++i)
        m.memory().write16(kBufferSeg, static_cast<std::uint16_t>(kBufferOff + 2 * i), masks[i]);
    mouse(m, 0x0009, 1, 1, kBufferOff, kBufferSeg);
}

// A pointer that inverts all of its 16 x 16 pixels, hot spot (0, 0).
void solid_shape(Machine& m) {
    for (int i = 0; i < 32; ++i)
        m.memory().write16(kBufferSeg, static_cast<std::uint16_t>(kBufferOff + 2 * i), 0xFFFF);
    mouse(m, 0x0009, 0, 0, kBufferOff, kBufferSeg);
}

using Planes = devices::VideoDevice::Planes;

// Paints every pixel of the planes colour 6 (planes 1 and 2).
void paint(Machine& m) {
    devices::VideoDevice& v = m.video();
    for (int p = 0; p < 4; ++p)
        for (std::uint32_t i = 0; i < devices::VideoDevice::kPlaneSize; ++i)
            v.set_plane_byte(p, static_cast<std::uint16_t>(i), p == 1 || p == 2 ? 0xFF : 0x00);
}

// The graphics controller's and the sequencer's registers, and the latches.
template <int N, class Read>
std::array<std::uint8_t, N> registers(Read read) {
    std::array<std::uint8_t, N> r{};
    for (int i = 0; i < N; ++i) r[static_cast<std::size_t>(i)] = read(i);
    return r;
}

// The bytes of the planes that differ from a copy, the latch store aside.
int changed_bytes(const Planes& now, const Planes& before) {
    int n = 0;
    for (int p = 0; p < 4; ++p)
        for (std::uint32_t i = 0; i < kLastPlaneByte; ++i) n += now[p][i] != before[p][i];
    return n;
}

struct PlanarMode {
    std::uint8_t mode;
    int height;     // lines
    int row_bytes;  // bytes a line
    int units;      // virtual units a pixel across
};
constexpr PlanarMode kPlanarModes[] = {
    {0x0D, 200, 40, 2},
    {0x0E, 200, 80, 1},
    {0x10, 350, 80, 1},
    {0x12, 480, 80, 1},
};

class PlanarPointer : public ::testing::TestWithParam<PlanarMode> {
  protected:
    PlanarPointer() {
        call_int(m, 0x10, {GetParam().mode});
        mouse(m, 0x0000);
    }
    std::array<std::uint8_t, 4> at(int line, int byte) {
        const std::uint32_t off = static_cast<std::uint32_t>(line * GetParam().row_bytes + byte);
        const devices::VideoDevice& v = m.video();
        const auto at = static_cast<std::uint16_t>(off);
        return {v.plane_byte(0, at), v.plane_byte(1, at), v.plane_byte(2, at), v.plane_byte(3, at)};
    }
    Machine m{testing::test_config()};
};
using Bytes = std::array<std::uint8_t, 4>;
constexpr Bytes kPainted{0x00, 0xFF, 0xFF, 0x00};

TEST_P(PlanarPointer, IsDrawnByItsMasksAtItsHotSpotAndRestoredOnHideAndMove) {
    const PlanarMode& c = GetParam();
    // The virtual screen matches the mode.
    mouse(m, 0x0004, 0, 2000, 2000);
    Registers r = mouse(m, 0x0003);
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, c.height - 1);

    small_shape(m);
    paint(m);
    // The hot spot at pixel (17, 11): the pointer's top left at (16, 10),
    // in byte 2 of line 10.
    mouse(m, 0x0004, 0, static_cast<std::uint16_t>(17 * c.units), 11);
    mouse(m, 0x0001);
    // Line 10: pixel 16 cleared and inverted (colour Fh), 17 cleared (0).
    EXPECT_EQ(at(10, 2), (Bytes{0x80, 0xBF, 0xBF, 0x80}));
    // Line 11: pixel 17 inverted, colour 6 becomes 9.
    EXPECT_EQ(at(11, 2), (Bytes{0x40, 0xBF, 0xBF, 0x40}));
    EXPECT_EQ(at(10, 1), kPainted);
    EXPECT_EQ(at(10, 3), kPainted);
    EXPECT_EQ(at(12, 2), kPainted);

    mouse(m, 0x0002);
    EXPECT_EQ(at(10, 2), kPainted);
    EXPECT_EQ(at(11, 2), kPainted);

    // Shown again and moved 8 pixels right and 2 down: the old place is
    // put back, the new one drawn.
    mouse(m, 0x0001);
    mouse(m, 0x0004, 0, static_cast<std::uint16_t>(25 * c.units), 13);
    EXPECT_EQ(at(10, 2), kPainted);
    EXPECT_EQ(at(11, 2), kPainted);
    EXPECT_EQ(at(12, 3), (Bytes{0x80, 0xBF, 0xBF, 0x80}));
    EXPECT_EQ(at(13, 3), (Bytes{0x40, 0xBF, 0xBF, 0x40}));
    mouse(m, 0x0002);
    EXPECT_EQ(at(12, 3), kPainted);
    EXPECT_EQ(at(13, 3), kPainted);
}

TEST_P(PlanarPointer, IsClippedAtTheRightAndBottomEdges) {
    const PlanarMode& c = GetParam();
    solid_shape(m);
    paint(m);
    const Planes before = m.video().planes();
    // At the bottom right corner only the hot spot's pixel is on the screen:
    // nothing wraps into the next line or past the last one.
    mouse(m, 0x0004, 0, 639, static_cast<std::uint16_t>(c.height - 1));
    mouse(m, 0x0001);
    EXPECT_EQ(at(c.height - 1, c.row_bytes - 1), (Bytes{0x01, 0xFE, 0xFE, 0x01}));
    EXPECT_EQ(changed_bytes(m.video().planes(), before), 4);
    mouse(m, 0x0002);
    EXPECT_EQ(changed_bytes(m.video().planes(), before), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlanarPointer, ::testing::ValuesIn(kPlanarModes),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST(MousePlanarPointer, LeavesTheProgramsGraphicsControllerSequencerAndLatchesAsTheyWere) {
    Machine m{testing::test_config()};
    call_int(m, 0x10, {0x12});
    mouse(m, 0x0000);
    small_shape(m);
    paint(m);
    devices::VideoDevice& v = m.video();
    PortBus& io = m.ports();
    // The program's drawing state: latches loaded from a byte of its own,
    // then write mode 2 with read mode 1, XOR through rotate 3, a bit mask,
    // set/reset, read map 2, map mask 0111b; the indexes left on the bit
    // mask and the map mask.
    constexpr std::uint16_t kSource = 100 * 80;
    for (int p = 0; p < 4; ++p) v.set_plane_byte(p, kSource, static_cast<std::uint8_t>(0x11 * (p + 1)));
    m.memory().read8(layout::kGraphicsSegment, kSource);
    const std::array<std::pair<int, std::uint8_t>, 6> gc{
        {{0, 0x05}, {1, 0x0F}, {3, 0x1B}, {4, 0x02}, {5, 0x0A}, {8, 0x3C}}};
    for (auto [index, value] : gc) {
        io.out(0x3CE, static_cast<std::uint8_t>(index));
        io.out(0x3CF, value);
    }
    io.out(0x3C4, 2);
    io.out(0x3C5, 0x07);
    io.out(0x3CE, 8);
    auto graphics_of = [&v](int i) { return v.graphics(i); };
    auto sequencer_of = [&v](int i) { return v.sequencer(i); };
    auto latch_of = [&v](int i) { return v.latch(i); };
    const auto graphics = registers<devices::gc::kCount>(graphics_of);
    const auto sequencer = registers<devices::seq::kCount>(sequencer_of);
    const auto latch = registers<4>(latch_of);

    mouse(m, 0x0004, 0, 17, 11);
    mouse(m, 0x0001);
    // Drawn as in any other state.
    EXPECT_EQ(v.plane_byte(0, 10 * 80 + 2), 0x80);
    EXPECT_EQ(v.plane_byte(1, 10 * 80 + 2), 0xBF);
    mouse(m, 0x0004, 0, 300, 200);
    mouse(m, 0x0002);
    EXPECT_EQ(v.plane_byte(1, 10 * 80 + 2), 0xFF);

    EXPECT_EQ(registers<devices::gc::kCount>(graphics_of), graphics);
    EXPECT_EQ(registers<devices::seq::kCount>(sequencer_of), sequencer);
    EXPECT_EQ(io.peek(0x3CE), 8);  // the index registers
    EXPECT_EQ(io.peek(0x3C4), 2);
    EXPECT_EQ(registers<4>(latch_of), latch);
    // The program goes on: write mode 1 copies its latches through its map
    // mask, planes 0-2.
    io.out(0x3CE, 5);
    io.out(0x3CF, 0x01);
    m.memory().write8(layout::kGraphicsSegment, 0, 0);
    EXPECT_EQ(v.plane_byte(0, 0), 0x11);
    EXPECT_EQ(v.plane_byte(1, 0), 0x22);
    EXPECT_EQ(v.plane_byte(2, 0), 0x33);
    EXPECT_EQ(v.plane_byte(3, 0), 0x00);
}

TEST(MousePlanarPointer, FollowsThePageTheProgramSelectsAndKeepsWhatTheProgramDrewOverIt) {
    Machine m{testing::test_config()};
    call_int(m, 0x10, {0x0E});
    mouse(m, 0x0000);
    small_shape(m);
    paint(m);
    devices::VideoDevice& v = m.video();
    mouse(m, 0x0004, 0, 17, 11);
    mouse(m, 0x0001);
    EXPECT_EQ(v.plane_byte(0, 10 * 80 + 2), 0x80);
    // Page 2 of mode 0Eh starts at 8000h: the pointer leaves page 0 as it
    // was and is drawn there.
    call_int(m, 0x10, {0x0502});
    EXPECT_EQ(v.plane_byte(0, 10 * 80 + 2), 0x00);
    EXPECT_EQ(v.plane_byte(0, 0x8000 + 10 * 80 + 2), 0x80);
    EXPECT_EQ(v.plane_byte(1, 0x8000 + 11 * 80 + 2), 0xBF);
    // What the program draws over the pointer stays when the pointer goes;
    // the rest comes back.
    v.set_plane_byte(0, 0x8000 + 10 * 80 + 2, 0x5A);
    mouse(m, 0x0002);
    EXPECT_EQ(v.plane_byte(0, 0x8000 + 10 * 80 + 2), 0x5A);
    EXPECT_EQ(v.plane_byte(1, 0x8000 + 10 * 80 + 2), 0xFF);
    EXPECT_EQ(v.plane_byte(1, 0x8000 + 11 * 80 + 2), 0xFF);
}

// Hercules graphics as a program enters it: the card switched to graphics
// and page 1 allowed, and the mode byte in the data area set to 6 for page
// 0 or 5 for page 1.
class HerculesPointer : public ::testing::Test {
  protected:
    static MachineConfig config() {
        MachineConfig c = testing::test_config();
        c.video.adapter = Adapter::kHercules;
        return c;
    }
    void enter_graphics(std::uint8_t bda_mode, std::uint8_t mode_control) {
        m.ports().out(0x3BF, 0x03);
        m.ports().out(0x3B8, mode_control);
        m.memory().write8(layout::kBiosDataSegment, KEEL_BDA(video_mode), bda_mode);
        mouse(m, 0x0000);
    }
    std::uint8_t at(std::uint16_t seg, int line, int byte) {
        return m.memory().read8(seg, static_cast<std::uint16_t>((line & 3) * 0x2000 + (line >> 2) * 90 + byte));
    }
    Machine m{config()};
};

TEST_F(HerculesPointer, IsDrawnOnTheDataAreasPageInTheFourBanks) {
    struct Case {
        std::uint8_t bda_mode, mode_control;
        std::uint16_t segment, other;
    };
    for (const Case& c : {Case{6, 0x0A, 0xB000, 0xB800}, Case{5, 0x8A, 0xB800, 0xB000}}) {
        SCOPED_TRACE(c.bda_mode);
        enter_graphics(c.bda_mode, c.mode_control);
        mouse(m, 0x0004, 0, 2000, 2000);
        Registers r = mouse(m, 0x0003);
        EXPECT_EQ(r.cx, 719);
        EXPECT_EQ(r.dx, 347);

        small_shape(m);
        m.memory().fill(0xB000, 0, 0x8000, 0xFF);
        m.memory().fill(0xB800, 0, 0x8000, 0xFF);
        mouse(m, 0x0004, 0, 17, 11);
        mouse(m, 0x0001);
        // Line 10 in bank 2, line 11 in bank 3, both in row 2.
        EXPECT_EQ(at(c.segment, 10, 2), 0xBF);
        EXPECT_EQ(at(c.segment, 11, 2), 0xBF);
        EXPECT_EQ(at(c.segment, 12, 2), 0xFF);
        EXPECT_EQ(at(c.other, 10, 2), 0xFF);
        mouse(m, 0x0004, 0, 25, 11);
        EXPECT_EQ(at(c.segment, 10, 2), 0xFF);
        EXPECT_EQ(at(c.segment, 10, 3), 0xBF);
        mouse(m, 0x0002);
        EXPECT_EQ(at(c.segment, 10, 3), 0xFF);
        EXPECT_EQ(at(c.segment, 11, 3), 0xFF);
    }
}

TEST_F(HerculesPointer, IsClippedAtTheRightAndBottomEdges) {
    enter_graphics(6, 0x0A);
    solid_shape(m);
    m.memory().fill(0xB000, 0, 0x8000, 0x00);
    m.memory().fill(0xB800, 0, 0x8000, 0x00);
    mouse(m, 0x0004, 0, 719, 347);
    mouse(m, 0x0001);
    EXPECT_EQ(at(0xB000, 347, 89), 0x01);
    int set = 0;
    for (std::uint16_t seg : {0xB000, 0xB800})
        for (std::uint16_t i = 0; i < 0x8000; ++i) set += m.memory().read8(seg, i) != 0;
    EXPECT_EQ(set, 1);
    mouse(m, 0x0002);
    EXPECT_EQ(at(0xB000, 347, 89), 0x00);
}

TEST(MouseHerculesPointer, TheCgaModesOfTheSameNumbersStayCga) {
    // Mode 6 on a colour adapter is the CGA's 640 x 200.
    Machine cga{testing::test_config()};
    call_int(cga, 0x10, {6});
    mouse(cga, 0x0000);
    mouse(cga, 0x0004, 0, 2000, 2000);
    Registers r = mouse(cga, 0x0003);
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 199);
}

}  // namespace
}  // namespace keel
