#include <gtest/gtest.h>

#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

constexpr std::uint8_t kUserVector = 0x60;

// The handler a vector first leads to: counts its calls and notes IF.
struct Original final : NativeCode {
    int calls = 0;
    bool if_inside = true;
    void run(Machine& m, Registers& r) override {
        ++calls;
        if_inside = m.interrupts_enabled();
        r.ax = static_cast<std::uint16_t>(r.ax + 1);
        r.set_carry(true);
    }
};

// A hook as the library's filters are written: work, then a far jump to the
// handler it replaced.
struct Hook final : NativeCode {
    int calls = 0;
    FarAddress saved{};
    void run(Machine& m, Registers& r) override {
        ++calls;
        r.ax = static_cast<std::uint16_t>(r.ax * 10);
        m.execute(saved, r);
    }
};

TEST(Interrupts, HookChainAndRestore) {
    Machine m(testing::test_config());
    Original original;
    Hook hook;
    const FarAddress original_at = m.install_native(layout::kDosSegment, original, "original");
    m.set_vector(kUserVector, original_at);
    EXPECT_EQ(m.memory().read16(0, kUserVector * 4), original_at.offset);  // offset word first
    EXPECT_EQ(m.memory().read16(0, kUserVector * 4 + 2), original_at.segment);

    Registers r;
    r.ax = 1;
    m.interrupt(kUserVector, r);
    EXPECT_EQ(r.ax, 2);
    EXPECT_TRUE(r.carry());
    EXPECT_FALSE(original.if_inside);     // INT clears IF
    EXPECT_TRUE(m.interrupts_enabled());  // IRET gives it back

    // Hook: save the vector, point it at the hook, which chains.
    hook.saved = m.vector(kUserVector);
    m.set_vector(kUserVector, m.install_native(layout::kLibraryCodeSegment, hook, "hook"));
    r.ax = 1;
    m.interrupt(kUserVector, r);
    EXPECT_EQ(r.ax, 11);
    EXPECT_EQ(hook.calls, 1);
    EXPECT_EQ(original.calls, 2);

    // Restore.
    m.set_vector(kUserVector, hook.saved);
    r.ax = 1;
    m.interrupt(kUserVector, r);
    EXPECT_EQ(r.ax, 2);
    EXPECT_EQ(hook.calls, 1);
    EXPECT_EQ(original.calls, 3);
}

void add_one(Machine&, Registers& r) {
    r.ax = static_cast<std::uint16_t>(r.ax + 1);
}
void add_two(Machine&, Registers& r) {
    r.ax = static_cast<std::uint16_t>(r.ax + 2);
}

// One address for each piece of code in a segment: the same function, or
// the same object, installed again is found where it is; another function,
// another object of the same class, or another segment gets code of its own.
TEST(Interrupts, InstallingTheSameCodeAgainKeepsItsAddress) {
    Machine m(testing::test_config());
    Original a, b;
    const FarAddress one = m.install_native(0x0C00, add_one, "one");
    const FarAddress first = m.install_native(0x0C00, a, "a");
    EXPECT_EQ(m.install_native(0x0C00, add_one, "one again"), one);
    EXPECT_EQ(m.install_native(0x0C00, a, "a again"), first);
    const FarAddress distinct[] = {one, first, m.install_native(0x0C00, add_two, "two"),
                                   m.install_native(0x0C00, b, "b"), m.install_native(0x0D00, a, "a elsewhere"),
                                   m.install_native(0x0D00, add_one, "one elsewhere")};
    for (std::size_t i = 0; i < std::size(distinct); ++i)
        for (std::size_t j = i + 1; j < std::size(distinct); ++j) EXPECT_NE(distinct[i], distinct[j]) << i << j;

    // Each address runs its own code with its own data.
    m.set_vector(kUserVector, distinct[3]);
    Registers r;
    m.interrupt(kUserVector, r);
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(b.calls, 1);
    m.set_vector(kUserVector, distinct[2]);
    r.ax = 5;
    m.interrupt(kUserVector, r);
    EXPECT_EQ(r.ax, 7);
}

