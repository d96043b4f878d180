// MISC: what the routines tell of the machine and the software around the
// program, each with the software present and absent.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/bios/data_area.hpp"
#include "platform/cpu_model.hpp"
#include "platform/drivers/drivers.hpp"
#include "platform/layout.hpp"
#include "support/dos_spy.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using A = Argument;
using P = MachineConfig::CpuSettings::Processor;
using C = MachineConfig::CpuSettings::Coprocessor;
using Kind = MachineConfig::MultitaskerSettings::Kind;

// Helpers that put a routine's results into BASIC integers and read them back as C++ values.
// MachineTest supplies the host and the machine; the tests swap the machine through power_on()
// whenever they need another configuration.
class SystemInfo : public testing::MachineTest {
  protected:
    // Powers on a machine with one change to the test configuration.
    template <class Change>
    void power_on(Change change) {
        // Starts from the test configuration each time, so the changes of one loop pass do not
        // carry over into the next.
        MachineConfig c = testing::test_config();
        change(c);
        reboot(c);
    }
    // The cast lets a test pass a value such as 256 + 7 or a word above 7FFFh in a signed BASIC
    // integer.
    Argument i(int value) { return A::integer(integer(static_cast<std::int16_t>(value))); }
    int one(const char* routine) {
        // 5555h is none of the results expected here, so a routine that leaves its variable
        // unwritten fails the comparison.
        IntegerRef v = integer(0x5555);
        host->call(routine, {A::integer(v)});
        return get(v);
    }
    // For routines that return a major and a minor number in two integers. Both start at 5555h, so
    // the expected 0, 0 of absent software has to be written by the routine too.
    std::pair<int, int> version(const char* routine) {
        IntegerRef major = integer(0x5555), minor = integer(0x5555);
        host->call(routine, {A::integer(major), A::integer(minor)});
        return {get(major), get(minor)};
    }
};

// Every processor and every coprocessor that fits it, through the
// detection steps run on the machine's instructions.
TEST_F(SystemInfo, ProcessorAndNumprocTellEveryPart) {
    // code is what PROCESSOR must return. Some parts share one: the 8088 and 8086 give 0, the
    // 80486 and Pentium give 5.
    struct Part {
        P processor;
        int code;
        C own;  // what "auto" fits
    } parts[] = {
        {P::k8088, 0, C::k8087},     {P::k8086, 0, C::k8087},   {P::kV20, 1, C::k8087},
        {P::kV30, 1, C::k8087},      {P::k80188, 2, C::k8087},  {P::k80186, 2, C::k8087},
        {P::k80286, 3, C::k80287},   {P::k80386, 4, C::k80387}, {P::k80486, 5, C::k80487},
        {P::kPentium, 5, C::k80487},
    };
    // The codes NUMPROC returns. The 80387 and the 80487 both count as 3, so the routine does not
    // tell them apart.
    const std::pair<C, int> coprocessors[] = {
        {C::kNone, 0}, {C::k8087, 1}, {C::k80287, 2}, {C::k80387, 3}, {C::k80487, 3}};
    for (const Part& p : parts) {
        for (auto [coprocessor, code] : coprocessors) {
            MachineConfig c = testing::test_config();
            c.cpu.processor = p.processor;
            c.cpu.coprocessor = coprocessor;
            try {
                // Throws for a processor and coprocessor that cannot be combined. It runs before
                // reboot(), so the machine is powered on only with pairs that pass.
                validate(c);
            } catch (const std::exception&) {
                continue;  // a pair that does not work together
            }
            SCOPED_TRACE(std::to_string(static_cast<int>(p.processor)) + "/" +
                         std::to_string(static_cast<int>(coprocessor)));
            reboot(c);
            EXPECT_EQ(one("PROCESSOR"), p.code);
            EXPECT_EQ(one("NUMPROC"), code);
        }
        // Here the coprocessor keeps the test configuration's setting, so the result shows which
        // one the machine pairs with this processor.
        power_on([&](MachineConfig& c) { c.cpu.processor = p.processor; });
        // Turns own into the same codes as the table above: an 80286 expects its 80287 and so 2,
        // an 80486 expects 3.
        const int own = p.own == C::k8087 ? 1 : p.own == C::k80287 ? 2 : 3;
        EXPECT_EQ(one("NUMPROC"), own) << static_cast<int>(p.processor);
    }
}

