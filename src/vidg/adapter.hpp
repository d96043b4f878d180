#pragma once
// How the graphics routines reach the adapters: the EGA/VGA graphics
// controller and sequencer through their index and data ports, as a
// program's OUT instructions do (IBM EGA and VGA Technical References), and
// where each adapter's graphics screen lies.

#include <cstdint>

#include "platform/bios/codes.hpp"
#include "platform/devices/video_ports.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::vidg {

namespace port = devices::video_port;
namespace gc = devices::gc;
namespace seq = devices::seq;

// The CGA's graphics screen: the even scan lines from B800:0000, the odd
// ones from B800:2000.
constexpr std::uint16_t kCgaSegment = layout::kColourTextSegment;
constexpr std::uint16_t kCgaOddBank = 0x2000;
constexpr std::uint16_t kCgaLineBytes = 80;
// The EGA/VGA window on the display planes.
constexpr std::uint16_t kPlanarSegment = layout::kGraphicsSegment;
// The Hercules card's page 0: scan line y in bank y mod 4, 8 KiB a bank.
constexpr std::uint16_t kHerculesSegment = layout::kMonoTextSegment;
constexpr std::uint16_t kHerculesBank = 0x2000;
constexpr std::uint16_t kHerculesLineBytes = 90;

// A register behind an index port: the index, then the value to the data
// port after it. The index stays where this leaves it.
inline void set_indexed(Machine& m, std::uint16_t index_port, std::uint8_t index, std::uint8_t value) {
    m.out8(index_port, index);
    m.out8(static_cast<std::uint16_t>(index_port + 1), value);
}
inline void set_graphics(Machine& m, int index, std::uint8_t value) {
    set_indexed(m, port::kGraphics, static_cast<std::uint8_t>(index), value);
}
inline void set_sequencer(Machine& m, int index, std::uint8_t value) {
    set_indexed(m, port::kSequencer, static_cast<std::uint8_t>(index), value);
}

// Interrupt 10h with the registers the caller set up, from the CPU's.
inline Registers video_bios(Machine& m, Registers r) {
    m.interrupt(bios::int10::kVector, r);
    return r;
}

}  // namespace keel::vidg
