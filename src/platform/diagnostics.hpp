#pragma once
// Where the machine tells its user what a program asked of it that it could
// not do as the real PC would (a BIOS or DOS function it does not have):
// standard error by default, the live display's log in a live run, a
// capture in tests.

#include <string_view>

namespace keel {

class Diagnostics {
public:
    virtual ~Diagnostics() = default;
    // One line, without its newline.
    virtual void report(std::string_view line) = 0;
};

}  // namespace keel
