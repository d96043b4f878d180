// FLOPPIES and FLOPPYTYPE: how many diskette drives the BIOS found
// (the equipment word of int 11h) and their types (CMOS register 10h).

#include "disk/common.hpp"
#include "disk/routines.hpp"
#include "platform/bios/codes.hpp"

namespace keel {
namespace {

// Equipment word: bit 0 diskette drives present, bits 7-6 their count - 1.
constexpr std::uint16_t kHasDiskettes = 0x0001;
constexpr int kDriveCountShift = 6;
constexpr std::uint16_t kDriveCountBits = 0x03;

// The CMOS index and data ports, and the diskette drive types register:
// drive A in the high four bits, drive B in the low four.
constexpr std::uint16_t kCmosIndex = 0x70, kCmosData = 0x71;
constexpr std::uint8_t kDisketteTypes = 0x10;

}  // namespace

void FLOPPIES(Machine& m, IntegerRef count) {
    Registers r = m.cpu();
    m.interrupt(bios::int11::kVector, r);
    count.set_word(m, (r.ax & kHasDiskettes) ? ((r.ax >> kDriveCountShift) & kDriveCountBits) + 1 : 0);
}

void FLOPPYTYPE(Machine& m, IntegerRef type_a, IntegerRef type_b) {
    // No interrupt handler may move the CMOS index between the two accesses.
    const bool enabled = m.interrupts_enabled();
    m.cli();
    m.out8(kCmosIndex, kDisketteTypes);
    const std::uint8_t types = m.in8(kCmosData);
    if (enabled) m.sti();
    type_a.set_word(m, types >> 4);
    // Only three bits of drive B's type are read, as the library always has.
    type_b.set_word(m, types & 0x07);
}

}  // namespace keel
