#include "platform/devices/serial.hpp"

#include <array>
#include <memory>

#include "platform/machine.hpp"
#include "platform/ports.hpp"

namespace keel::devices {
namespace {

constexpr std::uint8_t kLsrIdle = 0x60;   // transmitter holding and shift registers empty
constexpr std::uint8_t kIirNone = 0x01;   // no interrupt pending
constexpr std::uint8_t kIirFifos = 0xC0;  // 16550A with FIFOs enabled

}  // namespace

class Uart final : public PortDevice {
  public:
    Uart(UartState& s, bool fifo) : s_(s), fifo_(fifo) {}

    std::uint8_t in(std::uint16_t port) override {
        const std::uint8_t v = peek(port);
        if (port - s_.base == uart::kMsr) s_.deltas = 0;
        return v;
    }
    std::uint8_t peek(std::uint16_t port) const override {
        const bool dlab = s_.lcr & uart::kLcrDlab;
        switch (port - s_.base) {
            case uart::kData:
                return dlab ? static_cast<std::uint8_t>(s_.divisor) : 0;
            case uart::kIer:
                return dlab ? static_cast<std::uint8_t>(s_.divisor >> 8) : s_.ier;
            case uart::kIir:
                return static_cast<std::uint8_t>(kIirNone | (fifo_ && (s_.fcr & 1) ? kIirFifos : 0));
            case uart::kLcr:
                return s_.lcr;
            case uart::kMcr:
                return s_.mcr;
            case uart::kLsr:
                return kLsrIdle;
            case uart::kMsr:
                return msr();
            default:
                return s_.scratch;
        }
    }
    void out(std::uint16_t port, std::uint8_t value) override {
        const bool dlab = s_.lcr & uart::kLcrDlab;
        switch (port - s_.base) {
            case uart::kData:
                if (dlab) s_.divisor = static_cast<std::uint16_t>((s_.divisor & 0xFF00) | value);
                return;  // a transmitted byte goes nowhere yet
            case uart::kIer:
                if (dlab)
                    s_.divisor = static_cast<std::uint16_t>((s_.divisor & 0x00FF) | (value << 8));
                else
                    s_.ier = value & 0x0F;
                return;
            case uart::kIir:
                s_.fcr = fifo_ ? value : 0;
                return;
            case uart::kLcr:
                s_.lcr = value;
                return;
            case uart::kMcr: {
                const std::uint8_t before = msr();
                s_.mcr = value & 0x1F;
                note_changes(before);
                return;
            }
            case uart::kLsr:
            case uart::kMsr:
                return;
            default:
                s_.scratch = value;
                return;
        }
    }

    std::uint8_t msr() const {
        std::uint8_t v = s_.deltas;
        if (s_.mcr & uart::kMcrLoop) {
            // Loopback: the outputs come back on the inputs.
            if (s_.mcr & uart::kMcrRts) v |= uart::kMsrCts;
            if (s_.mcr & uart::kMcrDtr) v |= uart::kMsrDsr;
            if (s_.mcr & uart::kMcrOut1) v |= uart::kMsrRi;
            if (s_.mcr & uart::kMcrOut2) v |= uart::kMsrDcd;
            return v;
        }
        if (s_.cts) v |= uart::kMsrCts;
        if (s_.dsr) v |= uart::kMsrDsr;
        if (s_.carrier) v |= uart::kMsrDcd;
        return v;
    }
    void note_changes(std::uint8_t before) {
        const std::uint8_t after = msr();
        if ((before ^ after) & uart::kMsrCts) s_.deltas |= uart::kMsrDcts;
        if ((before ^ after) & uart::kMsrDsr) s_.deltas |= uart::kMsrDdsr;
        if ((before & uart::kMsrRi) && !(after & uart::kMsrRi)) s_.deltas |= uart::kMsrTeri;
        if ((before ^ after) & uart::kMsrDcd) s_.deltas |= uart::kMsrDdcd;
    }

  private:
    UartState& s_;
    bool fifo_;
};

SerialPorts::SerialPorts() = default;
SerialPorts::~SerialPorts() = default;

std::unique_ptr<SerialPorts> attach_serial_ports(Machine& m) {
    auto ports = std::make_unique<SerialPorts>();
    const MachineConfig::SerialSettings& c = m.config().serial;
    for (int i = 0; i < c.ports && i < 4; ++i) {
        if (c.com[i] == 0) continue;
        UartState& s = ports->state_[i];
        s.base = static_cast<std::uint16_t>(c.com[i]);
        s.carrier = c.carrier[i];
        ports->uart_[i] = std::make_unique<Uart>(s, c.uart_16550);
        const std::array<PortRange, 1> range{{{s.base, 8}}};
        m.ports().attach(ports->uart_[i].get(), range);
    }
    return ports;
}

const UartState* SerialPorts::port(int com) const {
    if (com < 0 || com > 3) return nullptr;
    return uart_[com] ? &state_[com] : nullptr;
}

void SerialPorts::set_carrier(int com, bool on) {
    if (!port(com)) return;
    UartState& s = state_[static_cast<std::size_t>(com)];
    Uart& u = *uart_[static_cast<std::size_t>(com)];
    const std::uint8_t before = u.msr();
    s.carrier = on;
    u.note_changes(before);
}

}  // namespace keel::devices
