#pragma once
// Screenshots as PNG files (libpng): text pages drawn with the machine's font
// for the mode (8 dots wide, 8, 14 or 16 lines high) and its colours, the
// cursor and the mouse pointer included; graphics screens pixel for pixel
// through their palette.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "front/screen.hpp"

namespace keel::front {

// A character generator: 256 glyphs of `height` bytes each, glyph c at byte
// c * height, bit 7 the leftmost dot.
struct Font {
    int height = 16;
    std::span<const std::uint8_t> glyphs;
};

struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // row by row
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// A picture in shades of grey, 0 black to 255 white (printed pages).
struct GrayImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // row by row
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Where the display's blinking stands: whether blinking characters show
// their foreground, and whether the hardware cursor is lit. A still picture
// (a screenshot) shows both.
struct BlinkPhase {
    bool characters = true;
    bool cursor = true;
};

// Text page: columns x the cell width (8 or 9 dots, doubled in 40-column
// modes) by rows x font height. Blinking characters are drawn as the phase
// says; the cursor, when shown and lit, in the cell's foreground colour
// over its scan lines (scaled from the BIOS's character height to the
// font's). Throws std::invalid_argument for a font whose size does not
// match its height.
Image draw_text(const TextScreen& s, const Font& font, BlinkPhase phase = {});
// Graphics screen at its own resolution.
Image draw_pixels(const PixelScreen& p);

// Writes an 8-bit RGB PNG; throws std::runtime_error naming the file and
// the reason when it cannot.
void write_png(const std::filesystem::path& path, const Image& image);
// The same, as an 8-bit greyscale PNG.
void write_png(const std::filesystem::path& path, const GrayImage& image);

// The n-th numbered screenshot beside a base name: keel.png gives
// keel-001.png, keel-002.png, ...
std::filesystem::path numbered_screenshot(const std::filesystem::path& base, int n);

}  // namespace keel::front
