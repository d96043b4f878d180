// DATASEG, EQUIPMENT, PCTYPE, INTVECTOR: the host data segment, what the
// BIOS found at power-on, the ROM's model byte and an interrupt vector.

#include "misc/calls.hpp"
#include "misc/routines.hpp"
#include "platform/bios/bios.hpp"
#include "platform/bios/codes.hpp"
#include "platform/layout.hpp"

namespace keel {
namespace {

// The equipment word (int 11h): printers in bits 15-14, the game port in
// bit 12, serial ports in bits 11-9.
constexpr int kPrintersShift = 14;
constexpr std::uint16_t kPrintersMask = 0x3;
constexpr int kGamePortShift = 12;
constexpr int kSerialShift = 9;
constexpr std::uint16_t kSerialMask = 0x7;

}  // namespace

void DATASEG(Machine& m, IntegerRef segment) {
    segment.set_word(m, m.cpu().ds);
}

void EQUIPMENT(Machine& m, IntegerRef memory, IntegerRef printers, IntegerRef serial_ports,
               IntegerRef game_port) {
    memory.set_word(m, misc::call(m, bios::int12::kVector, 0).ax);
    const std::uint16_t equipment = misc::call(m, bios::int11::kVector, 0).ax;
    printers.set_word(m, (equipment >> kPrintersShift) & kPrintersMask);
    serial_ports.set_word(m, (equipment >> kSerialShift) & kSerialMask);
    game_port.set_word(m, (equipment >> kGamePortShift) & 1);
}

void PCTYPE(Machine& m, IntegerRef model) {
    model.set_word(m, m.memory().read8(layout::kBiosSegment, bios::kRomModel));
}

void INTVECTOR(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef interrupt) {
    const FarAddress v = misc::dos_vector(m, interrupt.byte(m));
    segment.set_word(m, v.segment);
    offset.set_word(m, v.offset);
}

}  // namespace keel
