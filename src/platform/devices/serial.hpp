#pragma once
// 8250/16550A UARTs at the configured COM bases (National Semiconductor
// PC16550D data sheet): the divisor latch behind LCR bit 7, the line and
// modem control registers, the modem status register with its carrier
// detect input, and the rest as plain registers. No data moves yet: bytes
// written to the transmitter are dropped, the receiver stays empty.

#include <array>
#include <cstdint>
#include <memory>

namespace keel {
class Machine;
}

namespace keel::devices {

namespace uart {
constexpr std::uint8_t kData = 0, kIer = 1, kIir = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6, kScratch = 7;
constexpr std::uint8_t kLcrDlab = 0x80;
constexpr std::uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut1 = 0x04, kMcrOut2 = 0x08, kMcrLoop = 0x10;
constexpr std::uint8_t kMsrDcts = 0x01, kMsrDdsr = 0x02, kMsrTeri = 0x04, kMsrDdcd = 0x08, kMsrCts = 0x10,
                       kMsrDsr = 0x20, kMsrRi = 0x40, kMsrDcd = 0x80;
}  // namespace uart

struct UartState {
    std::uint16_t base = 0;
    std::uint16_t divisor = 0x0C;  // 9600 baud
    std::uint8_t ier = 0, lcr = 0x03, mcr = 0, scratch = 0, fcr = 0;
    bool carrier = false;         // DCD input
    bool dsr = true, cts = true;  // the far end is ready
    std::uint8_t deltas = 0;      // MSR bits 0-3, cleared when MSR is read
};

class Uart;

// The machine's COM ports: a part of the machine, m.serial_ports().
class SerialPorts {
  public:
    SerialPorts();
    ~SerialPorts();
    SerialPorts(const SerialPorts&) = delete;
    SerialPorts& operator=(const SerialPorts&) = delete;

    // The UART of COM n (0-3) as it stands, for inspection, or null when
    // there is none; programs, the BIOS and DOS reach it through its ports.
    const UartState* port(int com) const;
    // Raises or drops the carrier detect line of COM n.
    void set_carrier(int com, bool on);

  private:
    friend std::unique_ptr<SerialPorts> attach_serial_ports(Machine& m);
    std::array<UartState, 4> state_{};
    std::array<std::unique_ptr<Uart>, 4> uart_;  // null where there is no port
};

// Creates a UART for every COM port of the configuration and claims its
// ports: part of power-on.
std::unique_ptr<SerialPorts> attach_serial_ports(Machine& m);

}  // namespace keel::devices
