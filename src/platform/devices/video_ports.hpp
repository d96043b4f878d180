#pragma once
// How a program reaches the display adapters: their ports, the bits of their
// status and mode registers, and the indexes of the EGA/VGA register files
// (IBM Technical References of the Monochrome Display and Printer Adapter,
// the Color/Graphics Monitor Adapter, the EGA and the VGA; the Hercules
// Graphics Card manual). What the BIOS, the drivers and the routines program
// the card with; the card itself is devices/video.hpp.

#include <cstdint>

namespace keel::devices {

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
// Hercules mode control register (3B8h): graphics, page 1 displayed; and
// the configuration switch (3BFh) that allows each.
constexpr std::uint8_t kHerculesGraphics = 0x02;
constexpr std::uint8_t kHerculesVideoEnable = 0x08;
constexpr std::uint8_t kHerculesPage1 = 0x80;
constexpr std::uint8_t kHerculesAllowGraphics = 0x01;
constexpr std::uint8_t kHerculesAllowPage1 = 0x02;
// EGA/VGA attribute controller mode register (index 10h): bit 3 blink.
constexpr std::uint8_t kAttrBlink = 0x08;

// CRT controller register indexes (the 6845's and their EGA/VGA places).
namespace crtc {
constexpr int kMaxScanLine = 0x09, kCursorStart = 0x0A, kCursorEnd = 0x0B, kStartHigh = 0x0C,
              kStartLow = 0x0D, kCursorHigh = 0x0E, kCursorLow = 0x0F;
constexpr int kCount = 0x20;  // the index register's five bits
}  // namespace crtc
// Attribute controller register indexes: the 16 palette registers, then
// these. Bit 5 of the index (palette address source) gives the palette back
// to the display.
namespace ac {
constexpr int kPaletteCount = 0x10;
constexpr int kModeControl = 0x10, kOverscan = 0x11, kPlaneEnable = 0x12, kHorizontalPan = 0x13,
              kColourSelect = 0x14;
constexpr int kCount = 0x15;
constexpr std::uint8_t kPaletteSource = 0x20;
}  // namespace ac
// Graphics controller register indexes.
namespace gc {
constexpr int kSetReset = 0, kEnableSetReset = 1, kColourCompare = 2, kRotate = 3, kReadMap = 4, kMode = 5,
              kMisc = 6, kDontCare = 7, kBitMask = 8;
constexpr int kCount = 9;
// The mode register: the write mode in bits 0-1, read mode 1 (colour
// compare) in bit 3.
constexpr std::uint8_t kWriteModeMask = 0x03;
constexpr std::uint8_t kReadMode1 = 0x08;
}  // namespace gc
// Sequencer register indexes.
namespace seq {
constexpr int kReset = 0, kClocking = 1, kMapMask = 2, kCharMap = 3, kMemoryMode = 4;
constexpr int kCount = 8;
constexpr std::uint8_t kChain4 = 0x08;
}  // namespace seq

}  // namespace keel::devices
