#include <gtest/gtest.h>

#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

constexpr std::uint8_t kUserVector = 0x60;

struct Calls {
    int original = 0;
    int hook = 0;
    FarAddress saved{};
    bool if_inside = true;
};

void original_handler(Machine& m, Registers& r) {
    ++m.state<Calls>().original;
    m.state<Calls>().if_inside = m.interrupts_enabled();
    r.ax = static_cast<std::uint16_t>(r.ax + 1);
    r.set_carry(true);
}

// A hook as the library's filters are written: work, then a far jump to the
// handler it replaced.
void hook_handler(Machine& m, Registers& r) {
    ++m.state<Calls>().hook;
    r.ax = static_cast<std::uint16_t>(r.ax * 10);
    m.execute(m.state<Calls>().saved, r);
}

TEST(Interrupts, HookChainAndRestore) {
    Machine m(testing::test_config());
    FarAddress original = m.install_native(layout::kDosSegment, original_handler, "original");
    m.set_vector(kUserVector, original);
    EXPECT_EQ(m.memory().read16(0, kUserVector * 4), original.offset);  // offset word first
    EXPECT_EQ(m.memory().read16(0, kUserVector * 4 + 2), original.segment);

    Registers r;
    r.ax = 1;
    m.interrupt(kUserVector, r);
    EXPECT_EQ(r.ax, 2);
    EXPECT_TRUE(r.carry());
    EXPECT_FALSE(m.state<Calls>().if_inside);  // INT clears IF
    EXPECT_TRUE(m.interrupts_enabled());       // IRET gives it back

    // Hook: save the vector, point it at the hook, which chains.
    m.state<Calls>().saved = m.vector(kUserVector);
    m.set_vector(kUserVector, m.library_entry(hook_handler, "hook"));
    r.ax = 1;
    m.interrupt(kUserVector, r);
    EXPECT_EQ(r.ax, 11);
    EXPECT_EQ(m.state<Calls>().hook, 1);
    EXPECT_EQ(m.state<Calls>().original, 2);

    // Restore.
    m.set_vector(kUserVector, m.state<Calls>().saved);
    r.ax = 1;
    m.interrupt(kUserVector, r);
    EXPECT_EQ(r.ax, 2);
    EXPECT_EQ(m.state<Calls>().hook, 1);
    EXPECT_EQ(m.native_name(m.vector(kUserVector)), "original");
}

TEST(Interrupts, TheSameCodeUnderAnotherSegmentNameIsFound) {
    Machine m(testing::test_config());
    FarAddress a = m.install_native(0x0C00, original_handler, "original");
    FarAddress alias{static_cast<std::uint16_t>(a.offset - 0x10), static_cast<std::uint16_t>(a.segment + 1)};
    m.set_vector(kUserVector, alias);
    Registers r;
    m.interrupt(kUserVector, r);
    EXPECT_EQ(m.state<Calls>().original, 1);
    EXPECT_EQ(m.install_native(0x0C00, original_handler, "again"), a);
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

TEST(Interrupts, CallAsInterruptClearsIfForTheHandler) {
    Machine m(testing::test_config());
    FarAddress a = m.install_native(0x0C00, original_handler, "original");
    Registers r;
    m.call_as_interrupt(a, r);
    EXPECT_FALSE(m.state<Calls>().if_inside);
    EXPECT_TRUE(m.interrupts_enabled());
    EXPECT_EQ(m.memory().read8(a.segment, a.offset), 0xCF);  // an IRET stands at native code
}

struct TickCounter {
    int ticks = 0;
};
void count_tick(Machine& m, Registers&) { ++m.state<TickCounter>().ticks; }

std::uint32_t tick_count(Machine& m) {
    return m.memory().read32(layout::kBiosDataSegment, KEEL_BDA(tick_count));
}

TEST(Clock, TicksAreDeliveredOnlyWhileInterruptsAreEnabled) {
    Machine m(testing::test_config());
    m.set_vector(0x1C, m.library_entry(count_tick, "tick counter"));
    const std::uint32_t start = tick_count(m);
    m.idle();
    EXPECT_EQ(tick_count(m), start + 1);
    EXPECT_EQ(m.state<TickCounter>().ticks, 1);

    m.cli();
    for (int i = 0; i < 5; ++i) m.idle();
    for (int i = 0; i < 100; ++i) m.safe_point();
    EXPECT_EQ(tick_count(m), start + 1);
    EXPECT_EQ(m.state<TickCounter>().ticks, 1);
    m.sti();  // the ticks that fell due arrive now
    EXPECT_EQ(tick_count(m), start + 6);
    EXPECT_EQ(m.state<TickCounter>().ticks, 6);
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
    a.state<Slot>().value = 42;
    EXPECT_EQ(a.state<Slot>().value, 42);
    EXPECT_EQ(b.state<Slot>().value, 7);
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
