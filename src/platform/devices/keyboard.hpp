#pragma once
// The keyboard's side of the link to the keyboard controller: what a real
// keyboard sends, one byte of scan code set 1 at a time (a release is the
// make code with bit 7 set; the extended keys send an E0h byte first).

#include <cstdint>

namespace keel {
class Machine;
}

namespace keel::devices {

// A byte arrives from the keyboard: the controller latches it at port 60h
// and requests IRQ 1, which reaches int 09h while interrupts are enabled.
void keyboard_send(Machine& m, std::uint8_t scan_byte);

}  // namespace keel::devices
