// SETCOMM, DTR and CARRIER: the UART's speed and line format, its DTR
// output and its carrier-detect input, through its registers.
//
// A port whose table entry is 0 has no UART: these routines then touch no
// port (its registers would be the DMA controller's, ports 0 to 6), and
// CARRIER reports no carrier. A baud or parity code past the end of its
// table leaves the UART as it was rather than program it from whatever
// library data lies beyond.

#include "frame/library_data.hpp"
#include "ser/ports.hpp"
#include "ser/routines.hpp"

namespace keel {
namespace {

// The UART's registers, from its base.
constexpr std::uint16_t kDivisorLow = 0, kDivisorHigh = 1, kLineControl = 3, kModemControl = 4,
                        kModemStatus = 6;
constexpr std::uint8_t kDivisorLatch = 0x80;   // LCR bit 7
constexpr std::uint8_t kDtr = 0x01;            // MCR bit 0
constexpr std::uint8_t kCarrierDetect = 0x80;  // MSR bit 7
constexpr std::uint16_t kBaudCodes = 10;       // BAUD_DIVISORS
constexpr std::uint16_t kParityCodes = 5;      // PARITY_BITS

std::uint16_t reg(std::uint16_t base, std::uint16_t offset) {
    return static_cast<std::uint16_t>(base + offset);
}

}  // namespace

void SETCOMM(Machine& m, IntegerRef port, IntegerRef baud, IntegerRef parity, IntegerRef data_bits,
             IntegerRef stop_bits) {
    const std::uint16_t base = ser::base_port(m, port);
    const std::uint16_t baud_code = baud.word(m), parity_code = parity.word(m);
    if (base == 0 || baud_code >= kBaudCodes || parity_code >= kParityCodes) return;
    const std::uint16_t ds = m.cpu().ds;
    const std::uint8_t line = static_cast<std::uint8_t>(
        ((data_bits.byte(m) - 5) & 3) | (((stop_bits.byte(m) - 1) & 1) << 2) |
        m.memory().read8(ds, static_cast<std::uint16_t>(KEEL_LIBDATA(parity_bits) + parity_code)));
    const std::uint16_t divisor =
        m.memory().read16(ds, static_cast<std::uint16_t>(KEEL_LIBDATA(baud_divisors) + 2 * baud_code));
    // An interrupt handler for the port never finds the latch open.
    m.cli();
    m.out8(reg(base, kLineControl), kDivisorLatch);
    m.out8(reg(base, kDivisorHigh), static_cast<std::uint8_t>(divisor >> 8));
    m.out8(reg(base, kDivisorLow), static_cast<std::uint8_t>(divisor));
    m.out8(reg(base, kLineControl), line);
    m.sti();
}

void DTR(Machine& m, IntegerRef port, IntegerRef on) {
    const std::uint16_t base = ser::base_port(m, port);
    if (base == 0) return;
    const bool raise = on.word(m) != 0;
    // The read and the write of MCR are one update for a handler of the port.
    m.cli();
    std::uint8_t mcr = static_cast<std::uint8_t>(m.in8(reg(base, kModemControl)) & ~kDtr);
    if (raise) mcr |= kDtr;
    m.out8(reg(base, kModemControl), mcr);
    m.sti();
}

void CARRIER(Machine& m, IntegerRef port, IntegerRef present) {
    const std::uint16_t base = ser::base_port(m, port);
    const bool carrier = base != 0 && (m.in8(reg(base, kModemStatus)) & kCarrierDetect);
    present.set(m, carrier ? -1 : 0);
}

}  // namespace keel