TEST_F(SystemInfo, ProcessorGivesTheCallerItsFlagsBack) {
    // One part from each of three generations, as the steps that tell processors apart work on the
    // flags register and differ with the part.
    for (P p : {P::k8088, P::k80286, P::k80486}) {
        power_on([&](MachineConfig& c) { c.cpu.processor = p; });
        // 0AD5h sets bit 4, the auxiliary carry, as well.
        cpu::popf(*m, 0x0AD5);  // carry, parity, zero, sign, IF, OF (the call clears DF)
        // The flags are read back instead of being compared with 0AD5h, because a processor holds
        // some bits fixed: bit 1, clear in 0AD5h, reads as 1 on an x86.
        const std::uint16_t before = cpu::pushf(*m);
        one("PROCESSOR");
        EXPECT_EQ(cpu::pushf(*m), before) << static_cast<int>(p);
    }
}

TEST_F(SystemInfo, EquipmentFromTheBios) {
    // One printer, two serial ports, no game port, 640 KiB.
    IntegerRef memory = integer(), printers = integer(), serial = integer(), game = integer(-1);
    // game starts at -1, so the 0 expected for "no game port" must come from the call.
    host->call("EQUIPMENT", {A::integer(memory), A::integer(printers), A::integer(serial), A::integer(game)});
    EXPECT_EQ(get(memory), 640);
    EXPECT_EQ(get(printers), 1);
    EXPECT_EQ(get(serial), 2);
    EXPECT_EQ(get(game), 0);

    power_on([](MachineConfig& c) {
        c.memory.conventional_kib = 512;
        // A second port beside the one the test configuration has, which takes the printer count
        // from 1 to 2.
        c.parallel.lpt[1] = 0x278;
        c.serial.ports = 4;
    });
    // The game port bit, which no configuration sets, is read from the word.
    m->memory().write16(layout::kBiosDataSegment, KEEL_BDA(equipment),
                        m->memory().read16(layout::kBiosDataSegment, KEEL_BDA(equipment)) | 0x1000);
    // The BIOS keeps the printer and serial counts in the same equipment word as the game port
    // bit. The bit was therefore ORed in, which leaves the counts of 2 and 4 to be read.
    host->call("EQUIPMENT", {A::integer(memory), A::integer(printers), A::integer(serial), A::integer(game)});
    EXPECT_EQ(get(memory), 512);
    EXPECT_EQ(get(printers), 2);
    EXPECT_EQ(get(serial), 4);
    EXPECT_EQ(get(game), 1);
}

TEST_F(SystemInfo, DatasegPctypeAndIntvector) {
    EXPECT_EQ(one("DATASEG"), layout::kHostDataSegment);
    for (int model : {0xFF, 0xFC, 0xF8}) {
        power_on([&](MachineConfig& c) { c.bios.model = model; });
        EXPECT_EQ(one("PCTYPE"), model);
    }
    // FarAddress takes the offset first: this vector is ABCD:1234, and INTVECTOR must hand back
    // the segment in its first variable and the offset in its second.
    m->set_vector(0x08, FarAddress{0x1234, 0xABCD});
    IntegerRef segment = integer(), offset = integer(), number = integer(256 + 8);
    host->call("INTVECTOR", {A::integer(segment), A::integer(offset), A::integer(number)});
    // ABCDh comes back as -21555 in a signed integer; the cast restores the unsigned word.
    EXPECT_EQ(static_cast<std::uint16_t>(get(segment)), 0xABCD);  // only the low byte of 264 counts
    EXPECT_EQ(get(offset), 0x1234);
}

