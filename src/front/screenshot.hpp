#pragma once
// The whole screen of the machine in one call: as a PNG file (for
// `keel run --screenshot FILE.png` and the live display's screenshot key)
// and as text (for `keel run --dump-screen`, drawn with the same code page
// 437 glyphs as the live display).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "front/frame.hpp"
#include "front/png.hpp"
#include "front/snapshot.hpp"

namespace keel::front {

// Draws a screen as a still picture (render_frame with the blinking lit).
Image screen_image(const Screen& screen, const FontSource& fonts);
// Takes the snapshot and writes the PNG; throws std::runtime_error.
void save_screenshot(const Memory& mem, const VideoHardware& video, const FontSource& fonts,
                     std::optional<CellPosition> pointer, const std::filesystem::path& path);

// A text page as UTF-8 lines, one per row, without trailing blanks; a
// graphics screen as one line naming its mode.
std::string screen_text(const Screen& screen);

}  // namespace keel::front
