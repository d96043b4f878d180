// The UARTs with a data path: a host line's termios and modem lines, bytes
// both ways through the ports and int 14h, the FIFOs, line status and the
// port's interrupt. Host lines are pseudo-terminal pairs the tests make, or
// a double where the test needs modem lines a pseudo-terminal lacks.

#include "platform/serial_line.hpp"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "platform/devices/serial.hpp"
#include "platform/layout.hpp"
#include "support/machine_fixture.hpp"
#include "support/pty.hpp"

namespace keel {
namespace {

using A = Argument;
using testing::PseudoTerminal;

constexpr std::uint16_t kCom1 = 0x3F8;
constexpr std::uint16_t kData = kCom1, kIer = kCom1 + 1, kIir = kCom1 + 2, kLcr = kCom1 + 3, kMcr = kCom1 + 4,
                        kLsr = kCom1 + 5, kMsr = kCom1 + 6;
// One character at 9600 8N1, in machine cycles, with room to spare.
constexpr std::uint64_t kCharacter = 1300;

// A host line the test drives: what the UART sent, bytes for it to
// receive, and the modem lines it reports (none, like a pseudo-terminal,
// until the test gives some).
struct LineLog {
    std::string sent;
    std::deque<std::uint8_t> incoming;
    std::vector<std::pair<bool, bool>> outputs;  // DTR, RTS, each time they change
    std::vector<LineSettings> settings;
    std::optional<ModemInputs> inputs;
};
class LineDouble final : public SerialLine {
  public:
    explicit LineDouble(LineLog& log) : log_(log) {}
    std::string name() const override { return "double"; }
    void configure(const LineSettings& s) override { log_.settings.push_back(s); }
    void set_outputs(bool dtr, bool rts) override { log_.outputs.emplace_back(dtr, rts); }
    std::optional<ModemInputs> inputs() override { return log_.inputs; }
    void send(std::span<const std::uint8_t> bytes) override { log_.sent.append(bytes.begin(), bytes.end()); }
    std::size_t receive(std::span<std::uint8_t> buffer) override {
        std::size_t n = 0;
        while (n < buffer.size() && !log_.incoming.empty()) {
            buffer[n++] = log_.incoming.front();
            log_.incoming.pop_front();
        }
        return n;
    }

  private:
    LineLog& log_;
};

class SerialLines : public testing::MachineTest {
  protected:
    Argument i(int value) { return A::integer(integer(static_cast<std::int16_t>(value))); }
    // COM1 on the far side of the test's pseudo-terminal.
    void on_pty(bool fifo = true) {
        MachineConfig c = testing::test_config();
        c.serial.device[0] = ::ttyname(pty.terminal());
        c.serial.uart_16550 = fifo;
        reboot(c);
    }
    // COM1 on the double.
    void on_double(bool fifo = true) {
        MachineConfig c = testing::test_config();
        c.serial.uart_16550 = fifo;
        reboot(c);
        m->serial_ports().connect(0, std::make_unique<LineDouble>(log));
    }
    // Lets machine time pass: the line's work happens on its own.
    void pass(std::uint64_t cycles) {
        const std::uint64_t until = m->clock().now() + cycles;
        while (m->clock().now() < until) m->idle();
    }
    // Reads what arrives, polling the line status as a program does.
    std::string receive(std::size_t count, std::uint64_t patience = 50 * kCharacter) {
        std::string got;
        const std::uint64_t until = m->clock().now() + patience;
        while (got.size() < count && m->clock().now() < until)
            if (m->in8(kLsr) & 0x01) got += static_cast<char>(m->in8(kData));
        return got;
    }
    void send(std::string_view text) {
        for (char ch : text) {
            while (!(m->in8(kLsr) & 0x20)) {
            }
            m->out8(kData, static_cast<std::uint8_t>(ch));
        }
        while (!(m->in8(kLsr) & 0x40)) {
        }
    }

    PseudoTerminal pty;
    LineLog log;
};

TEST_F(SerialLines, SetcommIsSeenOnTheFarSideAsTermios) {
    on_pty();
    host->call("SETCOMM", {i(1), i(3), i(0), i(8), i(2)});  // 2400 8N2 first, then 9600 8N1
    host->call("SETCOMM", {i(1), i(5), i(0), i(8), i(1)});
    termios t = pty.modes();
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), CS8);
    // Raw: no echo, no line editing, no translation.
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
    // A pseudo-terminal keeps speed and stop bits (its character size and
    // parity are always 8 and none).
    host->call("SETCOMM", {i(1), i(9), i(0), i(8), i(2)});
    t = pty.modes();
    EXPECT_EQ(cfgetospeed(&t), B115200);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
}

