#pragma once
// A host serial line behind one of the machine's COM ports: a terminal
// device of the host (a USB adapter, a real port), or a pseudo-terminal that
// keel makes so that another host program (a terminal emulator, socat) can
// talk to the DOS program. The UART model drives it: its line settings, its
// modem control outputs and the bytes it sends go out; the bytes and modem
// status inputs of the far end come in. Behind an interface, so that tests
// can put a double in its place.

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace keel {

// What the UART's divisor latch and line control register say of the line.
struct LineSettings {
    enum class Parity : std::uint8_t { kNone, kOdd, kEven, kMark, kSpace };
    std::uint32_t baud = 9600;  // bits per second
    int data_bits = 8;          // 5 to 8
    Parity parity = Parity::kNone;
    int stop_bits = 1;  // 1 or 2 (1.5 with five data bits)
    bool sending_break = false;
    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// The modem status inputs, as the far end drives them.
struct ModemInputs {
    bool cts = false, dsr = false, ri = false, dcd = false;
    friend bool operator==(const ModemInputs&, const ModemInputs&) = default;
};

class SerialLine {
  public:
    virtual ~SerialLine() = default;
    // The device path, or the name of the pseudo-terminal's far side.
    virtual std::string name() const = 0;
    virtual void configure(const LineSettings& settings) = 0;
    // The modem control outputs (DTR, RTS).
    virtual void set_outputs(bool dtr, bool rts) = 0;
    // The modem status inputs, or nothing on a line that has no modem lines
    // (a pseudo-terminal).
    virtual std::optional<ModemInputs> inputs() = 0;
    // Sends bytes without waiting: what the host cannot take at once is
    // kept and sent by later calls (up to a bound; past it, bytes are
    // dropped as a line without flow control drops them).
    virtual void send(std::span<const std::uint8_t> bytes) = 0;
    // Received bytes, up to the buffer's size, without waiting; 0 when none
    // have come.
    virtual std::size_t receive(std::span<std::uint8_t> buffer) = 0;
};

// The termios of a line with these settings: speed (the nearest standard
// one), character size, parity (mark and space as CMSPAR) and stop bits;
// the other flags as they were.
void to_termios(const LineSettings& settings, termios& t);

// The device text that asks for a new pseudo-terminal.
constexpr const char* kPseudoTerminalDevice = "pty";

// Opens the host line a COM port's device setting names: "pty" for a new
// pseudo-terminal, any other text the path of a terminal device. The line
// starts raw (no echo, no translation, no flow control by the host) at 9600
// bits a second, 8 data bits, no parity, 1 stop bit. Throws
// std::runtime_error naming the device when it cannot be opened or is not a
// terminal.
std::unique_ptr<SerialLine> open_serial_line(const std::string& device);

}  // namespace keel
