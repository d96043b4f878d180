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
#include <memory>
#include <span>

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
    using Planes = std::array<std::array<std::uint8_t, kPlaneSize>, 4>;

    VideoDevice(Machine& m, Adapter adapter);

    Adapter adapter() const { return adapter_; }
    bool ega_class() const { return adapter_ == Adapter::kEga || adapter_ == Adapter::kVga; }

    // Ports: everything a program, the BIOS or a driver sets in the card's
    // registers goes through these.
    std::uint8_t in(std::uint16_t port) override;
    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t peek(std::uint16_t port) const override;

    // The EGA/VGA window at A000h: every access goes through the graphics
    // controller (latches, write modes, read modes, map mask), or through
    // chain-4 addressing in mode 13h.
    std::uint8_t read(std::uint32_t address) override;
    void write(std::uint32_t address, std::uint8_t value) override;
    std::uint8_t peek(std::uint32_t address) const override;
    // Runs of accesses through the window: what byte after byte would do,
    // at the speed of a copy where one byte's work is the next one's (read
    // mode 0, a plain write mode 0, chain 4).
    void read_block(std::uint32_t address, std::span<std::uint8_t> out) override;
    void write_block(std::uint32_t address, std::span<const std::uint8_t> in) override;

    // The registers as they stand, for display and inspection: reads only,
    // without the side effects a port read has.
    std::uint8_t crtc(int index) const { return crtc_[static_cast<std::size_t>(index & 0x1F)]; }
    std::uint8_t mode_control() const { return mode_control_; }
    std::uint8_t colour_select() const { return colour_select_; }
    std::uint8_t hercules_config() const { return hercules_config_; }
    std::uint8_t sequencer(int index) const { return sequencer_[static_cast<std::size_t>(index & 7)]; }
    std::uint8_t graphics(int index) const { return graphics_.at(static_cast<std::size_t>(index)); }
    std::uint8_t attribute(int index) const { return attribute_.at(static_cast<std::size_t>(index)); }
    std::uint8_t misc_output() const { return misc_output_; }
    // A DAC entry's component (0 red, 1 green, 2 blue), six bits.
    std::uint8_t dac(int entry, int component) const {
        return dac_[static_cast<std::size_t>((entry & 0xFF) * 3 + component)];
    }
    std::uint8_t dac_mask() const { return dac_mask_; }
    std::uint8_t latch(int plane) const { return latch_[static_cast<std::size_t>(plane & 3)]; }
    std::uint8_t plane_byte(int plane, std::uint16_t offset) const { return vram_[at(plane, offset)]; }
    // The four planes, plane by plane: a copy.
    Planes planes() const;

    // Whether attribute bit 7 means blinking (true) or bright background.
    bool blink_enabled() const;
    // The CRTC base the adapter answers at now (3B4h or 3D4h).
    std::uint16_t crtc_base() const;
    // The scanning the display uses now (its frame rate, for the front ends).
    const DisplayTiming& timing() const { return timing_; }
    // The status port's value at a moment of machine time.
    std::uint8_t status_at(std::uint64_t cycles) const;

    // What the card's ports do not reach in this model. The display planes
    // byte by byte, past the graphics controller: how the BIOS's dot and
    // character services draw, so that a program's controller settings and
    // latches survive an int 10h call; and the clearing of all four planes
    // and of the latches that a mode set makes.
    void set_plane_byte(int plane, std::uint16_t offset, std::uint8_t value) {
        vram_[at(plane, offset)] = value;
    }
    // The same for a run of bytes of one plane, offsets wrapping at the
    // plane's end (a scroll's rows): a copy reads every byte before it
    // writes any.
    void copy_plane_bytes(int plane, std::uint16_t to, std::uint16_t from, std::uint16_t count);
    void fill_plane_bytes(int plane, std::uint16_t to, std::uint16_t count, std::uint8_t value);
    void clear_planes();
    void clear_latches() { latch_.fill(0); }
    // The scanning a mode of this many visible lines uses, which the CRTC's
    // timing registers (not modelled) would give: the VGA scans 480-line
    // modes at 60 Hz and the rest at 70 Hz; the EGA scans its 200-line modes
    // at the CGA's rate.
    void select_timing(int visible_lines);

  private:
    friend std::unique_ptr<VideoDevice> attach_video(Machine& m);

    std::uint32_t plane_offset(std::uint32_t address) const;
    // Where byte `offset` of a plane is kept. Without chain 4 each plane is
    // kept whole, 64 KiB after the one before; with it, the four bytes of
    // each group the window shows together (plane a & 3's byte a & ~3 as
    // the window's byte a) are kept together, at a, so that a run of the
    // window is a run of storage. The layout follows the sequencer's chain
    // 4 bit; the planes a program sees are the same in both.
    static std::uint32_t at(bool chained, int plane, std::uint16_t offset) {
        const auto p = static_cast<std::uint32_t>(plane & 3);
        if (!chained) return p << 16 | offset;
        return (static_cast<std::uint32_t>(offset & 3) << 16 | (offset & ~3u)) + p;
    }
    std::uint32_t at(int plane, std::uint16_t offset) const { return at(chained_, plane, offset); }
    bool chain4() const { return (sequencer_[seq::kMemoryMode] & seq::kChain4) != 0; }
    void follow_chain4();
    std::uint8_t alu(std::uint8_t value, std::uint8_t latched) const;
    // Hercules configuration switch: maps or unmaps page 1 at B800h.
    void apply_hercules_config();

    Machine& m_;
    Adapter adapter_;
    DisplayTiming timing_;

    std::array<std::uint8_t, crtc::kCount> crtc_{};
    std::uint8_t crtc_index_ = 0;
    std::uint8_t mode_control_ = 0;     // 3B8h/3D8h
    std::uint8_t colour_select_ = 0;    // 3D9h
    std::uint8_t hercules_config_ = 0;  // 3BFh
    std::array<std::uint8_t, seq::kCount> sequencer_{};
    std::uint8_t sequencer_index_ = 0;
    std::array<std::uint8_t, gc::kCount> graphics_{};
    std::uint8_t graphics_index_ = 0;
    std::array<std::uint8_t, ac::kCount> attribute_{};
    std::uint8_t attribute_index_ = 0;
    bool attribute_flip_ = false;  // false: next write to 3C0h is an index
    std::uint8_t misc_output_ = 0;
    std::array<std::uint8_t, 256 * 3> dac_{};  // 6-bit components, red, green, blue
    std::uint8_t dac_mask_ = 0xFF;
    std::uint16_t dac_write_ = 0, dac_read_ = 0;  // entry * 3 + component
    bool dac_reading_ = false;
    std::array<std::uint8_t, 4> latch_{};
    std::array<std::uint8_t, 4 * kPlaneSize> vram_{};  // the planes, kept as at() says
    bool chained_ = false;
};

// Creates the configured adapter, a part of the machine (m.video()), maps
// its memory and claims its ports: part of power-on.
std::unique_ptr<VideoDevice> attach_video(Machine& m);

}  // namespace keel::devices