TEST_F(SerialLines, TheLineFollowsTheDivisorLatchAndTheLineControlRegister) {
    on_double();
    using Parity = LineSettings::Parity;
    struct Case {
        int baud, parity, data, stop;
        LineSettings line;
        speed_t speed;
        tcflag_t cflag;  // CSIZE, PARENB, PARODD, CMSPAR, CSTOPB
    } cases[] = {
        {5, 0, 8, 1, {9600, 8, Parity::kNone, 1, false}, B9600, CS8},
        {3, 2, 7, 2, {2400, 7, Parity::kEven, 2, false}, B2400, CS7 | PARENB | CSTOPB},
        {9, 1, 7, 1, {115200, 7, Parity::kOdd, 1, false}, B115200, CS7 | PARENB | PARODD},
        {0, 3, 8, 1, {300, 8, Parity::kMark, 1, false}, B300, CS8 | PARENB | CMSPAR | PARODD},
        {7, 4, 5, 1, {38400, 5, Parity::kSpace, 1, false}, B38400, CS5 | PARENB | CMSPAR},
    };
    for (const Case& c : cases) {
        log.settings.clear();
        host->call("SETCOMM", {i(1), i(c.baud), i(c.parity), i(c.data), i(c.stop)});
        // The line changes once, when the latch closes: never to the
        // five-bit format that LCR holds while it is open.
        ASSERT_EQ(log.settings.size(), c.baud == 5 && c.parity == 0 && c.data == 8 ? 0u : 1u) << c.baud;
        if (!log.settings.empty()) {
            EXPECT_EQ(log.settings.back(), c.line) << c.baud;
        }
        termios t{};
        to_termios(c.line, t);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.cflag);
    }
    // Divisors of no standard speed run at the nearest one; 0 at the
    // slowest, and a break is part of the settings.
    struct Nearest {
        std::uint16_t divisor;
        speed_t speed;
    } nearest[] = {{7, B19200}, {1047, B110}, {0, B50}, {4, B38400}};
    for (const Nearest& n : nearest) {
        m->out8(kLcr, 0x83);
        m->out8(kData, static_cast<std::uint8_t>(n.divisor));
        m->out8(kIer, static_cast<std::uint8_t>(n.divisor >> 8));
        m->out8(kLcr, 0x43);
        ASSERT_FALSE(log.settings.empty());
        EXPECT_TRUE(log.settings.back().sending_break);
        termios t{};
        to_termios(log.settings.back(), t);
        EXPECT_EQ(cfgetospeed(&t), n.speed) << n.divisor;
    }
}

TEST_F(SerialLines, BytesBothWaysThroughTheUartPorts) {
    on_pty();
    send("ATZ\r");
    EXPECT_EQ(pty.drawn(4), "ATZ\r");
    pty.type("OK\r\n");
    EXPECT_EQ(receive(4), "OK\r\n");
    // Every byte value passes untouched.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    send(all);
    const std::string seen = pty.drawn(all.size());
    EXPECT_EQ(seen, all);
}

TEST_F(SerialLines, Int14hInitialisesSendsReceivesAndTimesOut) {
    on_pty();
    // 00h: 1200 bits a second (100b), even parity (11b), two stop bits, 7 bits.
    Registers r = call_int(0x14, {.ax = 0x009E, .dx = 0});
    termios t = pty.modes();
    EXPECT_EQ(cfgetospeed(&t), B1200);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(m->in8(kLcr), 0x1E);
    EXPECT_EQ(r.ah() & 0x60, 0x60);           // transmitter empty
    call_int(0x14, {.ax = 0x00E3, .dx = 0});  // 9600 8N1
    t = pty.modes();
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, CS8);

    r = call_int(0x14, {.ax = 0x0100 | 'X', .dx = 0});
    EXPECT_EQ(r.ah() & 0x80, 0);
    pass(2 * kCharacter);
    EXPECT_EQ(pty.drawn(1), "X");

    pty.type("Y");
    r = call_int(0x14, {.ax = 0x0200, .dx = 0});
    EXPECT_EQ(r.al(), 'Y');
    EXPECT_EQ(r.ah(), 0x00);

    const std::uint64_t before = m->clock().now();
    r = call_int(0x14, {.ax = 0x0200, .dx = 0});  // nothing comes
    EXPECT_EQ(r.ah() & 0x80, 0x80);
    EXPECT_GE(m->clock().now() - before, 17 * Clock::kTickCycles);  // about a second, in machine time

    // 03h: the line idle; a pseudo-terminal has no modem lines, so the far
    // end reads as ready (CTS, DSR) with the configured carrier (none).
    r = call_int(0x14, {.ax = 0x0300, .dx = 0});
    EXPECT_EQ(r.ah(), 0x60);
    EXPECT_EQ(r.al() & 0xF0, 0x30);
    // A port the table does not list: nothing changes.
    r = call_int(0x14, {.ax = 0x0300, .bx = 0, .cx = 0, .dx = 2});
    EXPECT_EQ(r.ax, 0x0300);
}

