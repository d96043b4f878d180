#pragma once
// The one picture of the machine's display that every front end that draws
// pixels shows: the window draws it scaled, the screenshots write it as it
// is. A text page is drawn with the adapter's font and cell width, a
// graphics screen pixel for pixel.

#include <functional>
#include <optional>

#include "front/png.hpp"
#include "front/screen.hpp"

namespace keel::front {

// The machine's font for a character height (8, 14 or 16), if it has one.
using FontSource = std::function<std::optional<Font>(int height)>;

// Draws a screen at a blink phase: text pages with the font for their
// character height (throws std::runtime_error when there is none).
Image render_frame(const Screen& screen, const FontSource& fonts, BlinkPhase phase = {});

// Frames between changes of the cursor's and of the characters' blink
// (IBM VGA Technical Reference: the cursor blinks every 16 frames, the
// characters every 32, each lit for half).
constexpr int kCursorBlinkFrames = 16;
constexpr int kCharacterBlinkFrames = 32;
// The blink phase at a frame count.
constexpr BlinkPhase blink_phase(std::uint64_t frame) {
    return {frame % kCharacterBlinkFrames < kCharacterBlinkFrames / 2,
            frame % kCursorBlinkFrames < kCursorBlinkFrames / 2};
}

}  // namespace keel::front
