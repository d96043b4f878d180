#pragma once
// Parallel printer ports at the configured LPT bases (IBM PC AT Technical
// Reference, "Parallel Printer Adapter"): the data latch, the status port
// and the control port, with a printer on each that takes a byte on every
// strobe pulse and keeps all it received, for the DOS printer device and
// the front ends.

#include <array>
#include <cstdint>
#include <memory>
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

class ParallelPort;

// The machine's LPT ports: a part of the machine, m.parallel_ports().
class ParallelPorts {
  public:
    ParallelPorts();
    ~ParallelPorts();
    ParallelPorts(const ParallelPorts&) = delete;
    ParallelPorts& operator=(const ParallelPorts&) = delete;

    // What the printer on LPT n (0-2) has received, or null when there is
    // no port.
    const std::vector<std::uint8_t>* printer_output(int lpt) const;
    // How many times the printer on LPT n was initialised (control bit 2 low).
    int printer_resets(int lpt) const;

  private:
    friend std::unique_ptr<ParallelPorts> attach_parallel_ports(Machine& m);
    std::array<std::unique_ptr<ParallelPort>, 3> port_;  // null where there is no port
};

// Creates a port with its printer for every LPT base of the configuration
// and claims its ports: part of power-on.
std::unique_ptr<ParallelPorts> attach_parallel_ports(Machine& m);

}  // namespace keel::devices