TEST_F(SerialLines, APseudoTerminalOfKeelsOwnForAnotherProgram) {
    auto line = open_serial_line("pty");
    const std::string far = line->name();
    ASSERT_EQ(far.rfind("/dev/pts/", 0), 0u) << far;
    MachineConfig c = testing::test_config();
    reboot(c);
    m->serial_ports().connect(0, std::move(line));
    EXPECT_EQ(m->serial_ports().line_name(0), far);
    const int other = ::open(far.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    // The bytes cross the pseudo-terminal on the host's time, each as it
    // leaves the transmitter: keep reading for up to two seconds of it.
    send("ping");
    std::string sent;
    for (pollfd p{other, POLLIN, 0}; sent.size() < 4 && ::poll(&p, 1, 2000) == 1;) {
        char buf[16];
        const ssize_t n = ::read(other, buf, sizeof buf);
        if (n > 0) sent.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(sent, "ping");
    ASSERT_EQ(::write(other, "pong", 4), 4);
    std::string got;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < 4 && std::chrono::steady_clock::now() < give_up) got += receive(4 - got.size());
    EXPECT_EQ(got, "pong");
    ::close(other);
}

TEST_F(SerialLines, TheFifoFillsToItsTriggerAndTimesOutBelowIt) {
    on_double();
    m->out8(kIir, 0x41);  // FIFOs on, trigger at 4
    for (char ch : std::string("ABCDEF")) log.incoming.push_back(static_cast<std::uint8_t>(ch));
    m->out8(kIer, 0x01);
    EXPECT_EQ(m->in8(kIir), 0xC1);  // FIFOs on, nothing pending yet
    pass(4 * kCharacter);
    EXPECT_EQ(m->in8(kIir), 0xC4);  // four bytes: received data
    pass(2 * kCharacter);
    EXPECT_EQ(receive(4), "ABCD");
    EXPECT_EQ(m->in8(kIir) & 0x0F, 0x01);  // two left, below the trigger
    pass(5 * kCharacter);
    EXPECT_EQ(m->in8(kIir), 0xCC);  // ... until four character times pass
    EXPECT_EQ(receive(2), "EF");
    EXPECT_EQ(m->in8(kIir), 0xC1);
}

TEST_F(SerialLines, WithoutFifosBytesWaitForRoomAndNoneIsLost) {
    on_double(false);
    m->out8(kIir, 0x41);  // an 8250 has no FCR
    EXPECT_EQ(m->in8(kIir), 0x01);
    for (char ch : std::string("slow")) log.incoming.push_back(static_cast<std::uint8_t>(ch));
    pass(20 * kCharacter);                 // the program reads nothing for a while
    EXPECT_EQ(m->in8(kLsr) & 0x03, 0x01);  // a byte waits; no overrun
    EXPECT_EQ(receive(4), "slow");
}

TEST_F(SerialLines, LoopbackOverrunsWithoutFifosAndKeepsTheFifoWithThem) {
    for (bool fifo : {false, true}) {
        on_double(fifo);
        if (fifo) m->out8(kIir, 0x01);
        m->out8(kMcr, 0x10);
        const std::string bytes = fifo ? std::string(17, 'x') + "y" : "ab";
        for (char ch : bytes) {
            while (!(m->in8(kLsr) & 0x20)) {
            }
            m->out8(kData, static_cast<std::uint8_t>(ch));
        }
        pass(3 * kCharacter);
        EXPECT_EQ(m->in8(kLsr) & 0x03, 0x03) << fifo;  // data ready, overrun
        EXPECT_EQ(m->in8(kLsr) & 0x02, 0) << fifo;     // reading LSR clears it
        // Without FIFOs the second byte destroyed the first; with them the
        // FIFO kept its sixteen and the rest were lost.
        EXPECT_EQ(receive(32, 4 * kCharacter), fifo ? std::string(16, 'x') : "b");
        EXPECT_TRUE(log.sent.empty());  // nothing left for the line
    }
}

TEST_F(SerialLines, TheTransmitterTakesACharacterTimePerByte) {
    on_double(false);
    m->out8(kData, 'A');
    EXPECT_EQ(m->in8(kLsr) & 0x60, 0x20);  // holding empty, shift register busy
    m->out8(kData, 'B');
    EXPECT_EQ(m->in8(kLsr) & 0x60, 0x00);
    EXPECT_EQ(log.sent, "");
    pass(kCharacter);
    EXPECT_EQ(log.sent, "A");
    pass(kCharacter);
    EXPECT_EQ(log.sent, "AB");
    EXPECT_EQ(m->in8(kLsr) & 0x60, 0x60);
}

TEST_F(SerialLines, DtrAndRtsReachTheLineExceptInLoopback) {
    on_double();
    log.outputs.clear();
    host->call("DTR", {i(1), i(1)});
    m->out8(kMcr, 0x03);
    m->out8(kMcr, 0x13);  // loopback: the connector's outputs go inactive
    host->call("DTR", {i(1), i(0)});
    m->out8(kMcr, 0x00);
    const std::vector<std::pair<bool, bool>> expected = {{true, false}, {true, true}, {false, false}};
    EXPECT_EQ(log.outputs, expected);
}

TEST_F(SerialLines, ModemStatusFromTheLineWhereItReportsIt) {
    on_double();
    auto carrier = [&] {
        IntegerRef v = integer(0x5555);
        host->call("CARRIER", {i(1), A::integer(v)});
        return get(v);
    };
    EXPECT_EQ(carrier(), 0);
    m->serial_ports().set_carrier(0, true);  // a line without modem lines: the configured carrier
    EXPECT_EQ(carrier(), -1);
    log.inputs = ModemInputs{true, false, false, false};  // now it reports: CTS only
    pass(2 * Clock::kHz / 1000);
    EXPECT_EQ(carrier(), 0);
    EXPECT_EQ(m->in8(kMsr) & 0xF0, 0x10);
    log.inputs = ModemInputs{true, true, false, true};
    pass(2 * Clock::kHz / 1000);
    EXPECT_EQ(m->in8(kMsr), 0xB0 | 0x02 | 0x08);  // DSR and DCD rose
    EXPECT_EQ(carrier(), -1);
}

// The port's interrupt: IRQ 4 through vector 0Ch once IER enables a source
// and OUT2 gates it onto the bus, taken only with interrupts enabled.
class Isr final : public NativeCode {
  public:
    std::vector<std::uint8_t> iir;
    std::string received;
    void run(Machine& m, Registers&) override {
        for (;;) {
            const std::uint8_t id = m.in8(kIir);
            iir.push_back(id);
            if (id & 0x01) return;
            if ((id & 0x0F) == 0x04 || (id & 0x0F) == 0x0C)
                while (m.in8(kLsr) & 0x01) received += static_cast<char>(m.in8(kData));
        }
    }
};

TEST_F(SerialLines, ReceivedBytesRaiseIrq4ThroughVector0Ch) {
    on_double();
    Isr isr;
    m->set_vector(0x0C, m->install_native(layout::kDriverSegment, isr, "test: COM1 interrupt"));
    m->out8(kIir, 0x81);  // FIFOs, trigger at 8
    m->out8(kIer, 0x01);
    for (char ch : std::string("0123456789")) log.incoming.push_back(static_cast<std::uint8_t>(ch));
    pass(20 * kCharacter);
    EXPECT_TRUE(isr.iir.empty());  // OUT2 closed: no interrupt reaches the CPU
    m->out8(kMcr, 0x08);
    m->cli();
    pass(kCharacter);
    EXPECT_TRUE(isr.iir.empty());  // interrupts disabled: the request waits
    m->sti();
    pass(kCharacter);
    EXPECT_EQ(isr.received, "0123456789");
    ASSERT_FALSE(isr.iir.empty());
    EXPECT_EQ(isr.iir.front(), 0xC4);
}

TEST_F(SerialLines, TheTransmitterInterruptComesWhenTheHoldingRegisterEmpties) {
    on_double(false);
    Isr isr;
    m->set_vector(0x0C, m->install_native(layout::kDriverSegment, isr, "test: COM1 interrupt"));
    m->out8(kMcr, 0x08);
    m->out8(kIer, 0x02);  // enabling it with the register empty raises it at once
    m->in8(kLsr);         // a safe point: the request is taken
    ASSERT_EQ(isr.iir.size(), 2u);
    EXPECT_EQ(isr.iir[0], 0x02);  // reading IIR clears it
    EXPECT_EQ(isr.iir[1], 0x01);
    m->out8(kData, 'A');  // straight to the shift register: empty again
    m->out8(kData, 'B');  // waits in the holding register
    isr.iir.clear();
    pass(kCharacter);  // A is out, B moves on: the register empties
    ASSERT_FALSE(isr.iir.empty());
    EXPECT_EQ(isr.iir[0], 0x02);
}

}  // namespace
}  // namespace keel