TEST(Interrupts, TheSameCodeUnderAnotherSegmentNameIsFound) {
    Machine m(testing::test_config());
    Original original;
    FarAddress a = m.install_native(0x0C00, original, "original");
    FarAddress alias{static_cast<std::uint16_t>(a.offset - 0x10), static_cast<std::uint16_t>(a.segment + 1)};
    m.set_vector(kUserVector, alias);
    Registers r;
    m.interrupt(kUserVector, r);
    EXPECT_EQ(original.calls, 1);
}

TEST(Interrupts, AnEmptyVectorIsAMachineFault) {
    Machine m(testing::test_config());
    Registers r;
    try {
        m.interrupt(kUserVector, r);
        FAIL() << "no fault";
    } catch (const MachineFault& f) {
        EXPECT_STREQ(f.what(), "interrupt 60h reached 0000:0000, where there is no code");
    }
    m.set_vector(kUserVector, FarAddress{0x1234, 0x5000});
    EXPECT_THROW(m.interrupt(kUserVector, r), MachineFault);
    EXPECT_THROW(m.execute(FarAddress{0, 0x9000}, r), MachineFault);
    EXPECT_TRUE(m.interrupts_enabled());
}

// A vector that leads back into its own handler (a program pointing a
// console vector at DOS) is stopped as a fault, not run until the host's
// stack gives out; the machine goes on working afterwards.
void reenter(Machine& m, Registers& r) { m.interrupt(kUserVector, r); }

TEST(Interrupts, AVectorLeadingBackIntoItselfIsAMachineFault) {
    Machine m(testing::test_config());
    m.set_vector(kUserVector, m.install_native(0x0C00, reenter, "re-entering"));
    Registers r;
    try {
        m.interrupt(kUserVector, r);
        FAIL() << "no fault";
    } catch (const MachineFault& f) {
        EXPECT_NE(std::string(f.what()).find("nested"), std::string::npos) << f.what();
    }
    Original original;
    m.set_vector(kUserVector, m.install_native(0x0C00, original, "original"));
    m.interrupt(kUserVector, r);
    EXPECT_EQ(original.calls, 1);
}

TEST(Interrupts, CallAsInterruptClearsIfForTheHandler) {
    Machine m(testing::test_config());
    Original original;
    FarAddress a = m.install_native(0x0C00, original, "original");
    Registers r;
    m.call_as_interrupt(a, r);
    EXPECT_EQ(original.calls, 1);
    EXPECT_FALSE(original.if_inside);
    EXPECT_TRUE(m.interrupts_enabled());
    EXPECT_EQ(m.memory().read8(a.segment, a.offset), 0xCF);  // an IRET stands at native code
}

struct TickCounter final : NativeCode {
    int ticks = 0;
    void run(Machine&, Registers&) override { ++ticks; }
};

std::uint32_t tick_count(Machine& m) {
    return m.memory().read32(layout::kBiosDataSegment, KEEL_BDA(tick_count));
}

TEST(Clock, TicksAreDeliveredOnlyWhileInterruptsAreEnabled) {
    Machine m(testing::test_config());
    TickCounter counter;
    m.set_vector(0x1C, m.install_native(layout::kLibraryCodeSegment, counter, "tick counter"));
    const std::uint32_t start = tick_count(m);
    m.idle();
    EXPECT_EQ(tick_count(m), start + 1);
    EXPECT_EQ(counter.ticks, 1);

    m.cli();
    for (int i = 0; i < 5; ++i) m.idle();
    for (int i = 0; i < 100; ++i) m.safe_point();
    EXPECT_EQ(tick_count(m), start + 1);
    EXPECT_EQ(counter.ticks, 1);
    m.sti();  // the ticks that fell due arrive now
    EXPECT_EQ(tick_count(m), start + 6);
    EXPECT_EQ(counter.ticks, 6);
}

TEST(Clock, IdleWaitsForTheNextTickAndSafePointsMoveTime) {
    Machine m(testing::test_config());
    const std::uint64_t t0 = m.clock().now();
    m.safe_point();
    EXPECT_EQ(m.clock().now(), t0 + Machine::kSafePointCycles);
    m.idle();  // to the tick, plus what the tick's own handlers cost
    EXPECT_GE(m.clock().now(), Clock::kTickCycles);
    EXPECT_LT(m.clock().now(), Clock::kTickCycles + 16 * Machine::kSafePointCycles);
    // An hour of waiting is 65543 ticks and no host time.
    const std::uint32_t start = tick_count(m);
    while (m.clock().now() < 3600 * Clock::kHz) m.idle();
    // Ticks fall at every multiple of 65536 cycles; the second to the
    // 65544th come in the loop.
    EXPECT_EQ(tick_count(m) - start, 65543u);
}

