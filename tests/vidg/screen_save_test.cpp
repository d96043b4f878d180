// Graphics screens saved to far memory and put back: the saved bytes in
// the buffers compared with the test's model of each format (the CGA's two
// banks one after the other, the planes in order, mode 13h's chain-4 bytes),
// random screens round-tripped, and the adapter's registers as the
// routines leave them.

#include "vidg/graphics_fixture.hpp"

namespace keel {
namespace {

using testing::Bytes;
using testing::Card;

constexpr std::uint16_t kCga = layout::kColourTextSegment;
constexpr std::uint16_t kBuffer1 = 0x5000, kBuffer2 = 0x6000;

class ScreenSave : public testing::GraphicsTest {};

TEST_F(ScreenSave, GrafsaveKeepsTheEvenLinesThenTheOddOnes) {
    power_on(Card::kCga, 0x06);
    for (const std::uint16_t offset : {std::uint16_t{0x0100}, std::uint16_t{0xC000}}) {
        SCOPED_TRACE(offset);
        scramble(kCga, 0, 0x8000, 1);
        scramble(kBuffer1, 0, 0x8000, 2);
        scramble(kBuffer1, 0x8000, 0x8000, 3);
        const Bytes screen = bytes(kCga, 0, 0x8000);
        Bytes expected = segment_bytes(kBuffer1);
        for (std::uint16_t i = 0; i < 8000; ++i) {
            expected[static_cast<std::uint16_t>(offset + i)] = screen[i];
            expected[static_cast<std::uint16_t>(offset + 8000 + i)] = screen[0x2000 + i];
        }
        call("GRAFSAVE", {kBuffer1, offset});
        EXPECT_TRUE(segment_bytes(kBuffer1) == expected);
        // Byte 8000 of the buffer is the first byte of scan line 1.
        EXPECT_EQ(m->memory().peek8(linear(kBuffer1, static_cast<std::uint16_t>(offset + 8000))),
                  screen[0x2000]);

        // Back over another screen: the banks' 8000 bytes, and nothing else.
        scramble(kCga, 0, 0x8000, 4);
        Bytes want_screen = bytes(kCga, 0, 0x8000);
        for (std::uint16_t i = 0; i < 8000; ++i) {
            want_screen[i] = screen[i];
            want_screen[0x2000 + i] = screen[0x2000 + i];
        }
        call("GRAFREST", {kBuffer1, offset});
        EXPECT_TRUE(bytes(kCga, 0, 0x8000) == want_screen);
    }
}

TEST_F(ScreenSave, PlanesGoToTheBufferInOrderAndComeBackPlaneByPlane) {
    const struct {
        const char* save;
        const char* restore;
        Card card;
        std::uint8_t mode;
        std::uint16_t plane_bytes;
        std::uint16_t offset1, offset2;
        bool two_buffers;
    } cases[] = {
        {"EGASAVE7", "EGAREST7", Card::kEga, 0x0D, 8000, 0x0040, 0, false},
        {"EGASAVE7", "EGAREST7", Card::kVga, 0x0D, 8000, 0xE000, 0, false},  // wraps in its segment
        {"EGASAVE8", "EGAREST8", Card::kEga, 0x0E, 16000, 0x0200, 0, false},
        {"EGASAVE9", "EGAREST9", Card::kEga, 0x10, 28000, 0x1000, 0x0011, true},
        {"EGASAVE9", "EGAREST9", Card::kVga, 0x12, 28000, 0x0000, 0x2000, true},  // the first 28000 of 38400
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.save << " in mode " << int(c.mode));
        power_on(c.card, c.mode);
        scramble_planes(10);
        for (std::uint16_t seg : {kBuffer1, kBuffer2}) {
            scramble(seg, 0, 0x8000, seg);
            scramble(seg, 0x8000, 0x8000, seg + 1u);
        }
        m->out16(0x3CE, 0x0204);  // read map 2, the program's
        const auto screen = planes();
        Bytes want1 = segment_bytes(kBuffer1), want2 = segment_bytes(kBuffer2);
        for (int p = 0; p < 4; ++p) {
            const bool second = c.two_buffers && p >= 2;
            Bytes& want = second ? want2 : want1;
            const std::uint16_t start = second ? c.offset2 : c.offset1;
            const int slot = second ? p - 2 : p;
            for (std::uint16_t i = 0; i < c.plane_bytes; ++i)
                want[static_cast<std::uint16_t>(start + slot * c.plane_bytes + i)] = screen[p][i];
        }
        if (c.two_buffers)
            call(c.save, {kBuffer1, c.offset1, kBuffer2, c.offset2});
        else
            call(c.save, {kBuffer1, c.offset1});
        EXPECT_TRUE(segment_bytes(kBuffer1) == want1);
        EXPECT_TRUE(segment_bytes(kBuffer2) == want2);
        EXPECT_EQ(m->video().graphics(4), 0);  // read map select back to plane 0
        EXPECT_EQ(m->ports().peek(0x3CE), 0x04);

        // Over another screen, through a map mask the program left at 3:
        // each plane's first bytes come back as they were, the rest stays.
        scramble_planes(11);
        auto want_planes = planes();
        for (int p = 0; p < 4; ++p)
            for (std::uint16_t i = 0; i < c.plane_bytes; ++i) want_planes[p][i] = screen[p][i];
        m->out16(0x3C4, 0x0302);
        if (c.two_buffers)
            call(c.restore, {kBuffer1, c.offset1, kBuffer2, c.offset2});
        else
            call(c.restore, {kBuffer1, c.offset1});
        const auto after = planes();
        for (int p = 0; p < 4; ++p) EXPECT_TRUE(after[p] == want_planes[p]) << "plane " << p;
        EXPECT_EQ(m->video().sequencer(2), 0x0F);  // every plane written again
        EXPECT_EQ(m->ports().peek(0x3C4), 0x02);
    }
}

TEST_F(ScreenSave, Mode13hSavesItsChainFourBytes) {
    power_on(Card::kVga, 0x13);
    scramble_planes(12);
    scramble(kBuffer1, 0, 0x8000, 13);
    scramble(kBuffer1, 0x8000, 0x8000, 14);
    const auto screen = planes();
    // Byte a of the screen is byte a & ~3 of plane a & 3.
    Bytes want = segment_bytes(kBuffer1);
    for (std::uint16_t a = 0; a < 64000; ++a)
        want[static_cast<std::uint16_t>(0x0400 + a)] = screen[a & 3][a & ~3u];
    call("VGASAVE13", {kBuffer1, 0x0400});
    EXPECT_TRUE(segment_bytes(kBuffer1) == want);

    scramble_planes(15);
    auto want_planes = planes();
    for (std::uint16_t a = 0; a < 64000; ++a) want_planes[a & 3][a & ~3u] = screen[a & 3][a & ~3u];
    call("VGAREST13", {kBuffer1, 0x0400});
    const auto after = planes();
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(after[p] == want_planes[p]) << "plane " << p;
}

}  // namespace
}  // namespace keel
