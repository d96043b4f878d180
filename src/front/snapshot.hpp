#pragma once
// Pictures of the machine's display taken from its memory with peeks only:
// the BIOS data area says which mode and page are shown (IBM PC AT Technical
// Reference, BIOS data area: 0049h mode, 004Ah columns, 004Eh page start,
// 0050h cursor positions, 0060h cursor shape, 0062h active page, 0063h CRT
// port, 0065h mode control, 0066h CGA colour select, 0084h rows - 1, 0085h
// character height), video memory holds the cells or the pixels. What only
// the adapter knows (EGA/VGA bit planes, palette registers and DAC, the
// Hercules card's graphics switch) comes through VideoHardware.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "front/screen.hpp"

namespace keel {
class Memory;
}

namespace keel::front {

class VideoHardware {
public:
    virtual ~VideoHardware() = default;
    // A byte of EGA/VGA bit plane 0-3 as the plane holds it (no latches,
    // no side effects).
    virtual std::uint8_t plane_byte(int plane, std::uint16_t offset) const;
    // The colour shown for a 4-bit colour value (text colours, 16-colour
    // pixels): through the EGA palette registers, or the VGA attribute
    // controller and DAC.
    virtual Rgb colour16(int value) const;
    // The colour shown for a value of the 256-colour mode (the VGA DAC).
    virtual Rgb colour256(int value) const;
    // The Hercules card in graphics mode (port 3B8h bit 1), and its page.
    virtual bool hercules_graphics() const { return false; }
    virtual int hercules_page() const { return 0; }
    // The text cursor's first and last scan lines as the CRT controller
    // holds them (registers 0Ah, with bit 5 hiding it, and 0Bh), in the
    // character's own lines; nothing when the adapter is not known.
    virtual std::optional<std::pair<std::uint8_t, std::uint8_t>> cursor_lines() const { return std::nullopt; }
    // The CGA's colour select register (port 3D9h) as the card holds it, on
    // a CGA; nothing elsewhere, where the BIOS's copy at 0040:0066 stands
    // for it.
    virtual std::optional<std::uint8_t> cga_colour_select() const { return std::nullopt; }
    // The text modes' character cells as the card draws them: 8 or 9 dots
    // wide, and whether the 9th dot of C0h-DFh repeats the 8th.
    virtual int text_dot_width() const { return 8; }
    virtual bool line_graphics() const { return false; }
    // Whether attribute bit 7 blinks (true) or brightens the background,
    // as the card's mode control register says; nothing when the adapter
    // is not known (the BIOS's copy at 0040:0065 stands for it).
    virtual std::optional<bool> blink_enabled() const { return std::nullopt; }
    // How many frames the display scans a second (its vertical retrace).
    virtual double frame_rate() const { return 70; }
};

// The VGA DAC's colours after a mode set (the 16 EGA colours, 16 greys, then
// 24 hues at three intensities and three saturations, and 8 black).
Rgb default_vga_dac(int index);

// Planes that read zero, and the standard colours: what a machine without
// the adapter's state connected shows.
class StandardVideo final : public VideoHardware {};

// The screen the machine shows now. pointer is where the mouse driver shows
// its text pointer, if it does (the renderer and the PNG writer invert the
// cell's colours there).
Screen take_snapshot(const Memory& mem, const VideoHardware& video,
                     std::optional<CellPosition> pointer = std::nullopt);

}  // namespace keel::front
