#pragma once
// The display adapter: one per machine, of the configured kind (MDA, CGA,
// Hercules, EGA, VGA). It owns the registers behind the adapter's ports, the
// EGA/VGA display planes behind the A000h window, and the timing of the
// display that the status port reports. Text and CGA/Hercules graphics
// memory is plain RAM in the machine's memory map.
//
// Register layouts follow the IBM Technical References of each adapter
// (Monochrome Display and Printer Adapter, Color/Graphics Monitor Adapter,
// Enhanced Graphics Adapter, VGA), and the Hercules Graphics Card manual.

#include <array>
#include <cstdint>

#include "platform/config.hpp"
#include "platform/devices/video_ports.hpp"
#include "platform/memory.hpp"
#include "platform/ports.hpp"

namespace keel {
class Machine;
}

namespace keel::devices {

using Adapter = MachineConfig::VideoSettings::Adapter;

// The display's scanning: a dot clock and the dots and lines of one frame.
struct DisplayTiming {
    std::uint32_t dot_hz;
    std::uint16_t dots_per_line, visible_dots;
    std::uint16_t lines, visible_lines, vsync_start, vsync_lines;
};

class VideoDevice final : public PortDevice, public MemoryDevice {
  public:
    static constexpr std::uint32_t kPlaneSize = 0x10000;

    VideoDevice(Machine& m, Adapter adapter);

    Adapter adapter() const { return adapter_; }
    bool ega_class() const { return adapter_ == Adapter::kEga || adapter_ == Adapter::kVga; }

    // Ports.
    std::uint8_t in(std::uint16_t port) override;
    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t peek(std::uint16_t port) const override;

    // The EGA/VGA window at A000h: every access goes through the graphics
    // controller (latches, write modes, read modes, map mask), or through
    // chain-4 addressing in mode 13h.
    std::uint8_t read(std::uint32_t address) override;
    void write(std::uint32_t address, std::uint8_t value) override;
    std::uint8_t peek(std::uint32_t address) const override;

    // Register files, for the BIOS and for inspection.
    std::array<std::uint8_t, 32> crtc{};
    std::uint8_t crtc_index = 0;
    std::uint8_t mode_control = 0;     // 3B8h/3D8h
    std::uint8_t colour_select = 0;    // 3D9h
    std::uint8_t hercules_config = 0;  // 3BFh
    std::array<std::uint8_t, 8> sequencer{};
    std::uint8_t sequencer_index = 0;
    std::array<std::uint8_t, 9> graphics{};
    std::uint8_t graphics_index = 0;
    std::array<std::uint8_t, 0x15> attribute{};
    std::uint8_t attribute_index = 0;
    bool attribute_flip = false;  // false: next write to 3C0h is an index
    std::uint8_t misc_output = 0;
    std::array<std::uint8_t, 256 * 3> dac{};  // 6-bit components, red, green, blue
    std::uint8_t dac_mask = 0xFF;
    std::uint16_t dac_write = 0, dac_read = 0;  // entry * 3 + component
    bool dac_reading = false;
    std::array<std::uint8_t, 4> latch{};
    std::array<std::array<std::uint8_t, kPlaneSize>, 4> planes{};

    // Whether attribute bit 7 means blinking (true) or bright background.
    bool blink_enabled() const;
    // The CRTC base the adapter answers at now (3B4h or 3D4h).
    std::uint16_t crtc_base() const;
    // The status port's value at a moment of machine time.
    std::uint8_t status_at(std::uint64_t cycles) const;
    // The scanning a mode of this many visible lines uses: the VGA scans
    // 480-line modes at 60 Hz and the rest at 70 Hz; the EGA scans its
    // 200-line modes at the CGA's rate.
    void select_timing(int visible_lines);
    // Hercules configuration switch: maps or unmaps page 1 at B800h.
    void apply_hercules_config();

  private:
    std::uint32_t plane_offset(std::uint32_t address) const;
    std::uint8_t alu(std::uint8_t value, std::uint8_t latched) const;

    Machine& m_;
    Adapter adapter_;
    DisplayTiming timing_;
};

// The machine's adapter, created at power-on.
VideoDevice& video(Machine& m);
// Creates the adapter, maps its memory and claims its ports.
void attach_video(Machine& m);

}  // namespace keel::devices
