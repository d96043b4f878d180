#pragma once
// Parallel printer ports at the configured LPT bases (IBM PC AT Technical
// Reference, "Parallel Printer Adapter"): the data latch, the status port
// and the control port, with a printer on each that takes a byte on every
// strobe pulse and keeps all it received, for the DOS printer device and
// the front ends.

#include <cstdint>
#include <vector>

namespace keel {
class Machine;
}

namespace keel::devices {

namespace lpt {
constexpr std::uint8_t kStatusNotBusy = 0x80, kStatusAck = 0x40, kStatusPaperOut = 0x20,
                       kStatusSelected = 0x10, kStatusNoError = 0x08;
constexpr std::uint8_t kControlStrobe = 0x01, kControlAutoFeed = 0x02, kControlInit = 0x04,
                       kControlSelect = 0x08, kControlIrq = 0x10;
}  // namespace lpt

void attach_parallel_ports(Machine& m);
// What the printer on LPT n (0-2) has received, or null when there is no port.
const std::vector<std::uint8_t>* printer_output(Machine& m, int lpt);
// How many times the printer on LPT n was initialised (control bit 2 low).
int printer_resets(Machine& m, int lpt);

}  // namespace keel::devices
