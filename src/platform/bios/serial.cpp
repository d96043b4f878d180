// Int 14h, the serial port services (IBM PC AT Technical Reference,
// "RS232_IO"): initialise a port from one byte of settings, send and receive
// one character with the modem handshake and a time-out, and report the
// line and modem status. The port's base comes from the data area's table
// at 0040:0000 and its time-out from 0040:007C; a port the table does not
// list is left alone.

#include "platform/devices/serial.hpp"

#include "platform/bios/bios.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::bios {
namespace {

using namespace devices::uart;

// Function 00h's AL: bits 7-5 the speed, 110 to 9600 bits a second, as
// divisors; bits 4-0 go to the line control register as they are.
constexpr std::uint16_t kInitDivisors[8] = {1047, 768, 384, 192, 96, 48, 24, 12};
constexpr int kSpeedShift = 5;
constexpr std::uint8_t kLineBits = 0x1F;
// Each unit of the data area's time-out is about a second of waiting; 0
// counts as 256, as the BIOS's countdown loop has it.
constexpr std::uint64_t kTimeoutUnitCycles = 18 * Clock::kTickCycles;
constexpr std::uint8_t kLineStatusErrors = kLsrOverrun | kLsrParityError | kLsrFramingError | kLsrBreak;

std::uint16_t port_base(Machine& m, std::uint16_t port) {
    if (port > 3) return 0;
    return bda16(m, static_cast<std::uint16_t>(KEEL_BDA(com_base) + 2 * port));
}

// Waits until the register's bits are all set, up to the port's time-out.
bool wait_for(Machine& m, std::uint16_t reg, std::uint8_t bits, std::uint16_t port) {
    const std::uint8_t units = bda8(m, static_cast<std::uint16_t>(KEEL_BDA(com_timeout) + port));
    const std::uint64_t deadline = m.clock().now() + (units ? units : 256) * kTimeoutUnitCycles;
    for (;;) {
        if ((m.in8(reg) & bits) == bits) return true;
        if (m.clock().now() >= deadline) return false;
        m.idle();
    }
}

void initialise(Machine& m, Registers& r) {
    const std::uint16_t base = port_base(m, r.dx);
    const std::uint16_t divisor = kInitDivisors[r.al() >> kSpeedShift];
    m.out8(static_cast<std::uint16_t>(base + kLcr), kLcrDlab);
    m.out8(static_cast<std::uint16_t>(base + kData), static_cast<std::uint8_t>(divisor));
    m.out8(static_cast<std::uint16_t>(base + kIer), static_cast<std::uint8_t>(divisor >> 8));
    m.out8(static_cast<std::uint16_t>(base + kLcr), r.al() & kLineBits);
    m.out8(static_cast<std::uint16_t>(base + kIer), 0);
    r.set_ah(m.in8(static_cast<std::uint16_t>(base + kLsr)));
    r.set_al(m.in8(static_cast<std::uint16_t>(base + kMsr)));
}

// Raises DTR and RTS, waits for DSR and CTS, then for the holding register.
void send(Machine& m, Registers& r) {
    const std::uint16_t base = port_base(m, r.dx);
    m.out8(static_cast<std::uint16_t>(base + kMcr), kMcrDtr | kMcrRts);
    const std::uint16_t lsr = static_cast<std::uint16_t>(base + kLsr);
    if (!wait_for(m, static_cast<std::uint16_t>(base + kMsr), kMsrDsr | kMsrCts, r.dx) ||
        !wait_for(m, lsr, kLsrTransmitEmpty, r.dx)) {
        r.set_ah(static_cast<std::uint8_t>(m.in8(lsr) | int14::kTimedOut));
        return;
    }
    m.out8(base, r.al());
    r.set_ah(m.in8(lsr));
}

// Raises DTR, waits for DSR, then for a received character.
void receive(Machine& m, Registers& r) {
    const std::uint16_t base = port_base(m, r.dx);
    m.out8(static_cast<std::uint16_t>(base + kMcr), kMcrDtr);
    const std::uint16_t lsr = static_cast<std::uint16_t>(base + kLsr);
    if (!wait_for(m, static_cast<std::uint16_t>(base + kMsr), kMsrDsr, r.dx) ||
        !wait_for(m, lsr, kLsrDataReady, r.dx)) {
        r.set_ah(static_cast<std::uint8_t>(m.in8(lsr) | int14::kTimedOut));
        return;
    }
    r.set_ah(m.in8(lsr) & kLineStatusErrors);
    r.set_al(m.in8(base));
}

void status(Machine& m, Registers& r) {
    const std::uint16_t base = port_base(m, r.dx);
    r.set_ah(m.in8(static_cast<std::uint16_t>(base + kLsr)));
    r.set_al(m.in8(static_cast<std::uint16_t>(base + kMsr)));
}

// A function this BIOS does not have: the registers come back as they went.
void unknown_function(Machine&, Registers&) {}

constexpr ServiceTable kSerialServices{{
                                           {int14::kInitialise, initialise},
                                           {int14::kSend, send},
                                           {int14::kReceive, receive},
                                           {int14::kStatus, status},
                                       },
                                       unknown_function};

void serial_service(Machine& m, Registers& r) {
    if (port_base(m, r.dx) == 0) return;  // no such port: nothing changes
    m.sti();
    kSerialServices.dispatch(m, r, r.ah());
}

}  // namespace

void install_serial(Machine& m) {
    m.set_vector(int14::kVector,
                 m.install_native(layout::kBiosSegment, serial_service, "BIOS: serial ports (int 14h)"));
}

}  // namespace keel::bios
