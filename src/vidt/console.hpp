#pragma once
// Output through DOS, which the console routines share: each character goes
// to standard output (handle 1) by direct console output, so that it passes
// through the console driver or a redirection.

#include <cstdint>

#include "platform/machine.hpp"

namespace keel::vidt {

// Int 21h function 06h with DL = the character: sent without waiting and
// without a check for Ctrl-Break. FFh would ask DOS for input instead, so
// it goes out as a blank.
void console_put(Machine& m, std::uint8_t character);

// The window of MPRINT, in the BIOS's 0-based coordinates; at load the
// whole 80 x 25 screen. It stays from call to call.
struct ConsoleWindow {
    std::uint8_t left = 0, top = 0, right = 79, bottom = 24;
};

}  // namespace keel::vidt
