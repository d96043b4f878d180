/*
 * Checks what detect_terminal makes of a TERM and a COLORTERM value: the colour depth of a usable
 * terminal, or the reason why one is refused. The results also rest on the terminfo database of
 * the host, which must have entries for the terminals named as usable.
 */
#include "front/terminfo.hpp"

#include <gtest/gtest.h>

namespace keel::front {
namespace {

TEST(Terminfo, ColourDepthFromTheEntryAndColorterm) {
    struct Case {
        const char* term;
        const char* colorterm;
        ColourDepth depth;
    } cases[] = {{"xterm-256color", nullptr, ColourDepth::k256},
                 {"xterm-256color", "truecolor", ColourDepth::kTrue},
                 {"tmux-256color", "24bit", ColourDepth::kTrue},
                 {"xterm", nullptr, ColourDepth::k16},
                 {"linux", "", ColourDepth::k16}};
    // COLORTERM can raise the depth above the entry's own: tmux-256color with 24bit gives kTrue.
    // An empty value, as with linux, does not.
    for (const Case& c : cases) {
        const TerminalCapabilities caps = detect_terminal(c.term, c.colorterm);
        EXPECT_TRUE(caps.usable) << c.term << ": " << caps.reason;
        EXPECT_EQ(caps.depth, c.depth) << c.term;
    }
}

TEST(Terminfo, TerminalsThatCannotShowTheMachineSayWhy) {
    struct Case {
        const char* term;
        const char* reason_part;
    } cases[] = {{"dumb", "cannot place the cursor"},
                 {"no-such-terminal-type", "no entry in the terminfo database"},
                 {nullptr, "TERM is not set"},
                 {"xterm-mono", "no colours"}};
    for (const Case& c : cases) {
        const TerminalCapabilities caps = detect_terminal(c.term, nullptr);
        EXPECT_FALSE(caps.usable) << (c.term ? c.term : "(null)");
        EXPECT_NE(caps.reason.find(c.reason_part), std::string::npos) << caps.reason;
    }
}

}  // namespace
}  // namespace keel::front
