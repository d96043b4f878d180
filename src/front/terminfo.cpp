/*
 * Decides from TERM, its terminfo entry and COLORTERM whether the terminal can run the live
 * display, and at what colour depth. The result stays unusable, with a reason, until each test has
 * passed. The queries work on ncurses' global current terminal, so the caller's one is saved first
 * and put back afterwards.
 */
#include "front/terminfo.hpp"

#include <string_view>

// ncurses' terminfo interface; its header defines many short macros, so it
// is included last and only here.
#include <curses.h>
#include <term.h>

namespace keel::front {

TerminalCapabilities detect_terminal(const char* term, const char* colorterm) {
    TerminalCapabilities caps;
    caps.name = term ? term : "";
    if (caps.name.empty()) {
        caps.reason = "TERM is not set, so the terminal's abilities are unknown";
        return caps;
    }
    int error = 0;
    TERMINAL* saved = cur_term;
    // Given an error pointer, setupterm returns a failure; with a null one it would print a
    // message and exit the program.
    if (setupterm(caps.name.c_str(), -1, &error) != OK) {
        caps.reason = "the terminal type '" + caps.name + "' " +
                      (error == 0 ? "has no entry in the terminfo database" : "cannot be read from terminfo");
        set_curterm(saved);
        return caps;
    }
    TERMINAL* mine = cur_term;
    const char* cup = tigetstr(const_cast<char*>("cup"));
    // tigetstr gives null for an absent capability and -1 for a name that is not a string
    // capability.
    const bool has_cup = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
    caps.colours = tigetnum(const_cast<char*>("colors"));
    // Can be -1 when the name is not a boolean capability, hence the test for > 0 below.
    const int rgb = tigetflag(const_cast<char*>("RGB"));
    // Switch back before freeing, or cur_term would point at the deleted entry.
    set_curterm(saved);
    del_curterm(mine);

    if (!has_cup) {
        caps.reason = "the terminal '" + caps.name + "' cannot place the cursor (no cup capability)";
        return caps;
    }
    if (caps.colours < 8) {
        caps.reason = "the terminal '" + caps.name + "' shows no colours";
        return caps;
    }
    const std::string_view ct = colorterm ? colorterm : "";
    if (ct == "truecolor" || ct == "24bit" || rgb > 0)
        caps.depth = ColourDepth::kTrue;
    else if (caps.colours >= 256)
        caps.depth = ColourDepth::k256;
    else
        caps.depth = ColourDepth::k16;
    caps.usable = true;
    return caps;
}

}  // namespace keel::front
