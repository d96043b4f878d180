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

#include "platform/config.hpp"
#include "platform/memory.hpp"
#include "platform/ports.hpp"

namespace keel {
class Machine;
}

namespace keel::devices {

using Adapter = MachineConfig::VideoSettings::Adapter;

// Ports of the adapters.
namespace video_port {
constexpr std::uint16_t kMonoCrtc = 0x3B4;
constexpr std::uint16_t kColourCrtc = 0x3D4;
constexpr std::uint16_t kModeControlOffset = 4;  // from the CRTC base: 3B8h, 3D8h
constexpr std::uint16_t kColourSelect = 0x3D9;   // CGA
constexpr std::uint16_t kStatusOffset = 6;       // from the CRTC base: 3BAh, 3DAh
constexpr std::uint16_t kHerculesConfig = 0x3BF;
constexpr std::uint16_t kAttribute = 0x3C0;
constexpr std::uint16_t kAttributeRead = 0x3C1;
constexpr std::uint16_t kMiscWrite = 0x3C2;  // read: input status 0
constexpr std::uint16_t kSequencer = 0x3C4;
constexpr std::uint16_t kDacMask = 0x3C6;
constexpr std::uint16_t kDacReadIndex = 0x3C7;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;
constexpr std::uint16_t kFeatureRead = 0x3CA;
constexpr std::uint16_t kMiscRead = 0x3CC;
constexpr std::uint16_t kGraphics = 0x3CE;
}  // namespace video_port

// Status port bits (input status 1 on the EGA/VGA).
constexpr std::uint8_t kStatusRetrace = 0x01;        // display enable off: horizontal or vertical retrace
constexpr std::uint8_t kStatusVertical = 0x08;       // vertical retrace
constexpr std::uint8_t kStatusHerculesVsync = 0x80;  // Hercules: clear during vertical retrace

// CGA/MDA mode control register bits.
constexpr std::uint8_t kModeBlink = 0x20;
// EGA/VGA attribute controller mode register (index 10h): bit 3 blink.
constexpr std::uint8_t kAttrBlink = 0x08;

// Graphics controller register indexes.
namespace gc {
constexpr int kSetReset = 0, kEnableSetReset = 1, kColourCompare = 2, kRotate = 3, kReadMap = 4, kMode = 5,
              kMisc = 6, kDontCare = 7, kBitMask = 8;
}
// Sequencer register indexes.
namespace seq {
constexpr int kReset = 0, kClocking = 1, kMapMask = 2, kCharMap = 3, kMemoryMode = 4;
constexpr std::uint8_t kChain4 = 0x08;
}  // namespace seq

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

// Creates the configured adapter, a part of the machine (m.video()), maps
// its memory and claims its ports: part of power-on.
std::unique_ptr<VideoDevice> attach_video(Machine& m);

}  // namespace keel::devices
