#pragma once
// The keyboard and mouse routines' tests: a machine with a host, routines
// called with INTEGER variables, keys typed through the real keyboard, and
// a spy that records what reaches an interrupt.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/devices/keyboard.hpp"
#include "platform/drivers/drivers.hpp"
#include "support/machine_fixture.hpp"

namespace keel::testing {

// A spy in front of one interrupt: records AX (and BX) of every call on
// the way in, then passes the call on to the handler that was there.
class InterruptSpy final : public NativeCode {
  public:
    explicit InterruptSpy(std::uint8_t vector) : vector_(vector) {}
    std::vector<Registers> calls;

    void install(Machine& m) {
        previous_ = m.vector(vector_);
        m.set_vector(vector_, m.install_native(layout::kDriverSegment, *this, "test: interrupt spy"));
    }
    void remove(Machine& m) { m.set_vector(vector_, previous_); }
    FarAddress previous() const { return previous_; }
    std::vector<std::uint16_t> ax() const {
        std::vector<std::uint16_t> v;
        for (const Registers& r : calls) v.push_back(r.ax);
        return v;
    }
    void run(Machine& m, Registers& r) override {
        calls.push_back(r);
        m.execute(previous_, r);
    }

  private:
    std::uint8_t vector_;
    FarAddress previous_{};
};

class InoutTest : public MachineTest {
  public:
    void call(std::string_view routine, StringRef s) { host->call(routine, {Argument::string(s)}); }

    // Scan code bytes from the keyboard.
    void send(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) devices::keyboard_send(*m, b);
    }
    // A key pressed and released; a grey key sends E0h first.
    void tap(std::uint8_t make, bool grey = false) {
        if (grey) send({0xE0});
        send({make});
        if (grey) send({0xE0});
        send({static_cast<std::uint8_t>(make | 0x80)});
    }
    void type(std::string_view text) {
        for (char c : text)
            for (std::uint8_t b : devices::keystroke_bytes(c)) devices::keyboard_send(*m, b);
    }

    std::uint8_t bda8(std::uint16_t offset) { return m->memory().read8(layout::kBiosDataSegment, offset); }
    std::uint16_t bda16(std::uint16_t offset) { return m->memory().read16(layout::kBiosDataSegment, offset); }
    void set_bda8(std::uint16_t offset, std::uint8_t v) {
        m->memory().write8(layout::kBiosDataSegment, offset, v);
    }
    // The key words waiting in the type-ahead buffer, head to tail.
    std::vector<std::uint16_t> buffered() {
        std::vector<std::uint16_t> keys;
        for (std::uint16_t p = bda16(0x1A); p != bda16(0x1C); p = p + 2 >= 0x3E ? 0x1E : p + 2)
            keys.push_back(bda16(p));
        return keys;
    }

    // Mouse events at a moment some ticks from now, as the hardware would
    // bring them while the program waits.
    void click_later(int ticks, drivers::MouseButton b) {
        const std::uint64_t at = m->clock().now() + static_cast<std::uint64_t>(ticks) * Clock::kTickCycles;
        m->schedule(at, [b](Machine& mm) { drivers::mouse_button(mm, b, true); });
        m->schedule(at + 1000, [b](Machine& mm) { drivers::mouse_button(mm, b, false); });
    }
    void key_later(int ticks, char c) {
        const std::uint64_t at = m->clock().now() + static_cast<std::uint64_t>(ticks) * Clock::kTickCycles;
        m->schedule(at, [c](Machine& mm) {
            for (std::uint8_t b : devices::keystroke_bytes(c)) devices::keyboard_send(mm, b);
        });
    }
};

}  // namespace keel::testing
