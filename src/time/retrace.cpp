// The wait for the display's retrace that DELAYV counts with and the
// on-screen clock writes its cells in: bit 0 of the CRT status port is set
// while the beam is not drawing (IBM Color/Graphics Monitor Adapter and
// Monochrome Display Adapter manuals; input status 1 on the EGA and VGA).

#include "platform/devices/video_ports.hpp"
#include "time/common.hpp"

namespace keel::time {
namespace {

// Two frames of a 60 Hz display, in machine time: a status bit that has not
// changed by then never will.
constexpr std::uint64_t kRetraceTimeout = Clock::kHz / 30;

bool poll_while(Machine& m, std::uint16_t port, bool set, std::uint64_t deadline) {
    while (((m.in8(port) & devices::kStatusRetrace) != 0) == set)
        if (m.clock().now() >= deadline) return false;
    return true;
}

}  // namespace

std::uint16_t crt_status_port(Machine& m) {
    return static_cast<std::uint16_t>(bios::bda16(m, KEEL_BDA(crt_port)) +
                                      devices::video_port::kStatusOffset);
}

bool wait_retrace_start(Machine& m, std::uint16_t status_port) {
    const std::uint64_t deadline = m.clock().now() + kRetraceTimeout;
    return poll_while(m, status_port, true, deadline) && poll_while(m, status_port, false, deadline);
}

}  // namespace keel::time