TEST(Clock, TheTickCountStartsAtTheTimeOfDayAndWrapsAtMidnight) {
    MachineConfig c = testing::test_config();
    c.clock.start = "1994-03-15 23:59:59";
    Machine m(c);
    EXPECT_EQ(tick_count(m), 86399ull * bios::kTicksPerDay / 86400);
    while (m.memory().read8(layout::kBiosDataSegment, KEEL_BDA(midnight)) == 0) m.idle();
    EXPECT_EQ(tick_count(m), 0u);
    EXPECT_EQ(m.clock().wall_time(), (CivilTime{1994, 3, 16, 0, 0, 0}));
}

// The calendar rule that DOS's date check, its file time stamps and the
// configuration's start date share: the centuries are leap years only when
// 400 divides them.
TEST(Clock, LeapYearsAndTheDaysOfEachMonth) {
    struct Case {
        int year, month, days;
    };
    for (const Case& c : {Case{1996, 2, 29}, Case{1995, 2, 28}, Case{2000, 2, 29}, Case{1900, 2, 28},
                          Case{2100, 2, 28}, Case{1995, 1, 31}, Case{1995, 4, 30}, Case{1996, 12, 31}})
        EXPECT_EQ(days_in_month(c.year, c.month), c.days) << c.year << "-" << c.month;
    EXPECT_EQ(parse_civil_time("2000-02-29 00:00:00"), (CivilTime{2000, 2, 29, 0, 0, 0}));
    EXPECT_THROW(parse_civil_time("1999-02-29 00:00:00"), std::invalid_argument);
    EXPECT_THROW(parse_civil_time("1999-06-31 00:00:00"), std::invalid_argument);
}

TEST(Clock, ScheduledEventsRunAtSafePoints) {
    Machine m(testing::test_config());
    int fired = 0;
    m.schedule(1000, [&](Machine&) { ++fired; });
    m.safe_point();
    EXPECT_EQ(fired, 0);
    m.idle();  // the event comes before the first tick
    EXPECT_EQ(m.clock().now(), 1000u);
    EXPECT_EQ(fired, 1);
}

struct Slot {
    int value = 7;
};

TEST(Machine, ModuleStateBelongsToOneMachine) {
    Machine a(testing::test_config()), b(testing::test_config());
    a.module_state<Slot>().value = 42;
    EXPECT_EQ(a.module_state<Slot>().value, 42);
    EXPECT_EQ(b.module_state<Slot>().value, 7);
}

TEST(Machine, PowerOnStateFollowsTheConfiguration) {
    MachineConfig c = testing::test_config();
    c.bios.model = 0xFE;
    c.bios.date = "11/08/82";
    c.memory.conventional_kib = 512;
    Machine m(c);
    Memory& mem = m.memory();
    EXPECT_EQ(mem.read8(0xF000, 0xFFFE), 0xFE);
    char date[9] = {};
    for (int i = 0; i < 8; ++i) date[i] = static_cast<char>(mem.read8(0xF000, static_cast<std::uint16_t>(0xFFF5 + i)));
    EXPECT_STREQ(date, "11/08/82");
    mem.write8(0xF000, 0xFFFE, 0);
    EXPECT_EQ(mem.read8(0xF000, 0xFFFE), 0xFE);  // ROM
    EXPECT_EQ(mem.read16(0x40, KEEL_BDA(memory_kib)), 512);
    EXPECT_EQ(mem.read8(0x8000, 0), 0xFF);  // past 512 KiB: nothing there
    // The processor's and the BIOS's vectors all lead somewhere (asked for
    // function 01h, which in int 16h is a status call that does not wait).
    Registers r;
    r.ax = 0x0100;
    // (1Fh is a data pointer: the 8x8 patterns of codes 128-255.)
    for (int n = 0; n < 0x1F; ++n) EXPECT_NO_THROW(m.interrupt(static_cast<std::uint8_t>(n), r)) << n;
}

}  // namespace
}  // namespace keel
