/*
 * Emulates up to three printer ports whose attached printer is ready at once and never runs out of
 * paper. A program writes a byte to the data latch, then pulses the strobe bit in the control
 * port, and that edge appends the latched byte to the port's record. Power-on builds one port
 * object per non-zero configured base and registers it with the machine's port map; the accessors
 * then read the records back by LPT index.
 */
#include "platform/devices/parallel.hpp"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/machine.hpp"
#include "platform/ports.hpp"

namespace keel::devices {
namespace {

// The printer is online and ready: not busy, no acknowledge pulse, paper
// in, selected, no error; the three low bits read as 1.
constexpr std::uint8_t kStatusReady =
    lpt::kStatusNotBusy | lpt::kStatusAck | lpt::kStatusSelected | lpt::kStatusNoError | 0x07;
constexpr std::uint8_t kControlIdle = 0xC0 | lpt::kControlInit | lpt::kControlSelect;

}  // namespace

class ParallelPort final : public PortDevice {
  public:
    explicit ParallelPort(std::uint16_t base) : base_(base) {}

    // Reading has no side effects on this device, so a program's read and a peek share one path.
    std::uint8_t in(std::uint16_t port) override { return peek(port); }
    std::uint8_t peek(std::uint16_t port) const override {
        switch (port - base_) {
            case 0:
                return data_;
            case 1:
                return kStatusReady;
            default:
                // Bits 5-7 read as 1: the idle state 0Ch comes back as ECh.
                return static_cast<std::uint8_t>(0xE0 | control_);
        }
    }
    void out(std::uint16_t port, std::uint8_t value) override {
        switch (port - base_) {
            case 0:
                data_ = value;
                return;
            case 1:
                return;
            default: {
                const std::uint8_t before = control_;
                control_ = value & 0x1F;
                // The strobe line is the inverse of bit 0: the printer takes
                // the data when bit 0 goes to 1.
                if (!(before & lpt::kControlStrobe) && (control_ & lpt::kControlStrobe))
                    received.push_back(data_);
                // Counts only the falling edge of bit 2, so holding it low is one reset. From idle
                // 0Ch, writing 08h twice adds one.
                if ((before & lpt::kControlInit) && !(control_ & lpt::kControlInit)) ++resets;
                return;
            }
        }
    }

    std::vector<std::uint8_t> received;
    int resets = 0;

  private:
    std::uint16_t base_;
    std::uint8_t data_ = 0;
    std::uint8_t control_ = kControlIdle & 0x1F;
};

// Defined here, where ParallelPort is complete, because destroying the unique_ptr members needs
// the full type.
ParallelPorts::ParallelPorts() = default;
ParallelPorts::~ParallelPorts() = default;

std::unique_ptr<ParallelPorts> attach_parallel_ports(Machine& m) {
    auto ports = std::make_unique<ParallelPorts>();
    for (int i = 0; i < 3; ++i) {
        const int base = m.config().parallel.lpt[i];
        if (base == 0) continue;
        // The port map is given a raw pointer to this heap object, whose address stays the same
        // when the owning ParallelPorts is returned.
        ports->port_[i] = std::make_unique<ParallelPort>(static_cast<std::uint16_t>(base));
        const std::array<PortRange, 1> range{{{static_cast<std::uint16_t>(base), 3}}};
        try {
            m.ports().attach(ports->port_[i].get(), range);
        } catch (const std::runtime_error& e) {
            // Puts the configuration key in front of the error, counting from 1: index 0 is
            // reported as parallel.lpt1.
            throw std::runtime_error("parallel.lpt" + std::to_string(i + 1) + ": " + e.what());
        }
    }
    return ports;
}

// The pointer is to the live record, which grows with later strobes; an empty vector means a port
// that has received nothing.
const std::vector<std::uint8_t>* ParallelPorts::printer_output(int lpt) const {
    if (lpt < 0 || lpt > 2) return nullptr;
    return port_[lpt] ? &port_[lpt]->received : nullptr;
}

int ParallelPorts::printer_resets(int lpt) const {
    if (lpt < 0 || lpt > 2) return 0;
    return port_[lpt] ? port_[lpt]->resets : 0;
}

}  // namespace keel::devices
