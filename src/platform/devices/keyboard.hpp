#pragma once
// The keyboard's side of the link to the keyboard controller: what a real
// keyboard sends, one byte of scan code set 1 at a time (a release is the
// make code with bit 7 set; the extended keys send an E0h byte first).

#include <cstdint>
#include <vector>

namespace keel {
class Machine;
}

namespace keel::devices {

// A byte arrives from the keyboard: the controller latches it at port 60h
// and requests IRQ 1, which reaches int 09h while interrupts are enabled.
// Bytes that arrive while one is latched wait in the keyboard, in order.
void keyboard_send(Machine& m, std::uint8_t scan_byte);

// The bytes a US 101-key keyboard sends when one character is typed: the
// key's make and break codes, with Shift or Ctrl held around them where the
// character needs it (Enter for CR and LF, Tab, Backspace, Esc, Ctrl+letter
// for codes 01h-1Ah). Empty for a character that no single key gives.
std::vector<std::uint8_t> keystroke_bytes(char c);

// The 8042 keyboard controller at ports 60h and 64h (IBM PC AT Technical
// Reference, "Keyboard Controller").
void attach_keyboard_controller(Machine& m);

// Typematic delay (0-3) and rate (0-31) codes the keyboard was last given,
// through port 60h command F3h or int 16h function 03h. The BIOS sets and
// reads them here rather than through port 60h: the keyboard's answers to
// F3h would come back as IRQ 1 after the call, among the keys in flight,
// and no keyboard command reads the setting back (the PS/2 BIOS keeps it).
struct Typematic {
    std::uint8_t delay;
    std::uint8_t rate;
};
Typematic keyboard_typematic(Machine& m);
void set_keyboard_typematic(Machine& m, Typematic t);

}  // namespace keel::devices
