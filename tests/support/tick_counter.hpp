#pragma once
// A hook on the timer's user interrupt (int 1Ch), as a program puts one
// there: it counts the ticks and passes each on to the handler it found.
// The test owns it; it must be unhooked or outlive the machine's ticks.

#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::testing {

class TickCounter final : public NativeCode {
  public:
    static constexpr std::uint8_t kUserTick = 0x1C;
    int ticks = 0;

    void hook(Machine& m) {
        previous_ = m.vector(kUserTick);
        m.set_vector(kUserTick,
                     m.install_native(layout::kDriverSegment, *this, "test: int 1Ch tick counter"));
    }
    void unhook(Machine& m) { m.set_vector(kUserTick, previous_); }
    void run(Machine& m, Registers& r) override {
        ++ticks;
        m.execute(previous_, r);
    }

  private:
    FarAddress previous_{};
};

}  // namespace keel::testing
