/*
 * Turns one screen into a picture or into plain text. The PNG path takes a fresh snapshot of the
 * machine, renders it with the given fonts and writes the file; the text path works on a screen
 * already taken and needs no fonts.
 */
#include "front/screenshot.hpp"

#include <cstdio>
#include <stdexcept>

#include "platform/cp437.hpp"

namespace keel::front {

Image screen_image(const Screen& screen, const FontSource& fonts) { return render_frame(screen, fonts); }

void save_screenshot(const Memory& mem, const VideoHardware& video, const FontSource& fonts,
                     std::optional<CellPosition> pointer, const std::filesystem::path& path) {
    write_png(path, screen_image(take_snapshot(mem, video, pointer), fonts));
}

std::string screen_text(const Screen& screen) {
    if (const auto* pic = std::get_if<PixelScreen>(&screen)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%02Xh", pic->mode);
        return "(graphics mode " + std::string(mode) + ", " + pic->name + ": see --screenshot)\n";
    }
    const auto& text = std::get<TextScreen>(screen);
    std::string out;
    for (int r = 0; r < text.rows; ++r) {
        std::string line;
        std::size_t kept = 0;  // length without trailing blanks
        for (int c = 0; c < text.columns; ++c) {
            const std::uint8_t ch = text.at(r, c).ch;
            append_utf8(line, kCp437[ch]);
            // Codes 00h and 20h count as blank. kept is in UTF-8 bytes, taken after the append, so
            // the cut never splits a character.
            if (ch != 0x00 && ch != 0x20) kept = line.size();
        }
        line.resize(kept);
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace keel::front
