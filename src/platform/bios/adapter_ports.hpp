#pragma once
// How the video BIOS reaches the display adapter's registers: through its
// ports, as the ROM's IN and OUT instructions do (devices/video_ports.hpp).
//
// The accesses go to the machine's port bus itself, not through
// Machine::in8/out8. Those are the program's own port instructions: each is
// a safe point that charges machine time and may deliver an interrupt. A
// BIOS service is one step of the machine here, whatever it makes of the
// card (a mode set writes a few hundred registers), so it charges nothing
// and no interrupt comes between two writes of one register pair; the bus
// still shows every access to its observer.
//
// The index registers of the CRT controller, the sequencer, the graphics
// controller and the attribute controller read back, and the BIOS leaves
// each as the program had it, so that a program's own index survives an
// int 10h call. The attribute controller's flip-flop is left at "index"
// and the DAC's read and write positions where the BIOS's accesses left
// them, as on the IBM BIOS.

#include <cstdint>

namespace keel {
class Machine;
}

namespace keel::bios {

void set_crtc(Machine& m, int index, std::uint8_t value);
void set_sequencer(Machine& m, int index, std::uint8_t value);
void set_graphics(Machine& m, int index, std::uint8_t value);
void set_attribute(Machine& m, int index, std::uint8_t value);
std::uint8_t attribute(Machine& m, int index);
// After a mode set: index 20h (the palette back to the display), the
// flip-flop at "index".
void release_attribute_palette(Machine& m);
void set_misc_output(Machine& m, std::uint8_t value);
// The CGA/MDA/Hercules mode control register (3B8h/3D8h) and the CGA's
// colour select register (3D9h).
void set_mode_control(Machine& m, std::uint8_t value);
void set_colour_select(Machine& m, std::uint8_t value);

// The DAC: entries from `first` on, three components each (red, green,
// blue), the entry after 255 being 0.
void set_dac_mask(Machine& m, std::uint8_t value);
void start_dac_write(Machine& m, std::uint8_t first);
void start_dac_read(Machine& m, std::uint8_t first);
void write_dac(Machine& m, std::uint8_t component);
std::uint8_t read_dac(Machine& m);

}  // namespace keel::bios
