#pragma once
// What the date and time tests share: a machine of the test configuration
// (virtual time) with the text-screen fixture's adapters, status-port watch
// and cell helpers, calls by name with INTEGER and string arguments, the
// BIOS tick count, and virtual time moved on tick by tick.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "support/video_fixture.hpp"

namespace keel::testing {

class TimeTest : public VideoTest {
  protected:
    using A = Argument;

    A s(StringRef r) { return A::string(r); }
    void call(std::string_view routine, std::initializer_list<Argument> args) { host->call(routine, args); }

    // The BIOS tick count at 0040:006C, and setting it as a program does
    // (int 1Ah function 01h).
    std::uint32_t ticks() { return m->memory().read32(layout::kBiosDataSegment, KEEL_BDA(tick_count)); }
    std::uint8_t midnight_flag() { return m->memory().read8(layout::kBiosDataSegment, KEEL_BDA(midnight)); }
    void set_ticks(std::uint32_t t) {
        call_int(
            0x1A,
            {.ax = 0x0100, .cx = static_cast<std::uint16_t>(t >> 16), .dx = static_cast<std::uint16_t>(t)});
    }
    // Lets machine time run until the timer has ticked n times.
    void run_ticks(int n) {
        for (int k = 0; k < n; ++k) {
            const std::uint32_t before = ticks();
            while (ticks() == before) m->idle();
        }
    }
};

}  // namespace keel::testing
