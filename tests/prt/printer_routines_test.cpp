// PRT: the printer port table, the printer's reset, print screen and its
// key, and the spooler check.

#include <gtest/gtest.h>

#include <string>

#include "platform/bios/data_area.hpp"
#include "platform/devices/parallel.hpp"
#include "platform/layout.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;

// Counts the calls of an interrupt and passes them on.
class Counter final : public NativeCode {
  public:
    int calls = 0;
    Registers last;
    void install(Machine& m, std::uint8_t n) {
        previous_ = m.vector(n);
        m.set_vector(n, m.install_native(layout::kDriverSegment, *this, "test: counter"));
    }
    void run(Machine& m, Registers& r) override {
        ++calls;
        last = r;
        m.execute(previous_, r);
    }

  private:
    FarAddress previous_{};
};

class PrinterRoutines : public testing::MachineTest {
  protected:
    Argument i(int value) { return A::integer(integer(static_cast<std::int16_t>(value))); }
    int getprtaddr(int printer) {
        IntegerRef a = integer(-1);
        host->call("GETPRTADDR", {i(printer), A::integer(a)});
        return static_cast<std::uint16_t>(get(a));
    }
    std::string printed() {
        const auto* out = m->parallel_ports().printer_output(0);
        return out ? std::string(out->begin(), out->end()) : std::string();
    }
    void put_text(const char* text) {
        for (std::uint16_t k = 0; text[k]; ++k)
            m->memory().write8(0xB800, static_cast<std::uint16_t>(2 * k), text[k]);
    }
};

TEST_F(PrinterRoutines, TheTableWrapsForGetAndSetButNotForSwap) {
    EXPECT_EQ(getprtaddr(1), 0x378);
    EXPECT_EQ(getprtaddr(5), 0x378);
    host->call("SETPRTADDR", {i(2), i(0x278)});
    host->call("SETPRTADDR", {i(8), i(0x3BC)});  // printer 4
    EXPECT_EQ(getprtaddr(4), 0x3BC);
    host->call("PRTSWAP", {i(1), i(2)});
    EXPECT_EQ(getprtaddr(1), 0x278);
    EXPECT_EQ(getprtaddr(2), 0x378);

    // A number outside 1-4 names no table word: nothing in the data area
    // changes (unreduced, 0 would swap the COM4 entry, 200 a word far past
    // the table).
    std::uint8_t before[256];
    for (int k = 0; k < 256; ++k)
        before[k] = m->memory().read8(layout::kBiosDataSegment, static_cast<std::uint16_t>(k));
    for (auto [a, b] : {std::pair{0, 1}, {1, 5}, {200, 2}, {-1, 3}}) host->call("PRTSWAP", {i(a), i(b)});
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(m->memory().read8(layout::kBiosDataSegment, static_cast<std::uint16_t>(k)), before[k]) << k;
}

TEST_F(PrinterRoutines, PrinterinitCallsTheBiosOnlyForAListedPrinter) {
    Counter int17;
    int17.install(*m, 0x17);
    host->call("PRINTERINIT", {i(2)});  // LPT2's word is 0
    EXPECT_EQ(int17.calls, 0);
    host->call("PRINTERINIT", {i(1)});
    ASSERT_EQ(int17.calls, 1);
    EXPECT_EQ(int17.last.ah(), 0x01);
    EXPECT_EQ(int17.last.dx, 0);
    EXPECT_EQ(m->parallel_ports().printer_resets(0), 1);
    host->call("PRINTERINIT", {i(5)});  // the table word of printer 1, DX as given
    ASSERT_EQ(int17.calls, 2);
    EXPECT_EQ(int17.last.dx, 4);
}

TEST_F(PrinterRoutines, PrtscDisablesTheKeyAndPutsTheExactVectorBack) {
    const FarAddress bios = m->vector(0x05);
    host->call("PRTSC", {i(0)});
    const FarAddress null_handler = m->vector(0x05);
    EXPECT_NE(null_handler, bios);
    host->call("PRTSC", {i(0)});  // disabling twice keeps the first saved vector
    EXPECT_EQ(m->vector(0x05), null_handler);
    put_text("HELLO");
    call_int(0x05);  // the key: nothing is printed
    EXPECT_EQ(printed(), "");
    host->call("PRINTSCREEN", {});  // the routine still prints
    EXPECT_EQ(printed().substr(0, 7), "\r\nHELLO");
    host->call("PRTSC", {i(256)});  // the whole word is tested: enable
    EXPECT_EQ(m->vector(0x05), bios);
    host->call("PRTSC", {i(1)});  // enabling when enabled does nothing
    EXPECT_EQ(m->vector(0x05), bios);
}

TEST_F(PrinterRoutines, PrintscreenSendsTheTextPageToLpt1) {
    put_text("ROW ONE");
    host->call("PRINTSCREEN", {});
    const std::string out = printed();
    // CR LF, then 25 rows of 80 characters, each followed by CR LF.
    ASSERT_EQ(out.size(), 2u + 25u * 82u);
    EXPECT_EQ(out.substr(0, 9), "\r\nROW ONE");
    EXPECT_EQ(out.substr(2 + 80, 2), "\r\n");
}

TEST_F(PrinterRoutines, SpoolerStatusIsAlSignExtended) {
    struct Case {
        bool spooler, multiplex;
        int status;
    } cases[] = {{true, true, -1}, {false, true, 0}, {true, false, 0}};
    for (const Case& c : cases) {
        MachineConfig config = testing::test_config();
        config.dos.print_spooler = c.spooler;
        config.dos.multiplex = c.multiplex;
        reboot(config);
        IntegerRef status = integer(0x5555);
        host->call("SPOOLER", {A::integer(status)});
        EXPECT_EQ(get(status), c.status) << c.spooler << c.multiplex;
    }
    // "Not installed, may not be installed": AL 01h comes back as 1.
    struct Answer01 final : NativeCode {
        void run(Machine&, Registers& r) override { r.set_al(0x01); }
    } answer;
    m->set_vector(0x2F, m->install_native(layout::kDriverSegment, answer, "test: int 2Fh"));
    IntegerRef status = integer(0);
    host->call("SPOOLER", {A::integer(status)});
    EXPECT_EQ(get(status), 1);
}

}  // namespace
}  // namespace keel
