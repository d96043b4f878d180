#pragma once
// The live display: the machine's active text page drawn on the host's
// terminal with ANSI escape sequences whenever it changed, and keys typed
// there delivered to the machine's keyboard once the --keys queue is used up.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/basic/keys.hpp"
#include "host/terminal.hpp"
#include "platform/machine.hpp"

namespace keel {

// Terminal input bytes as --keys text ("{UP}", "{CTRL+C}", "a").
std::string terminal_keys(std::string_view bytes);

// The screen as terminal text: cursor home, then each row with its colours.
std::string render_screen(const Machine& m);

class LiveDisplay : public InputSource {
public:
    // Redraws at most this often (host time), and looks for changes every
    // timer tick of machine time.
    static constexpr std::uint64_t kRedrawMs = 40;

    LiveDisplay(Machine& m, Terminal& terminal, basic::KeyQueue& queue, basic::KeySink sink);
    ~LiveDisplay() override;

    // Draws now if the screen changed.
    void refresh(bool force = false);

    void waiting(Machine& m) override;
    void polled(Machine& m) override;

private:
    void tick(Machine& m);
    void type(Machine& m, int timeout_ms);

    Machine& m_;
    Terminal& terminal_;
    basic::KeyQueue& queue_;
    basic::KeySink sink_;
    std::string shown_;
    std::uint64_t drawn_at_ = 0;
};

}  // namespace keel
