// CPRINTSCREEN1 and CPRINTSCREEN2 through DOS handle 4, the BIOS and the
// parallel port to the printer on LPT1: the exact byte stream, the number
// of DOS writes, and a printer fault at any point of the dump.

#include <random>

#include "platform/devices/parallel.hpp"
#include "platform/dos/dos.hpp"
#include "support/disk_fixture.hpp"

namespace keel::testing {
namespace {

constexpr std::size_t kWrites = 1 + 80 * (1 + 200 + 1) + 1;
constexpr std::size_t kBytes = 3 + 80 * (4 + 800 + 2) + 2;

// The size of DOS write n (from 0) of a complete dump.
std::size_t write_size(std::size_t n) {
    if (n == 0) return 3;
    if (n == kWrites - 1) return 2;
    const std::size_t in_band = (n - 1) % 202;
    return in_band == 0 ? 4 : in_band == 201 ? 2 : 4;
}

// Stands in front of DOS on int 21h and gives the printer a fault just
// before write number `after` (from 0) reaches it.
class FaultAfter final : public NativeCode {
public:
    std::size_t after = 0;
    dos::Fault fault = dos::Fault::kOutOfPaper;
    std::size_t writes = 0;
    void install(Machine& m) {
        dos_ = m.vector(0x21);
        m.set_vector(0x21, m.install_native(layout::kDriverSegment, *this, "test: printer fault"));
    }
    void run(Machine& m, Registers& r) override {
        if (r.ah() == 0x40 && r.bx == 4 && writes++ == after) dos::set_printer_fault(m, fault);
        m.execute(dos_, r);
    }

private:
    FarAddress dos_{};
};

class ScreenDumpTest : public DiskTest {
public:
    // The machine's own BIOS and printer, with the host's int 24h handler.
    void powered_on() override {
        host_critical.calls = 0;
        m->set_vector(0x24, m->install_native(layout::kHostCodeSegment, host_critical, "test: host int 24h"));
    }
    // A 640 x 200 page of pseudo-random bytes in both banks at B800h.
    void random_screen(unsigned seed) {
        std::mt19937 rng(seed);
        for (std::uint16_t bank : {0x0000, 0x2000})
            for (std::uint16_t i = 0; i < 8000; ++i)
                m->memory().write8(0xB800, static_cast<std::uint16_t>(bank + i), static_cast<std::uint8_t>(rng()));
    }
    std::string printed() {
        const std::vector<std::uint8_t>* p = m->parallel_ports().printer_output(0);
        return p ? std::string(p->begin(), p->end()) : "";
    }
    // The stream a complete dump of the page sends.
    std::string expected_stream() {
        std::string s = "\x1B\x33\x18";
        for (std::uint16_t c = 0; c < 80; ++c) {
            s += "\x1B\x4C\x20\x03";
            for (int y = 199; y >= 0; --y) {
                const auto b = static_cast<char>(m->memory().read8(
                    0xB800, static_cast<std::uint16_t>((y & 1) * 0x2000 + (y >> 1) * 80 + c)));
                s += std::string(4, b);
            }
            s += "\r\n";
        }
        return s + "\x1B\x32";
    }
};

TEST_F(ScreenDumpTest, TheLibraryDataHoldsTheCommandsAtLoad) {
    EXPECT_EQ(far_bytes(layout::kHostDataSegment, KEEL_LIBDATA(printer_sequences), 17),
              std::string("\x1B\x33\x18\x1B\x4C\x20\x03\0\0\0\0\r\n\x1B\x32\0\0", 17));
}

TEST_F(ScreenDumpTest, ACompleteDumpIsTheScreenSidewaysInOneWriteEachColumnGroup) {
    random_screen(1234);
    spy.install(*m);
    const FarAddress before = crit_vector();
    call("CPRINTSCREEN1", {});
    const std::string stream = printed();
    ASSERT_EQ(stream.size(), kBytes);
    EXPECT_EQ(stream, expected_stream());
    const auto writes = spy.calls(0x40);
    ASSERT_EQ(writes.size(), kWrites);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const auto& [in, out] = writes[i];
        ASSERT_EQ(in.bx, 4);
        ASSERT_EQ(in.cx, write_size(i)) << i;
        ASSERT_FALSE(out.carry());
    }
    EXPECT_EQ(crit_vector(), before);
    // The counters are left at the last column and row printed.
    EXPECT_EQ(far_bytes(layout::kHostDataSegment, KEEL_LIBDATA(printer_sequences) + 15, 2), "\x4F\x01");
    // The second name is the same routine.
    call("CPRINTSCREEN2", {});
    EXPECT_EQ(printed(), stream + stream);
}

TEST_F(ScreenDumpTest, APrinterFaultEndsTheDumpAfterTheFirstFailedWrite) {
    struct Case {
        std::size_t after;  // the write that meets the fault
        dos::Fault fault;
    } cases[] = {
        {0, dos::Fault::kOutOfPaper},      {1, dos::Fault::kNotReady},     {2, dos::Fault::kWriteFault},
        {203, dos::Fault::kGeneralFailure}, {5000, dos::Fault::kOutOfPaper}, {kWrites - 2, dos::Fault::kNotReady},
        {kWrites - 1, dos::Fault::kOutOfPaper},  // the spacing reset, whose failure is ignored
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.after);
        reboot(config());
        random_screen(99);
        FaultAfter hook;
        hook.after = k.after;
        hook.fault = k.fault;
        hook.install(*m);
        const FarAddress before = crit_vector();
        call("CPRINTSCREEN1", {});
        EXPECT_EQ(hook.writes, k.after + 1);  // the failed write is the last
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < k.after; ++i) bytes += write_size(i);
        EXPECT_EQ(printed(), expected_stream().substr(0, bytes));
        EXPECT_EQ(crit_vector(), before);
        EXPECT_EQ(host_critical.calls, 0);
    }
}

TEST_F(ScreenDumpTest, APrinterConfiguredFaultySendsNothing) {
    MachineConfig cfg = config();
    cfg.dos.printer_fault = "out_of_paper";
    reboot(cfg);
    spy.install(*m);
    call("CPRINTSCREEN1", {});
    EXPECT_EQ(spy.calls(0x40).size(), 1u);
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(host_critical.calls, 0);
}

}  // namespace
}  // namespace keel::testing
