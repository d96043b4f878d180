#pragma once
// The ROM BIOS: what it puts in place at power-on, and its services.

namespace keel {
class Machine;
}

namespace keel::bios {

// Fills the ROM, points the BIOS's vectors at its handlers and sets up the
// data area, as the power-on self test leaves them.
void power_on(Machine& m);

// The system timer (IRQ 0, int 08h): counts the tick at 0040:006C, wraps it
// at midnight and calls int 1Ch.
void install_timer(Machine& m);

// The display adapter and the video BIOS (int 10h), in the initial mode.
void install_video(Machine& m);

}  // namespace keel::bios
