// The runner's key queue as the machine's input source: keys reach the
// keyboard when the program waits, and a wait with nothing left to come ends
// the run, once the timer has had a second to run its handlers.

#include <gtest/gtest.h>

#include "host/basic/keys.hpp"
#include "platform/devices/keyboard.hpp"
#include "support/machine_fixture.hpp"
#include "support/tick_counter.hpp"

namespace keel {
namespace {

TEST(KeyQueue, AWaitWithNothingLeftEndsAfterASecondOfTicks) {
    Machine m(testing::test_config());
    basic::KeyQueue queue(basic::parse_keys("a"), devices::keyboard_send);
    m.set_input_source(&queue);
    testing::TickCounter hook;
    hook.hook(m);

    Registers r = m.cpu();
    r.ax = 0x0000;
    m.interrupt(0x16, r);
    EXPECT_EQ(r.ax, 0x1E61);
    const std::uint64_t start = m.clock().now();
    const int ticks = hook.ticks;
    r.ax = 0x0000;
    EXPECT_THROW(m.interrupt(0x16, r), basic::InputExhausted);
    const std::uint64_t waited = m.clock().now() - start;
    EXPECT_GE(waited, basic::KeyQueue::kWaitLimitCycles);
    EXPECT_LT(waited, basic::KeyQueue::kWaitLimitCycles + 2 * Clock::kTickCycles);
    EXPECT_GE(hook.ticks - ticks, 18);
    m.set_input_source(nullptr);
    hook.unhook(m);
}

}  // namespace
}  // namespace keel
