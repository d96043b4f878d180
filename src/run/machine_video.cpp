#include "run/machine_video.hpp"

#include "platform/bios/fonts.hpp"
#include "platform/devices/video.hpp"

namespace keel {
namespace {

// Attribute controller registers (IBM VGA Technical Reference): the mode
// control register's bit 7 takes palette bits 5-4 from the colour select
// register's bits 1-0; bits 3-2 of colour select are always bits 7-6.
constexpr std::uint8_t kP54Select = 0x80;
// The mode control register's bit 2: line graphics (the 9th dot of
// C0h-DFh repeats the 8th). The sequencer's clocking mode bit 0: 8-dot
// characters.
constexpr std::uint8_t kLineGraphics = 0x04;
constexpr std::uint8_t kEightDots = 0x01;

constexpr std::uint8_t scale6(int v) {
    return static_cast<std::uint8_t>((v & 63) * 255 / 63);
}

}  // namespace

std::uint8_t MachineVideo::plane_byte(int plane, std::uint16_t offset) const {
    if (!v_.ega_class()) return 0;
    return v_.plane_byte(plane, offset);
}

front::Rgb MachineVideo::colour16(int value) const {
    const std::uint8_t reg = v_.attribute(value & 15);
    if (v_.adapter() == devices::Adapter::kEga) {
        // The EGA's six colour bits: primary blue, green, red in bits 0-2,
        // the secondary (one third) ones in bits 3-5.
        const auto gun = [&](int primary, int secondary) {
            return static_cast<std::uint8_t>(((reg >> primary) & 1) * 0xAA + ((reg >> secondary) & 1) * 0x55);
        };
        return {gun(2, 5), gun(1, 4), gun(0, 3)};
    }
    if (v_.adapter() == devices::Adapter::kVga) {
        const std::uint8_t select = v_.attribute(devices::ac::kColourSelect);
        int index = (v_.attribute(devices::ac::kModeControl) & kP54Select)
                        ? (reg & 0x0F) | ((select & 0x03) << 4)
                        : reg & 0x3F;
        index |= (select & 0x0C) << 4;
        return colour256(index);
    }
    return VideoHardware::colour16(value);
}

front::Rgb MachineVideo::colour256(int value) const {
    if (v_.adapter() != devices::Adapter::kVga) return VideoHardware::colour256(value);
    const int entry = value & v_.dac_mask() & 0xFF;
    return {scale6(v_.dac(entry, 0)), scale6(v_.dac(entry, 1)), scale6(v_.dac(entry, 2))};
}

bool MachineVideo::hercules_graphics() const {
    return v_.adapter() == devices::Adapter::kHercules &&
           (v_.mode_control() & devices::kHerculesGraphics) != 0;
}

int MachineVideo::hercules_page() const {
    return (v_.mode_control() & devices::kHerculesPage1) ? 1 : 0;
}

std::optional<std::uint8_t> MachineVideo::cga_colour_select() const {
    if (v_.adapter() != devices::Adapter::kCga) return std::nullopt;
    return v_.colour_select();
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> MachineVideo::cursor_lines() const {
    return std::pair{v_.crtc(devices::crtc::kCursorStart), v_.crtc(devices::crtc::kCursorEnd)};
}

int MachineVideo::text_dot_width() const {
    switch (v_.adapter()) {
        case devices::Adapter::kMda:
        case devices::Adapter::kHercules:
            return 9;
        case devices::Adapter::kEga:
        case devices::Adapter::kVga:
            // Sequencer clocking mode bit 0: 8-dot characters when set.
            return (v_.sequencer(devices::seq::kClocking) & kEightDots) ? 8 : 9;
        default:
            return 8;
    }
}

bool MachineVideo::line_graphics() const {
    switch (v_.adapter()) {
        case devices::Adapter::kMda:
        case devices::Adapter::kHercules:
            return true;
        case devices::Adapter::kEga:
        case devices::Adapter::kVga:
            return (v_.attribute(devices::ac::kModeControl) & kLineGraphics) != 0;
        default:
            return false;
    }
}

std::optional<bool> MachineVideo::blink_enabled() const { return v_.blink_enabled(); }

double MachineVideo::frame_rate() const {
    const devices::DisplayTiming& t = v_.timing();
    const double dots = static_cast<double>(t.dots_per_line) * t.lines;
    return dots > 0 ? t.dot_hz / dots : 70;
}

std::optional<front::Font> rom_font(int height) {
    switch (height) {
        case 8:
            return front::Font{8, bios::font8x8()};
        case 14:
            return front::Font{14, bios::font8x14()};
        case 16:
            return front::Font{16, bios::font8x16()};
        default:
            return std::nullopt;
    }
}

}  // namespace keel