// DOS 1 has no get-version function, and a program that calls it there finds 0 as the major
// number. The routine must turn that into 1.0, as the first row expects.
TEST_F(SystemInfo, GetdosvReportsDosOneAsOne) {
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {"1", {1, 0}}, {"2.11", {2, 11}}, {"3.30", {3, 30}}, {"6.22", {6, 22}}};
    for (const auto& [version_text, expected] : cases) {
        const std::string dos = version_text;
        power_on([&](MachineConfig& c) { c.dos.version = dos; });
        EXPECT_EQ(version("GETDOSV"), expected) << dos;
    }
}

// The expected character changes between 3.10 and 3.20. DOS 1 gives '/' as well, so the routine
// needs a lower limit besides the upper one.
TEST_F(SystemInfo, GetswitchAsksDosOnlyBefore320) {
    struct Case {
        const char* dos;
        char expected;
    } cases[] = {{"2.11", '-'}, {"3.10", '-'}, {"3.20", '/'}, {"6.22", '/'}, {"1", '/'}};
    for (const Case& c : cases) {
        power_on([&](MachineConfig& config) { config.dos.version = c.dos; });
        // Function 3701h sets DOS's switch character from DL. With '-' set before the call, an
        // answer of '-' shows that the routine asked DOS, and '/' that it used its default.
        call_int(0x21, {.ax = 0x3701, .dx = '-'});  // SWITCHAR=-
        StringRef s = str("xyz");
        host->call("GETSWITCH", {A::string(s)});
        // Only the first character is replaced: "xyz" becomes "-yz" or "/yz", its length
        // unchanged.
        EXPECT_EQ(text(s), std::string(1, c.expected) + "yz") << c.dos;
    }
    // An empty string gets nothing, and nothing around it changes.
    StringRef empty = str("");
    StringRef after = str("abc");
    host->call("GETSWITCH", {A::string(empty)});
    EXPECT_EQ(text(after), "abc");
}

TEST_F(SystemInfo, Get4dosvAndWincheckAskTheMultiplexOnlyWhenItIsThere) {
    struct Case {
        std::string fourdos, windows;
        bool multiplex;
        std::pair<int, int> fourdos_version, windows_version;
    } cases[] = {
        {"none", "none", true, {0, 0}, {0, 0}},   {"4.02", "3.10", true, {4, 2}, {3, 10}},
        {"6.01", "2.x", true, {6, 1}, {2, 0}},     // Windows/386 2.x answers AL FFh
        {"none", "2.x-01", true, {0, 0}, {2, 0}},  // ... or AL 01h
        {"4.02", "3.10", false, {0, 0}, {0, 0}},   // a vector of 0000:0000 is never called
    };
    for (const Case& c : cases) {
        power_on([&](MachineConfig& config) {
            config.dos.fourdos = c.fourdos;
            config.dos.windows = c.windows;
            config.dos.multiplex = c.multiplex;
        });
        SCOPED_TRACE(c.fourdos + " " + c.windows);
        EXPECT_EQ(version("GET4DOSV"), c.fourdos_version);
        EXPECT_EQ(version("WINCHECK"), c.windows_version);
    }
}

TEST_F(SystemInfo, WincheckReadsAl80AsNoWindows) {
    // A handler that answers AL 80h (an old DOS's multiplex without Windows).
    struct Answer80 final : NativeCode {
        // Only AL changes; the other registers go back as the caller set them.
        void run(Machine&, Registers& r) override { r.set_al(0x80); }
    } answer;
    m->set_vector(0x2F, m->install_native(layout::kDriverSegment, answer, "test: int 2Fh"));
    // 80h is not zero, so a routine that took any nonzero AL for Windows would report a version
    // here.
    EXPECT_EQ(version("WINCHECK"), std::make_pair(0, 0));
}

