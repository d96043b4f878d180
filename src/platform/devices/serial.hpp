#pragma once
// 8250 and 16550A UARTs at the configured COM bases (National Semiconductor
// PC16550D data sheet): the divisor latch behind LCR bit 7, the line and
// modem control registers, the line and modem status registers, the
// receiver and transmitter with the 16550's 16-byte FIFOs, and the four
// interrupt sources with their priorities in IIR. On the PC, OUT2 gates the
// UART's interrupt onto the bus: COM1 and COM3 raise IRQ 4 (vector 0Ch),
// COM2 and COM4 IRQ 3 (vector 0Bh).
//
// A port may be backed by a host serial line (SerialLine): its settings
// follow the divisor latch and LCR, DTR and RTS follow MCR, bytes leave
// through the transmitter at the line's speed and arrive in the receiver
// one character time apart. Without a line, what is sent goes nowhere and
// nothing arrives (loopback aside).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial_line.hpp"

namespace keel {
class Machine;
}

namespace keel::devices {

namespace uart {
constexpr std::uint8_t kData = 0, kIer = 1, kIir = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6, kScratch = 7;
constexpr std::uint8_t kPortCount = 8;
constexpr std::uint8_t kIerReceived = 0x01, kIerTransmitEmpty = 0x02, kIerLineStatus = 0x04,
                       kIerModemStatus = 0x08;
// IIR: bit 0 set when nothing is pending, the source in bits 1-3, both FIFO
// bits set while the FIFOs are on.
constexpr std::uint8_t kIirNone = 0x01, kIirModemStatus = 0x00, kIirTransmitEmpty = 0x02, kIirReceived = 0x04,
                       kIirLineStatus = 0x06, kIirTimeout = 0x0C, kIirFifos = 0xC0;
constexpr std::uint8_t kFcrEnable = 0x01, kFcrClearReceiver = 0x02, kFcrClearTransmitter = 0x04;
constexpr std::uint8_t kLcrStopBits = 0x04, kLcrParity = 0x08, kLcrEven = 0x10, kLcrStick = 0x20,
                       kLcrBreak = 0x40, kLcrDlab = 0x80;
constexpr std::uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut1 = 0x04, kMcrOut2 = 0x08, kMcrLoop = 0x10;
constexpr std::uint8_t kLsrDataReady = 0x01, kLsrOverrun = 0x02, kLsrParityError = 0x04,
                       kLsrFramingError = 0x08, kLsrBreak = 0x10, kLsrTransmitEmpty = 0x20, kLsrIdle = 0x40,
                       kLsrFifoError = 0x80;
constexpr std::uint8_t kMsrDcts = 0x01, kMsrDdsr = 0x02, kMsrTeri = 0x04, kMsrDdcd = 0x08, kMsrCts = 0x10,
                       kMsrDsr = 0x20, kMsrRi = 0x40, kMsrDcd = 0x80;
// The divisor latch's input: 1.8432 MHz / 16.
constexpr std::uint32_t kDivisorClock = 115200;
constexpr std::uint8_t kFifoSize = 16;
}  // namespace uart

// The line settings a divisor and a line control byte stand for.
LineSettings line_settings(std::uint16_t divisor, std::uint8_t lcr);

class Uart;

// The machine's COM ports: a part of the machine, m.serial_ports().
class SerialPorts {
  public:
    SerialPorts();
    ~SerialPorts();
    SerialPorts(const SerialPorts&) = delete;
    SerialPorts& operator=(const SerialPorts&) = delete;

    // Whether COM n (0-3) has a UART; programs, the BIOS and DOS reach it
    // through its ports.
    bool present(int com) const;
    // Raises or drops the carrier detect line of COM n, on a port whose
    // line reports no modem status of its own.
    void set_carrier(int com, bool on);
    // Backs COM n with a host line (null: none), in place of the one it
    // had; the line takes the UART's present settings and outputs.
    void connect(int com, std::unique_ptr<SerialLine> line);
    // The name of COM n's host line, or empty when it has none.
    std::string line_name(int com) const;

  private:
    friend std::unique_ptr<SerialPorts> attach_serial_ports(Machine& m);
    std::array<std::unique_ptr<Uart>, 4> uart_;  // null where there is no port
};

// Creates a UART for every COM port of the configuration, claims its ports
// and opens the host line its serial.device setting names: part of
// power-on. A line that cannot be opened is an error (std::runtime_error).
std::unique_ptr<SerialPorts> attach_serial_ports(Machine& m);

}  // namespace keel::devices
