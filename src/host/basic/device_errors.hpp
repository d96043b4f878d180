#pragma once
// The run time's critical-error handler (int 24h): it records what failed,
// for ERDEV and ERDEV$, and answers Fail, so that the DOS call that met the
// error returns it and the statement raises its run-time error.

#include <cstdint>
#include <string>

#include "platform/machine.hpp"

namespace keel::basic {

struct DeviceError {
    // ERDEV: the DOS error code (0-12) in the low byte, bits 15, 14, 13 and
    // 3-0 of the device's attribute word in the high byte.
    std::int16_t code = 0;
    std::string name;  // ERDEV$: the character device's name, or "A:" for a drive
};

class CriticalErrorHandler final : public NativeCode {
  public:
    void run(Machine& m, Registers& r) override;
    DeviceError last;
};

}  // namespace keel::basic
