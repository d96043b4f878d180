#include "host/basic/device_errors.hpp"

namespace keel::basic {
namespace {

constexpr std::uint8_t kCharacterDevice = 0x80;  // AH bit 7: not a disk
constexpr std::uint8_t kFail = 3;
constexpr std::uint16_t kHeaderAttribute = 4, kHeaderName = 10, kNameLength = 8;

}  // namespace

// On entry AH tells the kind of error, AL the drive, DI's low byte the
// error code and BP:SI the device's header.
void CriticalErrorHandler::run(Machine& m, Registers& r) {
    Memory& mem = m.memory();
    const std::uint16_t attribute = mem.read16(r.bp, static_cast<std::uint16_t>(r.si + kHeaderAttribute));
    const auto packed = static_cast<std::uint8_t>(((attribute >> 8) & 0xE0) | (attribute & 0x0F));
    last.code = static_cast<std::int16_t>(packed << 8 | (r.di & 0xFF));
    if (r.ah() & kCharacterDevice) {
        last.name.clear();
        for (std::uint16_t i = 0; i < kNameLength; ++i)
            last.name +=
                static_cast<char>(mem.read8(r.bp, static_cast<std::uint16_t>(r.si + kHeaderName + i)));
        while (!last.name.empty() && last.name.back() == ' ') last.name.pop_back();
    } else {
        last.name = std::string(1, static_cast<char>('A' + r.al())) + ":";
    }
    r.set_al(kFail);
}

}  // namespace keel::basic
