// SER: the port table, the line settings written to the UART, DTR and the
// carrier, seen as the program sees them (ports and the data area).

#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/data_area.hpp"
#include "platform/devices/serial.hpp"
#include "platform/layout.hpp"
#include "platform/ports.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

// Every port access a program makes, in order.
class PortTrace final : public PortObserver {
  public:
    // Reads are kept along with writes, so an empty vector means that no port was touched at all;
    // writes() narrows the list to the OUTs without changing their order.
    std::vector<PortAccess> seen;
    void port_access(const PortAccess& a) override { seen.push_back(a); }
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes() const {
        std::vector<std::pair<std::uint16_t, std::uint8_t>> w;
        for (const PortAccess& a : seen)
            if (a.out) w.emplace_back(a.port, a.value);
        return w;
    }
};

class SerialRoutines : public testing::MachineTest {
  protected:
    void powered_on() override { m->ports().set_observer(&trace); }
    void TearDown() override {
        // The ports were given the address of trace, a member of this fixture, so it is taken back
        // while the machine is still there and before the base class tears down.
        m->ports().set_observer(nullptr);
        MachineTest::TearDown();
    }
    // The cast keeps the low 16 bits, as a BASIC integer has them: -1 arrives as FFFFh.
    Argument i(int value) { return A::integer(integer(static_cast<std::int16_t>(value))); }
    void setcomm(int port, int baud, int parity, int data, int stop) {
        host->call("SETCOMM", {i(port), i(baud), i(parity), i(data), i(stop)});
    }
    // Reads the divisor back through the latch: bit 7 of the line control register at base+3 puts
    // the divisor's low byte at base and its high byte at base+1. Clearing the bit afterwards
    // gives the data registers back. This makes port accesses of its own, so check the trace
    // before calling it.
    std::uint16_t divisor(std::uint16_t base) {
        m->out8(static_cast<std::uint16_t>(base + 3), static_cast<std::uint8_t>(m->in8(base + 3) | 0x80));
        const std::uint16_t d = static_cast<std::uint16_t>(m->in8(base) | m->in8(base + 1) << 8);
        m->out8(static_cast<std::uint16_t>(base + 3), static_cast<std::uint8_t>(m->in8(base + 3) & 0x7F));
        return d;
    }
    int getcommaddr(int port) {
        // Starting from -1 shows that a result of 0 was stored by the routine, and the unsigned
        // cast keeps addresses from 8000h up positive.
        IntegerRef a = integer(-1);
        host->call("GETCOMMADDR", {i(port), A::integer(a)});
        return static_cast<std::uint16_t>(get(a));
    }
    PortTrace trace;
};

TEST_F(SerialRoutines, SetcommOpensTheLatchWritesTheDivisorAndTheLineByte) {
    setcomm(1, 5, 0, 8, 1);
    // 80h opens the latch, 000Ch goes in high byte first (12 = 115200 / 9600), and 03h sets 8 data
    // bits, no parity, one stop bit and closes the latch again because its bit 7 is clear.
    const std::vector<std::pair<std::uint16_t, std::uint8_t>> expected = {
        {0x3FB, 0x80}, {0x3F9, 0x00}, {0x3F8, 0x0C}, {0x3FB, 0x03}};
    EXPECT_EQ(trace.writes(), expected);
    EXPECT_TRUE(m->interrupts_enabled());
}

// The byte is data bits less 5 in bits 0-1, the second stop bit in bit 2 and parity from bit 3 up.
// Even parity, 7 data and 2 stop bits give 18h + 02h + 04h = 1Eh.
TEST_F(SerialRoutines, SetcommLineControlBytes) {
    struct Case {
        int parity, data, stop;
        std::uint8_t lcr;
    } cases[] = {
        {2, 7, 2, 0x1E},
        {1, 7, 2, 0x0E},
        {0, 5, 1, 0x00},
        {0, 9, 1, 0x00},  // nine data bits wrap to the code of five
        {3, 8, 1, 0x2B},
        {4, 8, 1, 0x3B},              // mark and space
        {0, 8 + 256, 2 + 512, 0x07},  // only the low bytes count
    };
    for (const Case& c : cases) {
        trace.seen.clear();
        setcomm(2, 3, c.parity, c.data, c.stop);
        // ASSERT rather than EXPECT, since back() on an empty vector is undefined.
        ASSERT_EQ(trace.writes().size(), 4u);
        EXPECT_EQ(trace.writes().back(), std::make_pair(std::uint16_t{0x2FB}, c.lcr))
            << c.parity << c.data << c.stop;
    }
}

