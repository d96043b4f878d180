// Where the window puts the picture, and where the pointer lands on the PC.

#include "front/window_geometry.hpp"

#include <gtest/gtest.h>

namespace keel::front {
namespace {

TEST(WindowGeometry, PictureKeepsFourThirdsAndWholeLines) {
    struct Case {
        const char* what;
        int pw, ph, ww, wh;
        PictureRect want;
    };
    // Twice 400 lines is 800, whose 4:3 width of 1066.67 rounds to 1067; an odd margin halves
    // downwards, so 1200 - 1067 = 133 gives 66. In 800 x 600, 400 lines shown once would be only
    // 533 wide, too few for 720 dots, so the picture fills the window.
    const Case cases[] = {
        {"VGA text, two lines a line", 720, 400, 1067, 800, {0, 0, 1067, 800}},
        {"VGA 640x480 in a larger window, once", 640, 480, 1000, 900, {180, 210, 640, 480}},
        {"320x200 four times, letterboxed", 320, 200, 1200, 800, {66, 0, 1067, 800}},
        {"Hercules twice", 720, 348, 1000, 1000, {36, 152, 928, 696}},
        {"too small for whole lines without losing dots", 720, 400, 800, 600, {0, 0, 800, 600}},
        {"smaller than the screen", 640, 400, 300, 300, {0, 37, 300, 225}},
        {"no window", 640, 400, 0, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(picture_rect(c.pw, c.ph, c.ww, c.wh), c.want) << c.what;
}

TEST(WindowGeometry, InitialWindowShowsEveryDot) {
    EXPECT_EQ(initial_window_size(720, 400, 1920, 1080), (WindowSize{1067, 800}));
    EXPECT_EQ(initial_window_size(320, 200, 1920, 1080), (WindowSize{1067, 800}));
    // 640 is already 4/3 of 480, so one window pixel a dot is enough.
    EXPECT_EQ(initial_window_size(640, 480, 1920, 1080), (WindowSize{640, 480}));
    // A small desktop: still wide enough for 720 dots.
    EXPECT_EQ(initial_window_size(720, 400, 1024, 768), (WindowSize{1067, 800}));
}

TEST(WindowGeometry, PointerInTheDriversCoordinates) {
    // The margin of 100 shows up a point not taken relative to the picture, whose last pixel is
    // 1166, 799.
    const PictureRect r{100, 0, 1067, 800};
    struct Case {
        const char* what;
        PointerSpace space;
        int pw, ph, wx, wy;
        DriverPoint want;
    };
    // Text spaces give columns and rows, graphics spaces a size in pixels; the other pair stays 0.
    const PointerSpace text80{true, 80, 25, 0, 0}, text40{true, 40, 25, 0, 0};
    const PointerSpace mode13{false, 0, 0, 320, 200}, mode12{false, 0, 0, 640, 480};
    // The window point at the middle of a picture pixel.
    const auto middle = [&](int pixel, int picture) {
        // Multiplying first keeps the fraction: pixel 160 of 320 gives 100 + 321 * 1067 / 640 =
        // 635.
        return r.x + (2 * pixel + 1) * r.width / (2 * picture);
    };
    // In text the result is the cell's corner: 1166, 799 is dot 719, 399, in 9 x 16 cell 79, 24,
    // and 8 units a cell make 632, 192.
    const Case cases[] = {
        {"80 columns, top left", text80, 720, 400, 100, 0, {0, 0}},
        {"80 columns, bottom right", text80, 720, 400, 1166, 799, {632, 192}},
        {"left of the picture clamps", text80, 720, 400, 0, 400, {0, 96}},
        {"40 columns are 16 units a cell", text40, 720, 400, middle(20 * 18 + 9, 720), 0, {320, 0}},
        {"320 pixels count x twice", mode13, 320, 200, middle(160, 320), 400, {320, 100}},
        {"640x480 as it is", mode12, 640, 480, middle(160, 640), 200, {160, 120}},
    };
    for (const Case& c : cases) {
        const PicturePoint p = picture_point(r, c.pw, c.ph, c.wx, c.wy);
        EXPECT_EQ(driver_point(c.space, c.pw, c.ph, p), c.want) << c.what;
    }
}

}  // namespace
}  // namespace keel::front
