#pragma once
// The runner's key queue: keystrokes written as text ("abc{ENTER}{ALT+X}")
// become scan code set 1 bytes that reach the machine's keyboard one key at
// a time, each when the BIOS type-ahead buffer is empty.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"

namespace keel::basic {

// A run waits for input that will never come.
class InputExhausted : public std::runtime_error {
public:
    InputExhausted() : std::runtime_error("waiting for a key, but no input is left") {}
};

// One queued event: the bytes of one key (make and break codes, with the
// modifiers around them), or a pause of some timer ticks.
struct KeyEvent {
    std::vector<std::uint8_t> bytes;
    std::uint32_t wait_ticks = 0;
};

// Parses the --keys text; throws std::invalid_argument naming a bad key.
std::vector<KeyEvent> parse_keys(std::string_view text);

// Where scan bytes go: the keyboard's link to the controller.
using KeySink = std::function<void(Machine&, std::uint8_t)>;

class KeyQueue : public InputSource {
public:
    // Polling with nothing left for longer than this ends the run.
    static constexpr std::uint64_t kPollLimitCycles = 60 * 1193182ull;
    // A wait with nothing left ends the run once it has lasted this long:
    // long enough for the timer's handlers (an on-screen clock) to draw
    // what they draw, nothing under virtual time.
    static constexpr std::uint64_t kWaitLimitCycles = 1193182ull;
    // A key sent is taken as arrived after this long even if the buffer did
    // not change (a key the BIOS keeps no code for).
    static constexpr std::uint64_t kArrivalCycles = 65536;

    KeyQueue(std::vector<KeyEvent> events, KeySink sink);

    // Sends the next key when the buffer is empty and no pause holds it.
    void pump(Machine& m);
    bool exhausted() const { return events_.empty(); }

    // Throws InputExhausted when the queue is used up, nothing is in
    // flight and the wait has lasted kWaitLimitCycles; delivers nothing
    // itself that the program could take at once (a key sent arrives
    // through the keyboard's interrupt), so it answers false and the
    // machine idles to its next event.
    bool waiting(Machine& m, InputWait what) override;
    void polled(Machine& m) override;
    // Something besides the keys is still to come (a mouse event of a
    // script): polling with nothing left counts from now on.
    void more_to_come() { polling_ = false; }

private:
    bool buffer_empty(Machine& m) const;
    bool in_flight(Machine& m) const;

    std::deque<KeyEvent> events_;
    KeySink sink_;
    std::uint64_t hold_until_ = 0;
    bool sent_ = false;
    std::uint16_t tail_at_send_ = 0;
    std::uint64_t sent_at_ = 0;
    bool polling_ = false;
    std::uint64_t poll_start_ = 0;
    // The wait with nothing left to come: since when, and its last call
    // (a wait calls at least once a tick; a longer gap is a new wait).
    std::optional<std::uint64_t> wait_start_;
    std::uint64_t last_wait_ = 0;
};

}  // namespace keel::basic
