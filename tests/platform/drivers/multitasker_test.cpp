#include <gtest/gtest.h>

#include "platform/bios/data_area.hpp"
#include "platform/drivers/drivers.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

using Kind = MachineConfig::MultitaskerSettings::Kind;
using testing::call_int;

MachineConfig under(Kind kind, const char* version = "2.00") {
    MachineConfig c = testing::test_config();
    c.multitasker.kind = kind;
    c.multitasker.version = version;
    return c;
}

Registers desqview_check(Machine& m, std::uint16_t cx = 0x4445, std::uint16_t dx = 0x5351) {
    return call_int(m, 0x21, {0x2B01, 0, cx, dx});
}

TEST(Multitasker, DesqviewAnswersItsVersionThroughDos) {
    struct Case {
        const char* version;
        std::uint16_t bx;
    } cases[] = {{"2.00", 0x0002}, {"2.26", 0x021A}, {"2.60", 0x023C}};
    for (const Case& c : cases) {
        Machine m(under(Kind::kDesqview, c.version));
        Registers r = desqview_check(m);
        EXPECT_NE(r.al(), 0xFF);
        EXPECT_EQ(r.bx, c.bx) << c.version;
        // Any other call, and a date call without the signature, reach DOS,
        // which refuses the impossible date.
        EXPECT_EQ(desqview_check(m, 0x4445, 0x0001).al(), 0xFF);
        EXPECT_EQ(call_int(m, 0x21, {0x2B00, 0, 0x4445, 0x5351}).al(), 0xFF);
    }
}

TEST(Multitasker, TheTopviewVersionCheck) {
    struct Case {
        Kind kind;
        const char* version;
        std::uint16_t bx;
    } cases[] = {
        {Kind::kNone, "2.00", 0x0000},
        {Kind::kDesqview, "2.26", 0x0A01},  // DESQview gives the TopView 1.10 interface
        {Kind::kTopview, "1.10", 0x0A01},
        {Kind::kTopview, "1.02", 0x0201},
    };
    for (const Case& c : cases) {
        Machine m(under(c.kind, c.version));
        EXPECT_EQ(call_int(m, 0x15, {0x1022, 0}).bx, c.bx) << c.version;
        // Other int 15h calls reach the BIOS: the extended memory in KiB.
        Registers other = call_int(m, 0x15, {0x8800, 0x1234});
        EXPECT_EQ(other.ax, m.config().memory.extended_kib);
        EXPECT_EQ(other.bx, 0x1234);
    }
}

TEST(Multitasker, WithoutOneNothingIsHooked) {
    Machine plain(testing::test_config());
    Machine dv(under(Kind::kDesqview));
    for (std::uint8_t n : {0x10, 0x15}) EXPECT_NE(plain.vector(n), dv.vector(n));
    EXPECT_NE(plain.vector(0x21), dv.vector(0x21));
    Machine tv(under(Kind::kTopview));
    EXPECT_EQ(plain.vector(0x21), tv.vector(0x21));  // TopView leaves DOS alone
    Registers r = call_int(plain, 0x10, {.ax = 0xFE00, .bx = 0, .cx = 0, .dx = 0, .es = 0xB800});
    EXPECT_EQ(r.es, 0xB800);
    EXPECT_FALSE(drivers::shadow_video(plain));
    // An update without a multitasker changes neither ES:DI nor the screen.
    plain.memory().write16(0x3000, 0, 0x1F41);
    r = call_int(plain, 0x10, {.ax = 0xFF00, .cx = 1, .di = 0, .es = 0x3000});
    EXPECT_EQ((FarAddress{r.di, r.es}), (FarAddress{0, 0x3000}));
    EXPECT_EQ(plain.memory().read16(0xB800, 0), 0x0720);
}

// DESQview loads last, over DOS, the BIOS and the mouse driver's own int 10h
// hook; what it does not answer reaches each of them as it would without it.
TEST(Multitasker, TheHooksChainToWhatWasThere) {
    Machine plain(testing::test_config());
    Machine dv(under(Kind::kDesqview, "2.26"));
    EXPECT_EQ(call_int(dv, 0x21, {0x3000}).ax, call_int(plain, 0x21, {0x3000}).ax);  // DOS's version
    EXPECT_EQ(call_int(dv, 0x15, {0x8800}).ax, call_int(plain, 0x15, {0x8800}).ax);
    call_int(dv, 0x33, {0x0000});
    call_int(dv, 0x33, {0x0001});
    call_int(dv, 0x10, {0x0001});  // a mode set: the BIOS makes it, the mouse follows
    EXPECT_EQ(call_int(dv, 0x10, {0x0F00}).ax, 0x2801);
    EXPECT_EQ(dv.memory().read8(0xB800, (12 * 40 + 20) * 2 + 1), 0x70);
}

TEST(Multitasker, TheShadowBufferAndItsUpdates) {
    Machine m(under(Kind::kTopview, "1.10"));
    Memory& mem = m.memory();
    mem.write16(layout::kBiosDataSegment, KEEL_BDA(crt_port), 0x3D4);
    mem.write16(layout::kBiosDataSegment, KEEL_BDA(video_page_size), 4000);
    mem.write16(0xB800, 0, 0x0748);     // 'H' at the top left
    mem.write16(0xB800, 3998, 0x0721);  // '!' at the bottom right

    Registers r = call_int(m, 0x10, {.ax = 0xFE00, .di = 0, .es = 0xB800});
    const FarAddress shadow{r.di, r.es};
    ASSERT_EQ(drivers::shadow_video(m), shadow);
    EXPECT_NE(shadow.segment, 0xB800);
    EXPECT_EQ(mem.read16(shadow.segment, shadow.offset), 0x0748);  // the screen it had
    EXPECT_EQ(mem.read16(shadow.segment, static_cast<std::uint16_t>(shadow.offset + 3998)), 0x0721);

    mem.write16(shadow.segment, shadow.offset, 0x1F41);
    mem.write16(shadow.segment, static_cast<std::uint16_t>(shadow.offset + 2), 0x1F42);
    EXPECT_EQ(mem.read16(0xB800, 0), 0x0748);  // not shown before the update
    // An update of the second cell alone.
    const auto update = [&](std::uint16_t offset, std::uint16_t cells) {
        call_int(m, 0x10, {.ax = 0xFF00, .cx = cells, .di = offset, .es = shadow.segment});
    };
    update(static_cast<std::uint16_t>(shadow.offset + 2), 1);
    EXPECT_EQ(mem.read16(0xB800, 0), 0x0748);
    EXPECT_EQ(mem.read16(0xB800, 2), 0x1F42);
    // A whole screen, and a count past the buffer's end stays inside it.
    mem.write16(0xB800, 4000, 0x5555);
    update(shadow.offset, 2000);
    EXPECT_EQ(mem.read16(0xB800, 0), 0x1F41);
    EXPECT_EQ(mem.read16(0xB800, 4000), 0x5555);
    update(shadow.offset, 0xFFFF);
    EXPECT_EQ(mem.read16(0xB800, 4000), 0x5555);

    // Asking again gives the same buffer and keeps its contents.
    r = call_int(m, 0x10, {.ax = 0xFE00, .di = 0, .es = 0xB800});
    EXPECT_EQ((FarAddress{r.di, r.es}), shadow);
    EXPECT_EQ(mem.read16(shadow.segment, shadow.offset), 0x1F41);
}

}  // namespace
}  // namespace keel
