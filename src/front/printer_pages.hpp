#pragma once
// What a 9-pin Epson ESC/P dot-matrix printer puts on paper for the bytes it
// received, drawn as page pictures: plain text at 10 characters per inch
// with the line spacing in force, the line-spacing commands, the bit images
// of ESC K, L, Y, Z, * and ^, and every other command of the family skipped
// by its documented length (a table of commands, not a parser for each).
//
// The paper is continuous US letter forms, 8.5 x 11 inches, drawn at 360
// dots per inch: the smallest raster in which a 120-dpi bit-image column
// (3 dots) and the 1/72-inch pin pitch (5 dots) are whole numbers of dots,
// so that a screen dump maps pixel for pixel. The print head's first column
// is a quarter inch from the left edge, the top of form is the paper's top,
// and the right margin is at 80 columns (8 inches).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "front/png.hpp"

namespace keel::front {

namespace paper {
constexpr int kDpi = 360;
constexpr int kWidth = 8 * kDpi + kDpi / 2;  // 8.5 inches
constexpr int kHeight = 11 * kDpi;
constexpr int kLeft = kDpi / 4;  // where column 0 of the print head falls
constexpr int kTop = 0;          // the top of form
constexpr std::uint8_t kBlank = 0xFF, kInk = 0x00;
}  // namespace paper

// The pages in order, numbered from 1; a page with no ink before the last
// inked (or form-fed) page is given as a blank page. The sink's picture is
// valid only during the call.
using PageSink = std::function<void(int number, const GrayImage& page)>;
// Prints the bytes on fresh paper with the printer just switched on; text
// is drawn with the given font (8 dots wide), each glyph filling a 1/10 x
// 1/6 inch cell. Returns the number of pages.
int print_pages(std::span<const std::uint8_t> bytes, const Font& font, const PageSink& sink);

// Writes the pages as DIR/page-001.png, page-002.png, ... (the folder made
// if it is missing) and returns how many; throws std::runtime_error naming
// the file when one cannot be written.
int write_printer_pages(std::span<const std::uint8_t> bytes, const Font& font, const std::filesystem::path& dir);

}  // namespace keel::front
