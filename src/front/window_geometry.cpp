#include "front/window_geometry.hpp"

#include <algorithm>

namespace keel::front {
namespace {

constexpr int kAspectWidth = 4, kAspectHeight = 3;
constexpr int kPreferredHeight = 800;
// Of the desktop, the part a new window may take (nine tenths).
constexpr int kDesktopShareTenths = 9;
constexpr int kMostLinesALine = 8;

int four_thirds(int height) {
    return (height * kAspectWidth + kAspectHeight / 2) / kAspectHeight;
}

}  // namespace

PictureRect picture_rect(int picture_width, int picture_height, int window_width, int window_height) {
    if (picture_width <= 0 || picture_height <= 0 || window_width <= 0 || window_height <= 0) return {};
    // The largest 4:3 area of the window; its height brought down to whole
    // lines a line where that keeps every dot of a line (or the area could
    // not have kept them either).
    const int full = std::max(1, std::min(window_height, window_width * kAspectHeight / kAspectWidth));
    int height = full;
    const int k = full / picture_height;
    if (k >= 1 && four_thirds(picture_height * k) >= std::min(picture_width, four_thirds(full)))
        height = picture_height * k;
    const int width = std::clamp(four_thirds(height), 1, window_width);
    return {(window_width - width) / 2, (window_height - height) / 2, width, height};
}

WindowSize initial_window_size(int picture_width, int picture_height, int desktop_width, int desktop_height) {
    if (picture_width <= 0 || picture_height <= 0) return {four_thirds(kPreferredHeight), kPreferredHeight};
    int limit = kPreferredHeight;
    if (desktop_height > 0) limit = std::min(limit, desktop_height * kDesktopShareTenths / 10);
    if (desktop_width > 0)
        limit = std::min(limit, desktop_width * kDesktopShareTenths / 10 * kAspectHeight / kAspectWidth);
    int k = std::max(1, limit / picture_height);
    // Every dot of a line shown, though the window then be large.
    while (four_thirds(picture_height * k) < picture_width && k < kMostLinesALine) ++k;
    const int height = picture_height * k;
    return {four_thirds(height), height};
}

PicturePoint picture_point(const PictureRect& r, int picture_width, int picture_height, int window_x,
                           int window_y) {
    if (r.width <= 0 || r.height <= 0) return {};
    // Whole numbers only: the pixel whose share of the picture holds the point.
    const long long x = static_cast<long long>(window_x - r.x) * picture_width / r.width;
    const long long y = static_cast<long long>(window_y - r.y) * picture_height / r.height;
    return {static_cast<int>(std::clamp<long long>(window_x < r.x ? -1 : x, 0, picture_width - 1)),
            static_cast<int>(std::clamp<long long>(window_y < r.y ? -1 : y, 0, picture_height - 1))};
}

PointerSpace pointer_space(const Screen& screen) {
    if (const auto* text = std::get_if<TextScreen>(&screen)) return {true, text->columns, text->rows, 0, 0};
    const auto& p = std::get<PixelScreen>(screen);
    return {false, 0, 0, p.width, p.height};
}

DriverPoint driver_point(const PointerSpace& space, int picture_width, int picture_height, PicturePoint p) {
    if (picture_width <= 0 || picture_height <= 0) return {};
    if (space.text) {
        const int cell_x = 640 / std::max(space.columns, 1);
        const int column = p.x * space.columns / picture_width;
        const int row = p.y * space.rows / picture_height;
        return {column * cell_x, row * 8};
    }
    const int x = p.x * space.width / picture_width, y = p.y * space.height / picture_height;
    return {space.width == 320 ? 2 * x : x, y};
}

}  // namespace keel::front
