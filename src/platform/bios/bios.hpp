#pragma once
// The ROM BIOS: what it puts in place at power-on, and its services.

#include <cstdint>

namespace keel {
class Machine;
}

namespace keel::bios {

// Places in the system ROM at F000h (IBM PC AT Technical Reference, "System
// BIOS"): the release date as "mm/dd/yy", the model byte and the submodel.
constexpr std::uint16_t kRomDate = 0xFFF5;
constexpr std::uint16_t kRomModel = 0xFFFE;
constexpr std::uint16_t kRomSubmodel = 0xFFFF;

// Fills the ROM, points the BIOS's vectors at its handlers and sets up the
// data area, as the power-on self test leaves them.
void power_on(Machine& m);

// The system timer (IRQ 0, int 08h): counts the tick at 0040:006C, wraps it
// at midnight and calls int 1Ch.
void install_timer(Machine& m);

// The video BIOS (int 10h), with the adapter in the initial mode.
void install_video(Machine& m);

// Int 09h and int 16h, with an empty buffer.
void install_keyboard(Machine& m);
// Int 1Ah, the time of day from the tick count and the real-time clock.
void install_time_of_day(Machine& m);

// Int 11h, 12h and 15h, and the equipment word the configuration gives.
void install_system_services(Machine& m);

// The data-area tables of the serial and parallel ports, int 17h and
// int 05h.
void install_ports(Machine& m);

// Int 14h, the serial port services over the UARTs the data area lists.
void install_serial(Machine& m);

// Puts a key (scan code high, character low) at the buffer's tail as int 09h
// does; false when the buffer is full.
bool store_key(Machine& m, std::uint16_t code);

}  // namespace keel::bios
