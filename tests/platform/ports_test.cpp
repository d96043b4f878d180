#include <gtest/gtest.h>

#include "platform/ports.hpp"

namespace keel {
namespace {

class Latch final : public PortDevice {
public:
    static constexpr PortRange kPorts[] = {{0x3D4, 2}};
    std::uint8_t in(std::uint16_t port) override {
        ++reads;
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
    EXPECT_THROW(bus.attach(&other, Latch::kPorts), std::logic_error);
    bus.detach(&latch);
    EXPECT_EQ(bus.in(0x3D5), 0xFF);
}

}  // namespace
}  // namespace keel
