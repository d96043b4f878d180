/*
 * Answers two ports with an index latch and a 128-byte array, in which the time and date registers
 * are computed on reading instead of being taken from storage. Writing one of them, the weekday
 * aside, decodes the value, replaces that field in the current time and keeps the result as a
 * difference in offset_. The constructor fills the array from the machine configuration, with the
 * checksum after the bytes it covers. Status B, held in the same array, selects BCD or binary for
 * these registers at each access.
 */
#include "platform/devices/cmos.hpp"

#include <array>
#include <memory>

#include "platform/cpu_model.hpp"
#include "platform/machine.hpp"
#include "platform/ports.hpp"

namespace keel::devices {
namespace {

constexpr std::uint16_t kIndexPort = 0x70;
constexpr std::uint16_t kDataPort = 0x71;
constexpr std::uint8_t kIndexMask = 0x7F;  // 128 bytes; bit 7 is the NMI mask

// Holds for 0 to 99, two decimal digits: 59 gives 5 * 16 + 9, which is 59h.
std::uint8_t to_bcd(int v) {
    return static_cast<std::uint8_t>((v / 10) * 16 + v % 10);
}
int from_bcd(std::uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

constexpr std::array<PortRange, 1> kPorts{{{kIndexPort, kDataPort - kIndexPort + 1}}};

}  // namespace

Cmos::Cmos(Machine& m) : m_(m) {
    const MachineConfig& c = m.config();
    ram_[cmos::kStatusA] = 0x26;  // 32.768 kHz base, 1024 Hz periodic rate
    ram_[cmos::kStatusB] = cmos::kStatusB24Hour;
    // write() refuses this register, so the valid bit chosen here stays for the life of the
    // object.
    ram_[cmos::kStatusD] = c.rtc.running ? cmos::kStatusDValid : 0;
    ram_[cmos::kDiskette] = static_cast<std::uint8_t>(c.rtc.diskette);
    // One nibble per drive, zero meaning none: 40h counts one drive, 44h two.
    const int drives = ((c.rtc.diskette >> 4) ? 1 : 0) + ((c.rtc.diskette & 0x0F) ? 1 : 0);
    std::uint8_t equipment = 0x00;  // bits 4-5 00: EGA/VGA or none
    using A = MachineConfig::VideoSettings::Adapter;
    if (c.video.adapter == A::kCga) equipment |= 0x20;
    if (c.video.adapter == A::kMda || c.video.adapter == A::kHercules) equipment |= 0x30;
    // Without a drive the group stays clear and the shift never sees -1. Two drives give 01h | 40h
    // = 41h.
    if (drives) equipment |= static_cast<std::uint8_t>(0x01 | ((drives - 1) << 6));
    if (cpu::fitted_coprocessor(c) != cpu::Coprocessor::kNone) equipment |= cmos::kEquipmentCoprocessor;
    ram_[cmos::kEquipment] = equipment;
    put16(cmos::kBaseLow, static_cast<std::uint16_t>(c.memory.conventional_kib));
    put16(cmos::kExtLow, static_cast<std::uint16_t>(c.memory.extended_kib));
    put16(cmos::kExt2Low, static_cast<std::uint16_t>(c.memory.extended_kib));
    // Has to come after the stores to 10h-2Dh above. A later write() into that range does not
    // renew the sum.
    std::uint16_t sum = 0;
    for (int i = 0x10; i <= 0x2D; ++i) sum = static_cast<std::uint16_t>(sum + ram_[i]);
    ram_[cmos::kChecksumHigh] = static_cast<std::uint8_t>(sum >> 8);
    ram_[cmos::kChecksumLow] = static_cast<std::uint8_t>(sum);
    frozen_ = seconds_from_civil(m.clock().start());
}

std::uint8_t Cmos::in(std::uint16_t port) {
    return peek(port);
}

std::uint8_t Cmos::peek(std::uint16_t port) const {
    if (port == kIndexPort) return PortBus::kOpenBus;  // write-only
    return read(index_);
}

void Cmos::out(std::uint16_t port, std::uint8_t value) {
    if (port == kIndexPort)
        index_ = value & kIndexMask;
    else
        write(index_, value);
}

std::uint8_t Cmos::read(std::uint8_t index) const {
    index &= kIndexMask;
    if (is_clock(index)) {
        const CivilTime t = time();
        const std::int64_t days = days_from_civil(t.year, t.month, t.day);
        switch (index) {
            case cmos::kSeconds:
                return encode(t.second);
            case cmos::kMinutes:
                return encode(t.minute);
            case cmos::kHours:
                return encode(t.hour);
            case cmos::kWeekday:
                // days % 7 can be as low as -6 before 1970; adding 11 keeps it positive. Day 0
                // gives 11 % 7 + 1 = 5, with Sunday as 1.
                return encode(static_cast<int>(((days % 7) + 11) % 7) + 1);  // 1970-01-01 was a Thursday
            case cmos::kDay:
                return encode(t.day);
            case cmos::kMonth:
                return encode(t.month);
            case cmos::kYear:
                return encode(t.year % 100);
            case cmos::kCentury:
                return encode(t.year / 100);
            default:
                break;
        }
    }
    if (index == cmos::kStatusC) return 0;
    return ram_[index];
}

void Cmos::write(std::uint8_t index, std::uint8_t value) {
    index &= kIndexMask;
    if (index == cmos::kStatusC || index == cmos::kStatusD) return;  // read-only
    // The weekday follows from the date, so a value written to it is stored without moving the
    // clock.
    if (!is_clock(index) || index == cmos::kWeekday) {
        ram_[index] = value;
        return;
    }
    CivilTime t = time();
    const int v = decode(value);
    switch (index) {
        case cmos::kSeconds:
            t.second = v;
            break;
        case cmos::kMinutes:
            t.minute = v;
            break;
        case cmos::kHours:
            t.hour = v;
            break;
        case cmos::kDay:
            t.day = v;
            break;
        case cmos::kMonth:
            t.month = v;
            break;
        case cmos::kYear:
            // Year and century each keep the other's digits: in 1999, writing year 05 gives 1905,
            // and century 20 then gives 2005.
            t.year = t.year / 100 * 100 + v;
            break;
        case cmos::kCentury:
            t.year = v * 100 + t.year % 100;
            break;
        default:
            break;
    }
    set_time(t);
}

CivilTime Cmos::time() const {
    if (!m_.config().rtc.running) return civil_from_seconds(frozen_ + offset_);
    return civil_from_seconds(seconds_from_civil(const_cast<Machine&>(m_).clock().wall_time()) + offset_);
}

void Cmos::set_time(CivilTime t) {
    // Values the chip would hold but no calendar has are kept in range.
    t.month = t.month < 1 ? 1 : (t.month > 12 ? 12 : t.month);
    // Month and day are clamped while the time fields wrap: BCD FFh decodes to 165, which becomes
    // day 31 but minute 45.
    t.day = t.day < 1 ? 1 : (t.day > 31 ? 31 : t.day);
    t.hour %= 24;
    t.minute %= 60;
    t.second %= 60;
    // This must be the same base that time() adds offset_ to, or the time just set would not read
    // back.
    const std::int64_t base =
        m_.config().rtc.running ? seconds_from_civil(const_cast<Machine&>(m_).clock().wall_time()) : frozen_;
    offset_ = seconds_from_civil(t) - base;
}

bool Cmos::running() const {
    return m_.config().rtc.running;
}

bool Cmos::is_clock(std::uint8_t index) {
    switch (index) {
        case cmos::kSeconds:
        case cmos::kMinutes:
        case cmos::kHours:
        case cmos::kWeekday:
        case cmos::kDay:
        case cmos::kMonth:
        case cmos::kYear:
        case cmos::kCentury:
            return true;
        default:
            return false;
    }
}

// Looked up at each access, so a change of status B affects the very next clock read or write.
bool Cmos::binary() const {
    return ram_[cmos::kStatusB] & cmos::kStatusBBinary;
}

std::uint8_t Cmos::encode(int v) const {
    return binary() ? static_cast<std::uint8_t>(v) : to_bcd(v);
}

int Cmos::decode(std::uint8_t b) const {
    return binary() ? b : from_bcd(b);
}

// Low byte first: 640 (0280h) puts 80h at the given index and 02h after it.
void Cmos::put16(std::uint8_t at, std::uint16_t v) {
    ram_[at] = static_cast<std::uint8_t>(v);
    ram_[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::unique_ptr<Cmos> attach_cmos(Machine& m) {
    auto chip = std::make_unique<Cmos>(m);
    m.ports().attach(chip.get(), kPorts);
    return chip;
}

}  // namespace keel::devices
