#pragma once
// The host's terminal, for the live display: text out, typed bytes in. The
// system one puts the terminal in character mode (no line editing, no echo)
// for its lifetime; tests use their own.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace keel {

class Terminal {
public:
    virtual ~Terminal() = default;
    virtual void write(std::string_view utf8) = 0;
    // The bytes typed so far, waiting at most timeout_ms for the first.
    virtual std::string read(int timeout_ms) = 0;
    // Milliseconds of the host's monotonic clock.
    virtual std::uint64_t now_ms() = 0;
};

// Standard input and output; null when standard input is not a terminal.
std::unique_ptr<Terminal> make_system_terminal();

}  // namespace keel
