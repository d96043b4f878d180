#pragma once
// What the front ends need from the machine beyond its memory, taken from
// its own hardware: the display adapter's planes, palette and Hercules
// switch, and the fonts in ROM. (The mouse driver draws its text pointer
// into video memory itself, so the snapshot already shows it.)

#include <optional>

#include "front/png.hpp"
#include "front/snapshot.hpp"

namespace keel {

namespace devices {
class VideoDevice;
}

// The adapter of a machine as the snapshot sees it; reads only.
class MachineVideo final : public front::VideoHardware {
  public:
    explicit MachineVideo(const devices::VideoDevice& video) : v_(video) {}
    std::uint8_t plane_byte(int plane, std::uint16_t offset) const override;
    front::Rgb colour16(int value) const override;
    front::Rgb colour256(int value) const override;
    bool hercules_graphics() const override;
    int hercules_page() const override;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> cursor_lines() const override;
    std::optional<std::uint8_t> cga_colour_select() const override;
    int text_dot_width() const override;
    bool line_graphics() const override;
    std::optional<bool> blink_enabled() const override;
    double frame_rate() const override;

  private:
    const devices::VideoDevice& v_;
};

// The character patterns of the machine's ROM for a character height (8,
// 14 or 16); nothing for another height.
std::optional<front::Font> rom_font(int height);

}  // namespace keel
