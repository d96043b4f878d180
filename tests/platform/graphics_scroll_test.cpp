// The video BIOS's scrolls (int 10h 06h and 07h) in the graphics modes,
// against a model of what they do to each pixel: the window's character
// rows move, and the rows they leave take the attribute's colour, XORed
// into them when its bit 7 is set. Pixels around the window stay.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/bios_fixture.hpp"

namespace keel {
namespace {

using testing::bda8;
using testing::call_int;

struct Mode {
    std::uint8_t number;
    int colour_bits;  // what a pixel's colour keeps
};

struct Scroll {
    bool up;
    int lines;  // 0: the whole window
    std::uint8_t attribute;
};

// The window: character rows 1-5, columns 2-9; the pixels compared reach
// a cell past it on each side.
constexpr int kTop = 1, kBottom = 5, kLeft = 2, kRight = 9;

TEST(GraphicsScroll, MovesTheWindowsPixelsAndFillsWhatItLeaves) {
    const Mode modes[] = {{0x04, 2}, {0x06, 1}, {0x0D, 4}, {0x0E, 4},
                          {0x0F, 4}, {0x10, 4}, {0x12, 4}, {0x13, 8}};
    const Scroll scrolls[] = {
        {true, 1, 0x05}, {false, 3, 0x85}, {true, 0, 0x02}, {false, 1, 0x00}, {true, 2, 0x83}};
    std::mt19937 random(22);
    for (const Mode& mode : modes) {
        for (const Scroll& sc : scrolls) {
            Machine m(testing::test_config());
            call_int(m, 0x10, {mode.number});
            const int h = bda8(m, KEEL_BDA(char_height));
            const int width = (kRight + 2) * 8, height = (kBottom + 2) * h;
            const int mask = (1 << mode.colour_bits) - 1;
            std::vector<std::vector<int>> want(static_cast<std::size_t>(height), std::vector<int>(width));
            for (int y = 0; y < height; ++y)
                for (int x = 8 * (kLeft - 1); x < width; ++x) {
                    const auto c = static_cast<std::uint8_t>(random() & mask & 0x7F);
                    call_int(m, 0x10,
                             {static_cast<std::uint16_t>(0x0C00 | c), 0, static_cast<std::uint16_t>(x),
                              static_cast<std::uint16_t>(y)});
                    want[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                        call_int(m, 0x10,
                                 {0x0D00, 0, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)})
                            .al();
                }
            // The model: each row of the window from the one it comes from,
            // or filled.
            const auto before = want;
            const int rows = kBottom - kTop + 1, n = sc.lines == 0 ? rows : sc.lines;
            for (int row = kTop; row <= kBottom; ++row) {
                const int from = sc.up ? row + n : row - n;
                for (int line = 0; line < h; ++line)
                    for (int x = 8 * kLeft; x < 8 * (kRight + 1); ++x) {
                        int& px = want[static_cast<std::size_t>(row * h + line)][static_cast<std::size_t>(x)];
                        if (from >= kTop && from <= kBottom) {
                            px = before[static_cast<std::size_t>(from * h + line)]
                                       [static_cast<std::size_t>(x)];
                        } else if (sc.attribute & 0x80) {
                            const int xor_with = sc.attribute & (mode.number == 0x13 ? 0x7F : mask);
                            px = before[static_cast<std::size_t>(row * h + line)]
                                       [static_cast<std::size_t>(x)] ^
                                 xor_with;
                        } else {
                            px = sc.attribute & mask;
                        }
                    }
            }
            call_int(
                m, 0x10,
                {static_cast<std::uint16_t>((sc.up ? 0x0600 : 0x0700) | sc.lines),
                 static_cast<std::uint16_t>(sc.attribute << 8), kTop << 8 | kLeft, kBottom << 8 | kRight});
            for (int y = 0; y < height; ++y)
                for (int x = 8 * (kLeft - 1); x < width; ++x)
                    ASSERT_EQ(
                        call_int(m, 0x10,
                                 {0x0D00, 0, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)})
                            .al(),
                        want[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
                        << "mode " << std::hex << int{mode.number} << (sc.up ? " up " : " down ") << std::dec
                        << sc.lines << " attribute " << std::hex << int{sc.attribute} << std::dec << " at ("
                        << x << ", " << y << ")";
        }
    }
}

}  // namespace
}  // namespace keel
