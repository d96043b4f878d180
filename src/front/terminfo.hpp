#pragma once
// What the user's terminal can do, from its terminfo entry (Debian's
// ncurses) and the COLORTERM convention for direct colour.

#include <string>

#include "front/renderer.hpp"

namespace keel::front {

struct TerminalCapabilities {
    bool usable = false;
    std::string reason;  // why the live display cannot run, when it cannot
    std::string name;    // the TERM value
    ColourDepth depth = ColourDepth::k16;
    int colours = 0;     // the entry's "colors"
};

// Looks TERM up in the terminfo database. Direct colour is taken when
// COLORTERM says truecolor or 24bit or the entry has the RGB flag; 256
// colours when the entry offers them; 16 otherwise. A terminal without
// cursor addressing (cup) or without colours cannot show the machine.
TerminalCapabilities detect_terminal(const char* term, const char* colorterm);

}  // namespace keel::front
