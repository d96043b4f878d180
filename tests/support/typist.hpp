#pragma once
// Keys for a machine under test, through the real keyboard: a typist who
// presses the next key each time the machine waits for one, and a test that
// waits for more keys than it gave ends with NoMoreKeys instead of hanging.

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

#include "platform/devices/keyboard.hpp"
#include "platform/machine.hpp"

namespace keel::testing {

using Keystroke = std::vector<std::uint8_t>;  // scan code set 1 bytes
inline Keystroke typed(char c) {
    return devices::keystroke_bytes(c);
}

class NoMoreKeys : public std::runtime_error {
  public:
    NoMoreKeys() : std::runtime_error("the machine waits for a key; none is left") {}
};

class Typist final : public InputSource {
  public:
    std::deque<Keystroke> keys;
    bool waiting(Machine& m, InputWait) override {
        if (keys.empty()) throw NoMoreKeys();
        for (std::uint8_t b : keys.front()) devices::keyboard_send(m, b);
        keys.pop_front();
        return true;
    }
    void polled(Machine&) override {}
};

}  // namespace keel::testing
