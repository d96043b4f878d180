/*
 * Checks how the port bus routes accesses, using a two-register fake device. A read or write goes
 * to the device attached over that port; with none there, reads give FFh and writes are lost. An
 * observer set on the bus is told of reads and writes but not of peeks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ports.hpp"

namespace keel {
namespace {

class Latch final : public PortDevice {
public:
    static constexpr PortRange kPorts[] = {{0x3D4, 2}};
    std::uint8_t in(std::uint16_t port) override {
        // Counted here and not in peek(), so a test can tell whether a peek reached the device as
        // a real read.
        ++reads;
        // The offset from the base picks the register: 3D5h - 3D4h = 1, so regs[1].
        return regs[(port - 0x3D4) & 1];
    }
    void out(std::uint16_t port, std::uint8_t v) override { regs[(port - 0x3D4) & 1] = v; }
    std::uint8_t peek(std::uint16_t port) const override { return regs[(port - 0x3D4) & 1]; }
    std::uint8_t regs[2] = {};
    int reads = 0;
};

TEST(Ports, UnclaimedPortsAreAnEmptyBus) {
    PortBus bus;
    EXPECT_EQ(bus.in(0x0300), 0xFF);
    bus.out(0x0300, 0x12);
    EXPECT_EQ(bus.in(0x0300), 0xFF);
    EXPECT_FALSE(bus.claimed(0x0300));
}

TEST(Ports, DevicesAnswerTheirOwnPortsOnly) {
    PortBus bus;
    Latch latch;
    bus.attach(&latch, Latch::kPorts);
    bus.out(0x3D5, 0x42);
    EXPECT_EQ(bus.in(0x3D5), 0x42);
    EXPECT_EQ(bus.peek(0x3D5), 0x42);
    EXPECT_EQ(latch.reads, 1);
    EXPECT_EQ(bus.in(0x3D6), 0xFF);
    Latch other;
    // The range is still held by latch, so a second claim on it must throw.
    EXPECT_THROW(bus.attach(&other, Latch::kPorts), std::runtime_error);
    bus.detach(&latch);
    EXPECT_EQ(bus.in(0x3D5), 0xFF);
}

// The observer sees reads and writes with their values, claimed port or
// not, and never a peek; removed, it sees nothing more.
TEST(Ports, AnObserverSeesEveryInAndOutButNoPeek) {
    struct Log final : PortObserver {
        std::vector<PortAccess> seen;
        void port_access(const PortAccess& a) override { seen.push_back(a); }
    } log;
    PortBus bus;
    Latch latch;
    bus.attach(&latch, Latch::kPorts);
    bus.set_observer(&log);
    bus.out(0x3D5, 0x42);
    EXPECT_EQ(bus.in(0x3D5), 0x42);
    EXPECT_EQ(bus.peek(0x3D5), 0x42);
    EXPECT_EQ(bus.in(0x0300), 0xFF);
    // ASSERT, because the loop below indexes seen[0] to seen[2] and must not run on a shorter log.
    ASSERT_EQ(log.seen.size(), 3u);
    const PortAccess expected[] = {{0x3D5, 0x42, true}, {0x3D5, 0x42, false}, {0x0300, 0xFF, false}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(log.seen[k].port, expected[k].port) << k;
        EXPECT_EQ(log.seen[k].value, expected[k].value) << k;
        EXPECT_EQ(log.seen[k].out, expected[k].out) << k;
    }
    EXPECT_EQ(latch.reads, 1);
    bus.set_observer(nullptr);
    bus.in(0x3D5);
    EXPECT_EQ(log.seen.size(), 3u);
}

}  // namespace
}  // namespace keel
