#pragma once
// The video modes the BIOS sets, with the values it keeps in the data area
// for each (IBM PC AT Technical Reference, "Video" BIOS listing; IBM VGA
// Technical Reference, "Video Parameter Table").

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/config.hpp"

namespace keel {
class Machine;
}

namespace keel::bios {

// 0040:0089, the VGA's flags: the scan lines the next text mode set uses
// (400 with bit 4, 200 with bit 7, else 350), grey-scale summing, a
// monochrome display, and the default palette loading turned off.
namespace vga_flags {
constexpr std::uint8_t kActive = 0x01;
constexpr std::uint8_t kGreySumming = 0x02;
constexpr std::uint8_t kMonochrome = 0x04;
constexpr std::uint8_t kNoDefaultPalette = 0x08;
constexpr std::uint8_t k400Lines = 0x10;
constexpr std::uint8_t k200Lines = 0x80;
constexpr std::uint8_t kScanLineBits = k400Lines | k200Lines;
}  // namespace vga_flags

enum class VideoKind : std::uint8_t {
    kText,
    kCga,        // CGA 2- and 4-colour graphics at B800h, two banks
    kPlanar,     // EGA/VGA 16-colour planes at A000h
    kLinear256,  // VGA mode 13h, one byte a pixel
};

struct VideoMode {
    std::uint8_t number;
    VideoKind kind;
    std::uint8_t columns;         // text columns (0040:004A)
    std::uint8_t rows;            // text rows
    std::uint16_t width, height;  // pixels, graphics modes
    std::uint8_t bits;            // bits a pixel, graphics modes
    std::uint16_t segment;
    std::uint16_t page_size;     // 0040:004C
    std::uint8_t mode_control;   // CGA/MDA mode control register value (0040:0065)
    std::uint8_t colour_select;  // CGA colour select (0040:0066)
};

// The mode as the configured adapter has it, or nothing when it has no such
// mode. The character height and page count depend on the adapter too.
std::optional<VideoMode> find_mode(MachineConfig::VideoSettings::Adapter adapter, bool monochrome,
                                   std::uint8_t number);
std::uint8_t mode_char_height(MachineConfig::VideoSettings::Adapter adapter, const VideoMode& mode);
std::uint8_t mode_pages(MachineConfig::VideoSettings::Adapter adapter, const VideoMode& mode, int memory_kib);

// The scan lines of the current text mode: what its mode set gave the
// CRTC's vertical display end (350 on an EGA, 200, 350 or 400 on a VGA).
int text_scan_lines(Machine& m);
// A DAC entry's colour as the BIOS loads it: through grey-scale summing
// (30% red, 59% green, 11% blue) when that is on.
void load_dac_colour(Machine& m, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Sets a mode as int 10h function 00h does; clear = false keeps the memory.
// Returns false (and changes nothing) when the adapter has no such mode.
bool set_video_mode(Machine& m, std::uint8_t number, bool clear);
// The mode the BIOS data area describes (0040:0049).
std::optional<VideoMode> current_mode(Machine& m);

}  // namespace keel::bios