TEST_F(SerialRoutines, SetcommDivisorsForEveryBaudCode) {
    // Each entry is 115200 divided by the rate, from 300 baud (384) to 115200 (1). 384 is 180h,
    // which also puts the high half of the latch to use.
    const std::uint16_t divisors[] = {384, 192, 96, 48, 24, 12, 6, 3, 2, 1};
    for (int code = 0; code < 10; ++code) {
        setcomm(1, code, 0, 8, 1);
        EXPECT_EQ(divisor(0x3F8), divisors[code]) << code;
    }
}

TEST_F(SerialRoutines, SetcommPastItsTablesOrOnAMissingPortTouchesNoPort) {
    setcomm(1, 5, 0, 8, 1);
    // Drops the accesses of the valid call above, whose divisor of 12 must still be in place at
    // the end.
    trace.seen.clear();
    setcomm(1, 10, 0, 8, 1);  // baud past BAUD_DIVISORS
    setcomm(1, -1, 0, 8, 1);
    setcomm(1, 5, 5, 8, 1);  // parity past PARITY_BITS
    setcomm(1, 5, -3, 8, 1);
    setcomm(3, 5, 0, 8, 1);  // COM3: no entry in the table
    EXPECT_TRUE(trace.seen.empty());
    EXPECT_EQ(divisor(0x3F8), 12);
}

TEST_F(SerialRoutines, DtrChangesBitZeroAlone) {
    m->out8(0x3FC, 0x0B);
    host->call("DTR", {i(1), i(0)});
    EXPECT_EQ(m->in8(0x3FC), 0x0A);
    host->call("DTR", {i(1), i(1)});
    EXPECT_EQ(m->in8(0x3FC), 0x0B);
    // DTR is on before this call, so a test of the low byte alone, 00h, would turn it off and read
    // back as 0Ah.
    host->call("DTR", {i(5), i(256)});  // port 5 is COM1; the whole word is tested
    EXPECT_EQ(m->in8(0x3FC), 0x0B);
    trace.seen.clear();
    host->call("DTR", {i(4), i(1)});  // COM4 is not in the table
    EXPECT_TRUE(trace.seen.empty());
}

TEST_F(SerialRoutines, CarrierFollowsTheDetectLine) {
    auto carrier = [&](int port) {
        // 5555h is neither of the two answers, so a variable left unwritten fails the comparison.
        IntegerRef v = integer(0x5555);
        host->call("CARRIER", {i(port), A::integer(v)});
        return get(v);
    };
    EXPECT_EQ(carrier(1), 0);
    // Lines are counted from 0 here, while the routine's ports count from 1.
    m->serial_ports().set_carrier(0, true);
    EXPECT_EQ(carrier(1), -1);
    EXPECT_EQ(carrier(2), 0);
    MachineConfig c = testing::test_config();
    c.serial.carrier[1] = true;
    reboot(c);
    EXPECT_EQ(carrier(2), -1);
    EXPECT_EQ(carrier(1), 0);
    trace.seen.clear();
    EXPECT_EQ(carrier(3), 0);  // no port: no carrier, and no port read
    EXPECT_TRUE(trace.seen.empty());
}

TEST_F(SerialRoutines, PortTableWrapsModuloFour) {
    EXPECT_EQ(getcommaddr(1), 0x3F8);
    EXPECT_EQ(getcommaddr(5), 0x3F8);
    EXPECT_EQ(getcommaddr(2), 0x2F8);
    EXPECT_EQ(getcommaddr(3), 0);
    host->call("SETCOMMADDR", {i(3), i(0x3E8)});
    EXPECT_EQ(getcommaddr(3), 0x3E8);
    // Port 0 less one wraps to index 3, and with two bytes an entry that is offset 6 in the table.
    host->call("SETCOMMADDR", {i(0), i(0x2E8)});  // port 0 is COM4
    EXPECT_EQ(m->memory().read16(layout::kBiosDataSegment, KEEL_BDA(com_base) + 6), 0x2E8);
    EXPECT_EQ(getcommaddr(4), 0x2E8);
}

}  // namespace
}  // namespace keel
