#pragma once
// The real-time clock and CMOS RAM of the AT (Motorola MC146818A) behind
// ports 70h (index, bit 7 masks NMI) and 71h (data). The index stays where
// it was written between accesses, as on the chip. Time and date registers
// follow the machine clock; setting them moves the clock's offset.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/clock.hpp"
#include "platform/ports.hpp"

namespace keel {
class Machine;
}

namespace keel::devices {

namespace cmos {
constexpr std::uint8_t kSeconds = 0x00, kMinutes = 0x02, kHours = 0x04, kWeekday = 0x06, kDay = 0x07,
                       kMonth = 0x08, kYear = 0x09, kStatusA = 0x0A, kStatusB = 0x0B, kStatusC = 0x0C,
                       kStatusD = 0x0D, kDiagnostic = 0x0E, kShutdown = 0x0F, kDiskette = 0x10,
                       kEquipment = 0x14, kBaseLow = 0x15, kBaseHigh = 0x16, kExtLow = 0x17, kExtHigh = 0x18,
                       kChecksumHigh = 0x2E, kChecksumLow = 0x2F, kExt2Low = 0x30, kExt2High = 0x31,
                       kCentury = 0x32;
constexpr std::uint8_t kStatusB24Hour = 0x02, kStatusBBinary = 0x04, kStatusBDst = 0x01;
constexpr std::uint8_t kStatusDValid = 0x80;
// Byte 14h, the equipment: bit 0 diskettes, bit 1 a coprocessor, bits 4-5
// the primary display (00 EGA/VGA, 10 CGA 80 columns, 11 monochrome),
// bits 6-7 the diskette drives less one.
constexpr std::uint8_t kEquipmentCoprocessor = 0x02;
}  // namespace cmos

// The chip: a part of the machine, m.cmos().
class Cmos final : public PortDevice {
  public:
    explicit Cmos(Machine& m);

    std::uint8_t in(std::uint16_t port) override;
    std::uint8_t peek(std::uint16_t port) const override;
    void out(std::uint16_t port, std::uint8_t value) override;

    // A register, read or written as through ports 70h/71h but without
    // moving the index. The BIOS's int 1Ah reaches the chip through these
    // and the date and time below rather than through the ports: port 70h
    // is write-only, so it could not put back an index a program left
    // there, and the clock registers come in BCD or binary as status B
    // says, while int 1Ah always answers in BCD.
    std::uint8_t read(std::uint8_t index) const;
    void write(std::uint8_t index, std::uint8_t value);
    // The clock's date and time now, and setting it.
    CivilTime time() const;
    void set_time(CivilTime t);
    // Whether the clock runs (the configuration may have it stopped).
    bool running() const;

  private:
    static bool is_clock(std::uint8_t index);
    bool binary() const;
    std::uint8_t encode(int v) const;
    int decode(std::uint8_t b) const;
    void put16(std::uint8_t at, std::uint16_t v);

    Machine& m_;
    std::array<std::uint8_t, 128> ram_{};
    std::uint8_t index_ = 0;
    std::int64_t offset_ = 0;  // seconds from the machine's wall clock
    std::int64_t frozen_ = 0;
};

// Creates the chip and claims its ports: part of power-on.
std::unique_ptr<Cmos> attach_cmos(Machine& m);

}  // namespace keel::devices
