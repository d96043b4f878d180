#include <gtest/gtest.h>

#include <string>

#include "platform/devices/cmos.hpp"
#include "platform/devices/parallel.hpp"
#include "platform/devices/serial.hpp"
#include "support/bios_fixture.hpp"

namespace keel {
namespace {

using testing::bda16;
using testing::bda8;
using testing::call_int;

// --- Timer ------------------------------------------------------------------------

struct TickCount final : NativeCode {
    int calls = 0;
    void run(Machine&, Registers&) override { ++calls; }
};

TEST(Timer, TicksReachAHandlerOnInt1C) {
    Machine m(testing::test_config());  // 10:30:00
    const std::uint32_t start = m.memory().read32(0x40, KEEL_BDA(tick_count));
    EXPECT_EQ(start, (10ull * 3600 + 30 * 60) * 0x1800B0 / 86400);
    TickCount user;
    m.set_vector(0x1C, m.install_native(layout::kLibraryCodeSegment, user, "user tick"));
    for (int i = 0; i < 5; ++i) m.idle();
    EXPECT_EQ(user.calls, 5);
    EXPECT_EQ(m.memory().read32(0x40, KEEL_BDA(tick_count)), start + 5);
    Registers r = call_int(m, 0x1A, {0x0000});
    EXPECT_EQ((static_cast<std::uint32_t>(r.cx) << 16) | r.dx, start + 5);
    EXPECT_EQ(r.al(), 0);
}

TEST(Timer, MidnightRolloverSetsTheFlagOnce) {
    Machine m(testing::test_config());
    call_int(m, 0x1A, {0x0100, 0, 0x0018, 0x00AF});  // 1800AFh: the last tick of the day
    m.idle();
    EXPECT_EQ(m.memory().read32(0x40, KEEL_BDA(tick_count)), 0u);
    Registers r = call_int(m, 0x1A, {0x0000});
    EXPECT_EQ(r.al(), 1);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(call_int(m, 0x1A, {0x0000}).al(), 0);  // reading clears it
}

// A timed wait that no handler but the BIOS's hears jumps to its end and
// counts the ticks at once; one with a handler on int 1Ch goes tick by
// tick. Both end with the same count and midnight flag, and the handler
// saw as many ticks as the quiet machine counted.
TEST(Timer, AQuietTimedWaitCountsTheSameTicksAsOneHeardTickByTick) {
    MachineConfig late = testing::test_config();
    late.clock.start = "1994-03-15 23:59:00";
    Machine quiet(late), heard(late);
    TickCount user;
    heard.set_vector(0x1C, heard.install_native(layout::kLibraryCodeSegment, user, "user tick"));
    const std::uint32_t start = quiet.memory().read32(0x40, KEEL_BDA(tick_count));
    for (Machine* m : {&quiet, &heard}) {
        m->sti();
        const std::uint64_t until = m->clock().now() + Clock::kHz * 7200 + 12345;  // two hours, past midnight
        while (m->clock().now() < until) m->idle_until(until);
        EXPECT_EQ(m->clock().now(), until);
    }
    const std::uint32_t counted = quiet.memory().read32(0x40, KEEL_BDA(tick_count));
    EXPECT_EQ(counted, heard.memory().read32(0x40, KEEL_BDA(tick_count)));
    EXPECT_EQ(counted + 0x1800B0 - start, static_cast<std::uint32_t>(user.calls));
    EXPECT_NEAR(user.calls, 7200 * 18.2065, 1);
    EXPECT_EQ(call_int(quiet, 0x1A, {0x0000}).al(), 1);
    EXPECT_EQ(call_int(heard, 0x1A, {0x0000}).al(), 1);
}

// The jump stops at a scheduled event: what the event does (a key, a frame)
// happens at its own moment.
TEST(Timer, AQuietWaitWakesAtTheFirstScheduledEvent) {
    Machine m(testing::test_config());
    m.sti();
    const std::uint64_t event = m.clock().now() + Clock::kHz * 100;
    std::uint64_t ran_at = 0;
    m.schedule(event, [&ran_at](Machine& mm) { ran_at = mm.clock().now(); });
    const std::uint32_t start = m.memory().read32(0x40, KEEL_BDA(tick_count));
    m.idle_until(event + Clock::kHz * 1000);
    EXPECT_EQ(ran_at, event);
    EXPECT_EQ(m.clock().now(), event);
    EXPECT_EQ(m.memory().read32(0x40, KEEL_BDA(tick_count)) - start, (event / Clock::kTickCycles));
}

// --- Real-time clock and CMOS -----------------------------------------------------

TEST(Rtc, ReadsFollowTheMachineClockInBcd) {
    Machine m(testing::test_config());  // 1994-03-15 10:30:00
    Registers r = call_int(m, 0x1A, {0x0200});
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.cx, 0x1030);
    EXPECT_EQ(r.dh(), 0x00);
    r = call_int(m, 0x1A, {0x0400});
    EXPECT_EQ(r.cx, 0x1994);
    EXPECT_EQ(r.dx, 0x0315);
    m.clock().wait_until(m.clock().now() + Clock::kHz * 75);
    EXPECT_EQ(call_int(m, 0x1A, {0x0200}).cx, 0x1031);
    EXPECT_EQ(call_int(m, 0x1A, {0x0200}).dh(), 0x15);
}

// A CMOS register as a program reads it, through ports 70h and 71h.
std::uint8_t cmos(Machine& m, std::uint8_t index) {
    m.out8(0x70, index);
    return m.in8(0x71);
}

TEST(Rtc, SetRoundTrips) {
    struct Case {
        std::uint16_t cx, dx;
    } times[] = {{0x2359, 0x5900}, {0x0000, 0x0000}, {0x1207, 0x3400}};
    for (const Case& c : times) {
        Machine m(testing::test_config());
        call_int(m, 0x1A, {0x0300, 0, c.cx, c.dx});
        Registers r = call_int(m, 0x1A, {0x0200});
        EXPECT_EQ(r.cx, c.cx);
        EXPECT_EQ(r.dh(), c.dx >> 8);
    }
    struct Date {
        std::uint16_t cx, dx;
    } dates[] = {{0x2000, 0x0229}, {0x1999, 0x1231}, {0x2079, 0x0101}};
    for (const Date& d : dates) {
        Machine m(testing::test_config());
        call_int(m, 0x1A, {0x0500, 0, d.cx, d.dx});
        Registers r = call_int(m, 0x1A, {0x0400});
        EXPECT_EQ(r.cx, d.cx);
        EXPECT_EQ(r.dx, d.dx);
        EXPECT_EQ(cmos(m, devices::cmos::kCentury), d.cx >> 8);
    }
}

TEST(Rtc, StoppedClockReportsCarry) {
    MachineConfig c = testing::test_config();
    c.rtc.running = false;
    Machine m(c);
    EXPECT_TRUE(call_int(m, 0x1A, {0x0200}).carry());
    EXPECT_TRUE(call_int(m, 0x1A, {0x0400}).carry());
    EXPECT_EQ(cmos(m, devices::cmos::kStatusD) & 0x80, 0);
}

TEST(Cmos, IndexIsKeptBetweenAccesses) {
    MachineConfig c = testing::test_config();
    c.rtc.diskette = 0x42;
    Machine m(c);
    m.out8(0x70, 0x10);
    EXPECT_EQ(m.in8(0x71), 0x42);
    EXPECT_EQ(m.in8(0x71), 0x42);  // the same register again
    m.out8(0x70, 0x80 | 0x04);     // NMI mask bit does not change the index
    EXPECT_EQ(m.in8(0x71), 0x10);  // hours, BCD
    m.out8(0x70, 0x40);
    m.out8(0x71, 0x5A);  // plain RAM
    m.out8(0x70, 0x40);
    EXPECT_EQ(m.in8(0x71), 0x5A);
    // The time registers: a write moves the clock.
    m.out8(0x70, 0x02);
    m.out8(0x71, 0x45);
    EXPECT_EQ(call_int(m, 0x1A, {0x0200}).cl(), 0x45);
    // Memory sizes and the equipment byte.
    EXPECT_EQ(cmos(m, 0x15) | (cmos(m, 0x16) << 8), 640);
    EXPECT_EQ(cmos(m, 0x17) | (cmos(m, 0x18) << 8), 15360);
    EXPECT_EQ(cmos(m, 0x14) & 0xC1, 0x41);  // two drives
}

// --- Equipment and memory -----------------------------------------------------------

TEST(SystemServices, EquipmentMemoryAndExtendedMemory) {
    Machine m(testing::test_config());
    const std::uint16_t eq = call_int(m, 0x11, {0}).ax;
    EXPECT_EQ(eq & 1, 1);          // a diskette drive
    EXPECT_EQ((eq >> 6) & 3, 0);   // one of them
    EXPECT_EQ((eq >> 9) & 7, 2);   // COM1, COM2
    EXPECT_EQ((eq >> 14) & 3, 1);  // LPT1
    EXPECT_EQ((eq >> 12) & 1, 0);  // no game port
    EXPECT_EQ(call_int(m, 0x12, {0}).ax, 640);
    Registers r = call_int(m, 0x15, {0x8800});
    EXPECT_EQ(r.ax, 15360);
    EXPECT_FALSE(r.carry());
    r = call_int(m, 0x15, {0x1022, 0});
    EXPECT_EQ(r.bx, 0);  // no TopView
    EXPECT_EQ(bda16(m, KEEL_BDA(com_base)), 0x3F8);
    EXPECT_EQ(bda16(m, KEEL_BDA(com_base) + 2), 0x2F8);
    EXPECT_EQ(bda16(m, KEEL_BDA(com_base) + 4), 0);
    EXPECT_EQ(bda16(m, KEEL_BDA(lpt_base)), 0x378);
    EXPECT_EQ(bda16(m, KEEL_BDA(lpt_base) + 2), 0);
}

// The coprocessor bit (int 11h bit 1, CMOS 14h bit 1) and the initial video
// mode: the equipment word's bits 4-5 are 10b on a colour display and 11b on
// a monochrome one, the EGA's and VGA's too; the CMOS's are 00b for those.
TEST(SystemServices, EquipmentFollowsTheCoprocessorAndTheDisplay) {
    using P = MachineConfig::CpuSettings::Processor;
    using C = MachineConfig::CpuSettings::Coprocessor;
    using A = MachineConfig::VideoSettings::Adapter;
    struct Case {
        P processor;
        C coprocessor;
        A adapter;
        bool mono;
        bool has_coprocessor;
        std::uint8_t equipment_video, cmos_video;
    };
    for (Case k : {Case{P::k80486, C::kAuto, A::kVga, false, true, 0x20, 0x00},
                   Case{P::k80486, C::kAuto, A::kVga, true, true, 0x30, 0x00},
                   Case{P::k8088, C::kNone, A::kEga, false, false, 0x20, 0x00},
                   Case{P::k80286, C::k80287, A::kCga, false, true, 0x20, 0x20},
                   Case{P::k80386, C::kNone, A::kMda, false, false, 0x30, 0x30},
                   Case{P::k8086, C::kAuto, A::kHercules, false, true, 0x30, 0x30}}) {
        MachineConfig c = testing::config_with(k.adapter, k.mono);
        c.cpu.processor = k.processor;
        c.cpu.coprocessor = k.coprocessor;
        Machine m(c);
        const std::uint16_t eq = call_int(m, 0x11).ax;
        const std::uint8_t cmos_eq = m.cmos().read(devices::cmos::kEquipment);
        const std::string what = std::to_string(static_cast<int>(k.processor)) + "/" +
                                 std::to_string(static_cast<int>(k.adapter)) + (k.mono ? " mono" : "");
        EXPECT_EQ((eq & 0x02) != 0, k.has_coprocessor) << what;
        EXPECT_EQ((cmos_eq & 0x02) != 0, k.has_coprocessor) << what;
        EXPECT_EQ(eq & 0x30, k.equipment_video) << what;
        EXPECT_EQ(cmos_eq & 0x30, k.cmos_video) << what;
    }
}

// C0h: ES:BX the configuration table in ROM, true to the model byte and the
// processor; the PC's and the XT's BIOS have no such function.
TEST(SystemServices, ConfigurationTableFollowsTheModel) {
    using P = MachineConfig::CpuSettings::Processor;
    struct Case {
        int model;
        P processor;
        bool present;
        std::uint8_t features;
    };
    for (Case k : {Case{0xFC, P::k80486, true, 0x60}, Case{0xF8, P::k80386, true, 0x62},
                   Case{0xFC, P::k8086, true, 0x00}, Case{0xFE, P::k8088, false, 0},
                   Case{0xFF, P::k8088, false, 0}}) {
        MachineConfig c = testing::test_config();
        c.bios.model = k.model;
        c.cpu.processor = k.processor;
        Machine m(c);
        const Registers r = call_int(m, 0x15, {.ax = 0xC000, .bx = 0x1234, .es = 0x5678});
        if (!k.present) {
            EXPECT_TRUE(r.carry()) << k.model;
            EXPECT_EQ(r.ah(), 0x86) << k.model;
            EXPECT_EQ(r.bx, 0x1234) << k.model;
            continue;
        }
        EXPECT_FALSE(r.carry()) << k.model;
        EXPECT_EQ(r.ah(), 0) << k.model;
        EXPECT_EQ(r.es, 0xF000) << k.model;
        const Memory& mem = m.memory();
        EXPECT_EQ(mem.peek16(r.es, r.bx), 8) << k.model;
        EXPECT_EQ(mem.peek8(linear(r.es, r.bx + 2)), k.model) << k.model;
        EXPECT_EQ(mem.peek8(linear(r.es, r.bx + 2)), mem.peek8(linear(0xF000, 0xFFFE))) << k.model;
        EXPECT_EQ(mem.peek8(linear(r.es, r.bx + 3)), mem.peek8(linear(0xF000, 0xFFFF))) << k.model;
        EXPECT_EQ(mem.peek8(linear(r.es, r.bx + 5)), k.features) << k.model;
    }
}

// 86h: the machine idles CX:DX microseconds, the timer ticking meanwhile;
// a wait inside a wait is refused.
TEST(SystemServices, WaitIdlesThroughTheMachineClock) {
    Machine m(testing::test_config());
    TickCount user;
    m.set_vector(0x1C, m.install_native(layout::kLibraryCodeSegment, user, "user tick"));
    for (std::uint32_t micros : {0u, 1000u, 1000000u, 0x00FFFFFFu}) {
        user.calls = 0;
        const std::uint64_t before = m.clock().now();
        const Registers r = call_int(m, 0x15, {0x8600, 0, static_cast<std::uint16_t>(micros >> 16),
                                               static_cast<std::uint16_t>(micros)});
        const std::uint64_t waited = m.clock().now() - before;
        const std::uint64_t expected = micros * Clock::kHz / 1000000;
        EXPECT_FALSE(r.carry()) << micros;
        EXPECT_GE(waited, expected) << micros;
        EXPECT_LT(waited, expected + 64) << micros;  // the call's own safe points
        EXPECT_NEAR(user.calls, static_cast<double>(expected) / Clock::kTickCycles, 1.0) << micros;
    }
    struct Nested final : NativeCode {
        Registers inner;
        void run(Machine& m, Registers&) override {
            inner = call_int(m, 0x15, {0x8600, 0, 0, 100});
        }
    } nested;
    m.set_vector(0x1C, m.install_native(layout::kLibraryCodeSegment, nested, "nested wait"));
    EXPECT_FALSE(call_int(m, 0x15, {0x8600, 0, 1, 0}).carry());
    EXPECT_TRUE(nested.inner.carry());
    EXPECT_EQ(nested.inner.ah(), 0x83);
}

// --- Functions an interrupt does not have -------------------------------------------

// Each service interrupt answers a function it does not have in its own
// way: the system services with AH = 86h and carry, the rest by leaving
// every register as it came (the printer service also for a printer the
// data area does not list, and the multiplex interrupt for a function other
// than the installation check of a program it knows). A function that the
// modelled BIOS has and this one lacks is named to the user, once; the
// multiplex interrupt's "not installed" and TopView's absence are answers,
// not gaps.
TEST(Services, WhatEachInterruptDoesWithAFunctionItDoesNotHave) {
    struct Case {
        const char* what;
        std::uint8_t vector;
        std::uint16_t ax, dx;
        std::uint16_t answer_ax;
        bool carry;
        const char* report;
    };
    const Case cases[] = {
        {"int 10h, light pen", 0x10, 0x0400, 0x5678, 0x0400, false, "int 10h function 04h"},
        {"int 10h, beyond the table", 0x10, 0x4F00, 0x5678, 0x4F00, false, "int 10h function 4Fh"},
        {"int 10h, a user font", 0x10, 0x1100, 0x5678, 0x1100, false, "int 10h function 1100h"},
        {"int 10h, the colour page state", 0x10, 0x1013, 0x5678, 0x1013, false, "int 10h function 1013h"},
        {"int 15h, keyboard intercept", 0x15, 0x4F00, 0x5678, 0x8600, true, "int 15h function 4Fh"},
        {"int 15h, TopView", 0x15, 0x1022, 0x5678, 0x8622, true, nullptr},
        {"int 16h, function 04h", 0x16, 0x0400, 0x5678, 0x0400, false, "int 16h function 04h"},
        {"int 16h, AH = 13h", 0x16, 0x1300, 0x5678, 0x1300, false, "int 16h function 13h"},
        {"int 17h, function 03h", 0x17, 0x0341, 0x0000, 0x0341, false, "int 17h function 03h"},
        {"int 17h, a printer not listed", 0x17, 0x0041, 0x0001, 0x0041, false, nullptr},
        {"int 14h, extended initialise", 0x14, 0x0400, 0x0000, 0x0400, false, "int 14h function 04h"},
        {"int 1Ah, set alarm", 0x1A, 0x0600, 0x5678, 0x0600, false, "int 1Ah function 06h"},
        {"int 2Fh, network redirector", 0x2F, 0x1100, 0x5678, 0x1100, false, nullptr},
        {"int 2Fh, PRINT but not its check", 0x2F, 0x0101, 0x5678, 0x0101, false, nullptr},
        {"int 2Fh, 4DOS's number with AL = 0", 0x2F, 0xD400, 0x5678, 0xD400, false, nullptr},
        {"int 33h, event handler", 0x33, 0x000C, 0x5678, 0x000C, false, "int 33h function 0Ch"},
        {"int 67h, page map", 0x67, 0x4E00, 0x5678, 0x8400, false, "int 67h function 4Eh"},
    };
    for (const Case& c : cases) {
        Machine m(testing::test_config());
        testing::CapturedDiagnostics seen;
        m.set_diagnostics(&seen);
        Registers r;
        r.ax = c.ax;
        r.bx = 0x1234;
        r.cx = 0x9ABC;
        r.dx = c.dx;
        r.si = 0x1111;
        r.di = 0x2222;
        r.bp = 0x3333;
        r.es = 0x4444;
        Registers again = r;
        m.interrupt(c.vector, r);
        EXPECT_EQ(r.ax, c.answer_ax) << c.what;
        EXPECT_EQ(r.carry(), c.carry) << c.what;
        EXPECT_EQ(r.bx, 0x1234) << c.what;
        EXPECT_EQ(r.cx, 0x9ABC) << c.what;
        EXPECT_EQ(r.dx, c.dx) << c.what;
        EXPECT_EQ(r.si, 0x1111) << c.what;
        EXPECT_EQ(r.di, 0x2222) << c.what;
        EXPECT_EQ(r.bp, 0x3333) << c.what;
        EXPECT_EQ(r.es, 0x4444) << c.what;
        m.interrupt(c.vector, again);  // a second call is not named again
        if (c.report)
            EXPECT_EQ(seen.lines, std::vector<std::string>{std::string("keel: ") + c.report + " is not implemented"})
                << c.what;
        else
            EXPECT_TRUE(seen.lines.empty()) << c.what << ": " << seen.lines.front();
    }
}

// Under --strict a function the machine does not have stops the run.
TEST(Services, AStrictMachineFaultsOnAFunctionItDoesNotHave) {
    Machine m(testing::test_config());
    m.set_strict(true);
    Registers r;
    r.ax = 0x7F00;
    try {
        m.interrupt(0x21, r);
        FAIL() << "no fault";
    } catch (const MachineFault& e) {
        EXPECT_STREQ(e.what(), "int 21h function 7Fh is not implemented");
    }
    r.ax = 0x2F00;  // a function it has goes on as ever
    EXPECT_NO_THROW(m.interrupt(0x21, r));
}

// --- Serial ports -----------------------------------------------------------------------

TEST(Uart, DivisorLatchBehindLcrBit7) {
    Machine m(testing::test_config());
    m.out8(0x3FB, 0x83);  // DLAB, 8 bits
    m.out8(0x3F8, 0x60);  // 1200 baud
    m.out8(0x3F9, 0x00);
    m.out8(0x3FB, 0x03);
    m.out8(0x3F9, 0x05);  // IER, not the latch
    EXPECT_EQ(m.in8(0x3F9), 0x05);
    m.out8(0x3FB, 0x83);
    EXPECT_EQ(m.in8(0x3F8), 0x60);
    EXPECT_EQ(m.in8(0x3F9), 0x00);
    EXPECT_EQ(m.in8(0x3FD) & 0x60, 0x60);  // transmitter empty
    EXPECT_EQ(m.in8(0x3E8), 0xFF);         // COM3 absent
}

TEST(Uart, CarrierDetectAndLoopback) {
    Machine m(testing::test_config());
    EXPECT_EQ(m.in8(0x2FE) & 0x80, 0);
    m.serial_ports().set_carrier(1, true);
    const std::uint8_t msr = m.in8(0x2FE);
    EXPECT_EQ(msr & 0x88, 0x88);           // carrier, and its change
    EXPECT_EQ(m.in8(0x2FE) & 0x08, 0);     // the change bit clears on read
    m.out8(0x2FC, 0x10 | 0x01);            // loopback with DTR
    EXPECT_EQ(m.in8(0x2FE) & 0xF0, 0x20);  // DSR from DTR only
    MachineConfig c = testing::test_config();
    c.serial.carrier[0] = true;
    Machine up(c);
    EXPECT_EQ(up.in8(0x3FE) & 0x80, 0x80);
}

// --- Printer --------------------------------------------------------------------------------

TEST(Printer, Int17PrintsInitialisesAndReportsStatus) {
    Machine m(testing::test_config());
    Registers r = call_int(m, 0x17, {0x0041, 0, 0, 0});
    EXPECT_EQ(r.ah(), 0x90);  // not busy, selected
    call_int(m, 0x17, {0x0042, 0, 0, 0});
    EXPECT_EQ(call_int(m, 0x17, {0x0100, 0, 0, 0}).ah(), 0x90);
    EXPECT_EQ(call_int(m, 0x17, {0x0200, 0, 0, 0}).ah(), 0x90);
    auto* out = m.parallel_ports().printer_output(0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out->begin(), out->end()), "AB");
    EXPECT_EQ(m.parallel_ports().printer_resets(0), 1);
    // A printer the table does not list: nothing changes.
    r = call_int(m, 0x17, {0x0200, 0, 0, 1});
    EXPECT_EQ(r.ax, 0x0200);
}

TEST(Printer, PrintScreenSendsTheTextScreen) {
    MachineConfig c = testing::test_config();
    Machine m(c);
    m.memory().write16(0xB800, 0, 0x0748);  // "H"
    m.memory().write16(0xB800, 2, 0x0700);  // NUL prints as a blank
    m.memory().write16(0xB800, 4, 0x0769);  // "i"
    call_int(m, 0x10, {0x0200, 0, 0, 0x0A0A});
    call_int(m, 0x05, {0});
    const auto& out = *m.parallel_ports().printer_output(0);
    ASSERT_EQ(out.size(), 2u + 25u * 82u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 5), "\r\nH i");
    EXPECT_EQ(out[2 + 80], '\r');
    EXPECT_EQ(call_int(m, 0x10, {0x0300}).dx, 0x0A0A);  // cursor put back
    EXPECT_EQ(m.memory().read8(0x50, 0), 0);
}

}  // namespace
}  // namespace keel