// DESQview answers the TopView question too, so its rows expect -1 from GETTVIEW besides their own
// version. TopView does not answer as DESQview, which leaves 0, 0. With no multitasker the
// configured version has no effect.
TEST_F(SystemInfo, MultitaskersAnswerOnlyWhenTheyRun) {
    struct Case {
        Kind kind;
        const char* version;
        std::pair<int, int> desqview;
        int topview;
    } cases[] = {
        {Kind::kNone, "2.00", {0, 0}, 0},
        {Kind::kDesqview, "2.00", {2, 0}, -1},  // BX = 0002h read as 2.00
        {Kind::kDesqview, "2.26", {2, 26}, -1},
        {Kind::kTopview, "1.10", {0, 0}, -1},
    };
    for (const Case& c : cases) {
        power_on([&](MachineConfig& config) {
            config.multitasker.kind = c.kind;
            config.multitasker.version = c.version;
        });
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(version("GETDVIEW"), c.desqview);
        EXPECT_EQ(one("GETTVIEW"), c.topview);
    }
}

TEST_F(SystemInfo, ShadowBufferUnderAMultitaskerAndTheScreenWithout) {
    for (Kind kind : {Kind::kNone, Kind::kTopview}) {
        power_on([&](MachineConfig& c) { c.multitasker.kind = kind; });
        // The caller passes the screen address it would use, B800:0000, and GETTVSCREEN replaces
        // it only if a multitasker supplies another buffer.
        IntegerRef segment = integer(static_cast<std::int16_t>(0xB800)), offset = integer(0);
        host->call("GETTVSCREEN", {A::integer(segment), A::integer(offset)});
        const std::uint16_t seg = static_cast<std::uint16_t>(get(segment));
        if (kind == Kind::kNone) {
            EXPECT_EQ(seg, 0xB800);
            EXPECT_EQ(get(offset), 0);
        } else {
            EXPECT_EQ(seg, drivers::kShadowSegment);
        }
        // A change in the buffer reaches the screen once reported.
        m->memory().write8(seg, static_cast<std::uint16_t>(get(offset)), 'Q');
        // Under TopView the Q sits in the shadow buffer until this call brings it to B800:0000.
        // Without a multitasker seg is B800h itself, so the write has already reached the screen
        // and the call must merely leave it there.
        host->call("UPDTVSCREEN", {A::integer(segment), A::integer(offset)});
        EXPECT_EQ(m->memory().read8(0xB800, 0), 'Q');
    }
}

TEST_F(SystemInfo, SeterrorInstallsOneFilterThatDeliversTheLastCodeAndGoes) {
    // Kept to recognise two states later: the filter in place, when the vector differs from this,
    // and the filter gone, when it equals this again.
    const FarAddress dos = m->vector(0x21);
    host->call("SETERROR", {i(3)});
    const FarAddress filter = m->vector(0x21);
    EXPECT_NE(filter, dos);
    host->call("SETERROR", {i(256 + 7)});  // the low byte
    // A second filter on top of the first would change the vector; the repeated call may only
    // replace the stored code.
    EXPECT_EQ(m->vector(0x21), filter);    // installed once
    // Other DOS calls go through as before.
    EXPECT_EQ(version("GETDOSV"), std::make_pair(6, 22));
    try {
        // Terminates with code 0 in AL. The filter must put 7 in its place, the low byte of 263,
        // and not the 3 of the first call.
        call_int(0x21, {.ax = 0x4C00});
        ADD_FAILURE() << "the program did not end";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code(), 7);
    }
    EXPECT_EQ(m->vector(0x21), dos);  // gone by the time DOS terminates
}

TEST_F(SystemInfo, RebootIsAWarmRestart) {
    try {
        host->call("REBOOT", {});
        ADD_FAILURE() << "REBOOT returned";
    } catch (const MachineRestart& e) {
        EXPECT_TRUE(e.warm());
    }
    // 1234h in the BIOS reset flag marks a warm start, which skips the memory test. It has to be
    // stored before the restart takes control away.
    EXPECT_EQ(m->memory().read16(layout::kBiosDataSegment, KEEL_BDA(reset_flag)), 0x1234);
}

}  // namespace
}  // namespace keel
