#pragma once
// Where the window shows the machine's picture, and where a point of the
// window lies on the PC's screen. The picture keeps a 4:3 monitor's shape:
// its height is a whole multiple of the screen's lines (every scan line
// equally high) and its width four thirds of that, as large as the window
// holds; where whole lines would lose dots of a line (a window too small),
// it takes the largest 4:3 area instead. The rest of the window is black.

#include "front/screen.hpp"

namespace keel::front {

struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend constexpr bool operator==(PictureRect, PictureRect) = default;
};

// The picture of a screen of picture_width x picture_height pixels inside a
// window of window_width x window_height, centred.
PictureRect picture_rect(int picture_width, int picture_height, int window_width, int window_height);

// The window size to open with for a picture: as many lines a line as fit
// in about 800 window lines and in the desktop's size (at least one).
struct WindowSize {
    int width = 0, height = 0;
    friend constexpr bool operator==(WindowSize, WindowSize) = default;
};
WindowSize initial_window_size(int picture_width, int picture_height, int desktop_width, int desktop_height);

// The pixel of the picture under a window point (clamped into it).
struct PicturePoint {
    int x = 0, y = 0;
};
PicturePoint picture_point(const PictureRect& r, int picture_width, int picture_height, int window_x,
                           int window_y);

// What the mouse driver needs of the screen to place a pointer: a text page
// (columns, rows) or a graphics screen (pixels).
struct PointerSpace {
    bool text = true;
    int columns = 80, rows = 25;    // text
    int width = 640, height = 200;  // graphics
};
PointerSpace pointer_space(const Screen& screen);

// The driver's virtual coordinates of a picture pixel: in text modes 640
// wide (640 / columns a cell) and 8 a row, in graphics modes the mode's
// pixels, with x doubled in the 320-pixel modes (the driver's virtual
// screen is 640 wide in them).
struct DriverPoint {
    int x = 0, y = 0;
    friend constexpr bool operator==(DriverPoint, DriverPoint) = default;
};
DriverPoint driver_point(const PointerSpace& space, int picture_width, int picture_height, PicturePoint p);

}  // namespace keel::front
