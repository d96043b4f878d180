#pragma once
// Critical errors: DOS asks the program's int 24h handler what to do about
// a fault of a drive or a device (critical.cpp).

#include <cstdint>

#include "frame/address.hpp"
#include "platform/dos_settings.hpp"
#include "platform/registers.hpp"

namespace keel {
class Machine;
}

namespace keel::dos {

enum class Area : std::uint8_t { kDos = 0, kFat = 1, kDirectory = 2, kData = 3 };
enum class Answer { kIgnore, kRetry, kFail };
struct CriticalRequest {
    bool character = false;
    bool write = false;
    Area area = Area::kDirectory;
    int drive = 0;
    Fault fault = Fault::kGeneralFailure;
    bool ignore_allowed = false;
    FarAddress header{};
};
// Calls int 24h; abort ends the program.
Answer critical_error(Machine& m, const Registers& caller, const CriticalRequest& q);
// Checks a drive before an access: 0 when it may go on, else the error to
// return (19 + code on fail, 83 when ignore was refused, 0 when ignored).
// ignored is set when the handler chose ignore where it is allowed.
std::uint16_t check_drive(Machine& m, const Registers& r, int drive, bool write, Area area,
                          bool* ignored = nullptr);

}  // namespace keel::dos
