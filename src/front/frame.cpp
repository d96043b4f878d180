/*
 * Picks the drawing routine by the kind of screen held in the variant, and looks up a font only
 * for a text screen.
 */
#include "front/frame.hpp"

#include <stdexcept>
#include <string>

namespace keel::front {

Image render_frame(const Screen& screen, const FontSource& fonts, BlinkPhase phase) {
    if (const auto* text = std::get_if<TextScreen>(&screen)) {
        // An empty font source ends in the same error as a missing height.
        std::optional<Font> font = fonts ? fonts(text->char_height) : std::nullopt;
        if (!font)
            throw std::runtime_error("no font of " + std::to_string(text->char_height) +
                                     " lines to draw the text screen with");
        return draw_text(*text, *font, phase);
    }
    return draw_pixels(std::get<PixelScreen>(screen));
}

}  // namespace keel::front
