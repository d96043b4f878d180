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
// Bytes that arrive while one is latched wait in the keyboard, in order.
void keyboard_send(Machine& m, std::uint8_t scan_byte);

// The 8042 keyboard controller at ports 60h and 64h (IBM PC AT Technical
// Reference, "Keyboard Controller").
void attach_keyboard_controller(Machine& m);

// Typematic delay (0-3) and rate (0-31) codes the keyboard was last given,
// through port 60h command F3h or int 16h function 03h.
struct Typematic {
    std::uint8_t delay;
    std::uint8_t rate;
};
Typematic keyboard_typematic(Machine& m);
void set_keyboard_typematic(Machine& m, Typematic t);

}  // namespace keel::devices
