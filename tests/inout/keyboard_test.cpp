// The keyboard routines, on the machine's own keyboard, BIOS and DOS: keys
// typed through the keyboard controller, results read from the caller's
// variables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inout/inout_fixture.hpp"
#include "support/tick_counter.hpp"

namespace keel {
namespace {

using testing::InterruptSpy;
using V = std::vector<int>;

constexpr int kUnset = -5;  // what an output holds before the call, to see whether it was written
constexpr std::uint8_t kF1 = 0x3B, kF11 = 0x57, kUp = 0x48;

class KeyboardRoutines : public testing::InoutTest {};

TEST_F(KeyboardRoutines, ReadsThatNeverWait) {
    // BIOSINKEY: character and scan code, 0 and 0 at once when empty.
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{0, 0}));
    tap(kF1);
    type("A");
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{0, 59}));
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{65, 0x1E}));
    // DOSINKEY: a character is kind 1, an extended key its scan code and kind 2.
    type("A");
    tap(kF1);
    EXPECT_EQ(values("DOSINKEY", {kUnset, kUnset}), (V{65, 1}));
    EXPECT_EQ(values("DOSINKEY", {kUnset, kUnset}), (V{59, 2}));
    EXPECT_EQ(values("DOSINKEY", {kUnset, kUnset}), (V{0, 0}));
    // SCANKEY looks without taking.
    tap(kF1);
    EXPECT_EQ(values("SCANKEY", {kUnset, kUnset}), (V{59, 2}));
    EXPECT_EQ(values("SCANKEY", {kUnset, kUnset}), (V{59, 2}));
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{0, 59}));
    type("z");
    EXPECT_EQ(values("SCANKEY", {kUnset, kUnset}), (V{'z', 1}));
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{'z', 0x2C}));
    EXPECT_EQ(values("SCANKEY", {kUnset, kUnset}), (V{0, 0}));
}

TEST_F(KeyboardRoutines, KeypressAndClrkbd) {
    EXPECT_EQ(values("KEYPRESS", {kUnset}), V{0});
    type("ab");
    tap(kF1);
    type("c");
    EXPECT_EQ(values("KEYPRESS", {kUnset}), V{-1});
    values("CLRKBD", {});
    EXPECT_EQ(values("KEYPRESS", {kUnset}), V{0});
    EXPECT_TRUE(buffered().empty());
    // An extended key's second byte went too: DOS holds nothing back.
    EXPECT_EQ(values("DOSINKEY", {kUnset, kUnset}), (V{0, 0}));
    // int 16h pointed at a handler that returns at once: a key seems to
    // wait for ever, and CLRKBD still returns.
    m->set_vector(0x16, m->vector(0x28));
    values("CLRKBD", {});
}

TEST_F(KeyboardRoutines, CheckkeyPollsOnce) {
    // A key waiting: its codes, and the buttons keep what they had.
    type("q");
    EXPECT_EQ(values("CHECKKEY", {1, kUnset, kUnset, kUnset, kUnset}), (V{1, 'q', 0x10, kUnset, kUnset}));
    // Nothing, mouse left out: all four outputs 0, and the driver is not asked.
    InterruptSpy spy(0x33);
    spy.install(*m);
    EXPECT_EQ(values("CHECKKEY", {0, kUnset, kUnset, kUnset, kUnset}), (V{0, 0, 0, 0, 0}));
    EXPECT_TRUE(spy.calls.empty());
    // With the mouse: each button's presses since it was last asked.
    for (int i = 0; i < 2; ++i) {
        drivers::mouse_button(*m, drivers::MouseButton::kLeft, true);
        drivers::mouse_button(*m, drivers::MouseButton::kLeft, false);
    }
    drivers::mouse_button(*m, drivers::MouseButton::kRight, true);
    EXPECT_EQ(values("CHECKKEY", {1, kUnset, kUnset, kUnset, kUnset}), (V{1, 0, 0, 2, 1}));
    EXPECT_EQ(values("CHECKKEY", {-1, kUnset, kUnset, kUnset, kUnset}), (V{-1, 0, 0, 0, 0}));
    // The buttons are asked in order: left, right; CHECKKEY3 left, middle, right.
    spy.calls.clear();
    values("CHECKKEY", {1, 0, 0, 0, 0});
    values("CHECKKEY3", {1, 0, 0, 0, 0, 0});
    std::vector<std::uint16_t> asked;
    for (const Registers& r : spy.calls) asked.push_back(r.bx);
    EXPECT_EQ(spy.ax(), (std::vector<std::uint16_t>(5, 0x0005)));
    EXPECT_EQ(asked, (std::vector<std::uint16_t>{0, 1, 0, 2, 1}));
    spy.remove(*m);
}

TEST_F(KeyboardRoutines, GetkeyWaitsForAKeyAndSkipsNullKeys) {
    // Waiting at entry: a null key word, then A. The buttons are not written.
    call("TYPEIN", str(std::string("\0\0A", 3)));
    EXPECT_EQ(values("GETKEY", {0, kUnset, kUnset, kUnset, kUnset}), (V{0, 65, 0x1E, kUnset, kUnset}));
    // Typed later: the empty polls before it wrote 0 to the buttons.
    key_later(3, 'x');
    EXPECT_EQ(values("GETKEY", {0, kUnset, kUnset, kUnset, kUnset}), (V{0, 'x', 0x2D, 0, 0}));
    // With the mouse left out a click does not end the wait.
    click_later(1, drivers::MouseButton::kLeft);
    key_later(4, 'y');
    EXPECT_EQ(values("GETKEY3", {0, kUnset, kUnset, kUnset, kUnset, kUnset}), (V{0, 'y', 0x15, 0, 0, 0}));
}

TEST_F(KeyboardRoutines, GetkeyEndsOnAClickWithTheMouse) {
    MachineConfig c = config();
    c.mouse.buttons = 3;
    reboot(c);
    click_later(2, drivers::MouseButton::kRight);
    EXPECT_EQ(values("GETKEY", {1, kUnset, kUnset, kUnset, kUnset}), (V{1, 0, 0, 0, 1}));
    click_later(2, drivers::MouseButton::kMiddle);
    EXPECT_EQ(values("GETKEY3", {1, kUnset, kUnset, kUnset, kUnset, kUnset}), (V{1, 0, 0, 0, 1, 0}));
    key_later(2, 'k');
    EXPECT_EQ(values("GETKEY3", {1, kUnset, kUnset, kUnset, kUnset, kUnset}), (V{1, 'k', 0x25, 0, 0, 0}));
}

// The timer's interrupts keep coming while a routine waits, to the BIOS and
// to a program's own hook on 1Ch, and the wait sleeps in between rather than
// spinning: a few polls each tick.
TEST_F(KeyboardRoutines, TicksKeepRunningDuringAWait) {
    testing::TickCounter hook;
    hook.hook(*m);
    InterruptSpy keyboard(0x16);
    keyboard.install(*m);
    const std::uint32_t count = m->memory().read32(layout::kBiosDataSegment, 0x6C);
    key_later(20, 'a');
    values("GETKEY", {1, 0, 0, 0, 0});
    EXPECT_GE(hook.ticks, 20);
    EXPECT_GE(m->memory().read32(layout::kBiosDataSegment, 0x6C) - count, 20u);
    EXPECT_LE(keyboard.calls.size(), 2u * 22);  // a status check a tick, and the read
    keyboard.remove(*m);
    hook.unhook(*m);
}

TEST_F(KeyboardRoutines, MouseWithoutADriver) {
    MachineConfig c = config();
    c.mouse.present = false;
    reboot(c);
    // A poll that asks for the mouse reads no presses; a wait ends on a key.
    EXPECT_EQ(values("CHECKKEY3", {1, kUnset, kUnset, kUnset, kUnset, kUnset}), (V{1, 0, 0, 0, 0, 0}));
    key_later(2, 'm');
    EXPECT_EQ(values("GETKEY", {1, kUnset, kUnset, kUnset, kUnset}), (V{1, 'm', 0x32, 0, 0}));
}

TEST_F(KeyboardRoutines, ShiftAndLockFlags) {
    struct Case {
        std::uint8_t flags;
        V getkbd, getkbd1;  // insert, caps, num, scroll; left, right, ctrl, alt
    } cases[] = {
        {0x00, {0, 0, 0, 0}, {0, 0, 0, 0}},  {0x80, {-1, 0, 0, 0}, {0, 0, 0, 0}},
        {0x40, {0, -1, 0, 0}, {0, 0, 0, 0}}, {0x20, {0, 0, -1, 0}, {0, 0, 0, 0}},
        {0x10, {0, 0, 0, -1}, {0, 0, 0, 0}}, {0x02, {0, 0, 0, 0}, {-1, 0, 0, 0}},
        {0x01, {0, 0, 0, 0}, {0, -1, 0, 0}}, {0x04, {0, 0, 0, 0}, {0, 0, -1, 0}},
        {0x08, {0, 0, 0, 0}, {0, 0, 0, -1}}, {0xFF, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        set_bda8(0x17, c.flags);
        EXPECT_EQ(values("GETKBD", {kUnset, kUnset, kUnset, kUnset}), c.getkbd) << int{c.flags};
        EXPECT_EQ(values("GETKBD1", {kUnset, kUnset, kUnset, kUnset}), c.getkbd1) << int{c.flags};
    }
}

TEST_F(KeyboardRoutines, Getkbd2TellsLeftFromRightWithOnes) {
    set_bda8(0x17, 0);
    send({0x2A, 0xE0, 0x38});  // left Shift and right Alt held
    EXPECT_EQ(values("GETKBD2", {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset}), (V{1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(values("GETKBD1", {kUnset, kUnset, kUnset, kUnset}), (V{-1, 0, 0, -1}));
    send({0xE0, 0xB8, 0xAA, 0x36, 0x1D, 0xE0, 0x1D});  // both released; right Shift, both Ctrls held
    EXPECT_EQ(values("GETKBD2", {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset}), (V{0, 1, 1, 1, 0, 0}));
    send({0x9D, 0x38});  // left Ctrl up, left Alt down
    EXPECT_EQ(values("GETKBD2", {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset}), (V{0, 1, 0, 1, 1, 0}));
    // A BIOS without function 12h reports nothing held.
    MachineConfig c = config();
    c.keyboard.enhanced = false;
    reboot(c);
    send({0x2A, 0x38});
    EXPECT_EQ(values("GETKBD2", {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset}), (V{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(values("GETKBD1", {kUnset, kUnset, kUnset, kUnset}), (V{-1, 0, 0, -1}));
}

TEST_F(KeyboardRoutines, SetkbdChangesTheLocksOnly) {
    set_bda8(0x17, 0xFF);
    values("SETKBD", {0, 0, 0, 0});
    EXPECT_EQ(bda8(0x17), 0x0F);
    set_bda8(0x17, 0x05);
    values("SETKBD", {256, -1, 0, 1});  // any non-zero word is true
    EXPECT_EQ(bda8(0x17), 0xD5);
    EXPECT_TRUE(m->interrupts_enabled());
    // Caps Lock set by the program is what the BIOS types letters with.
    set_bda8(0x17, 0);
    values("SETKBD", {0, 1, 0, 0});
    type("aB1");
    EXPECT_EQ(buffered(), (std::vector<std::uint16_t>{0x1E41, 0x3062, 0x0231}));
}

TEST_F(KeyboardRoutines, SpeedkeySetsTheTypematicCodes) {
    values("SPEEDKEY", {2, 20});
    Registers r = call_int(0x16, {0x0306});
    EXPECT_EQ(r.bh(), 2);
    EXPECT_EQ(r.bl(), 20);
    values("SPEEDKEY", {0x0103, 0x021F});  // the low bytes only
    r = call_int(0x16, {0x0306});
    EXPECT_EQ(r.bh(), 3);
    EXPECT_EQ(r.bl(), 31);
}

TEST_F(KeyboardRoutines, KbdtypeNeedsABiosThatKnowsTheFlag) {
    struct Case {
        const char* date;
        int model;
        bool enhanced;
        int expected;
    } cases[] = {
        {"06/10/92", 0xFC, true, -1}, {"06/10/92", 0xFC, false, 0},
        {"01/10/82", 0xFC, true, 0},   // 1982: too old, whatever the flag says
        {"01/10/05", 0xFC, true, -1},  // 2005 passes the date test
        {"01/10/09", 0xF8, true, -1}, {"01/10/10", 0xFC, true, 0},
        {"01/10/83", 0xFC, true, -1}, {"01/10/8x", 0xFC, true, 0},  // the year is not a number
        {"06/10/92", 0xE5, true, 0},  {"06/10/92", 0xE6, true, -1},
    };
    for (const Case& c : cases) {
        MachineConfig config = this->config();
        config.bios.date = c.date;
        config.bios.model = c.model;
        config.keyboard.enhanced = c.enhanced;
        reboot(config);
        EXPECT_EQ(values("KBDTYPE", {kUnset}), V{c.expected})
            << c.date << " " << c.model << " " << c.enhanced;
    }
    // The flag at 0040:0096 is what counts, as the program finds it.
    set_bda8(0x96, 0x00);
    EXPECT_EQ(values("KBDTYPE", {kUnset}), V{0});
}

TEST_F(KeyboardRoutines, TypeinStuffsTheBuffer) {
    struct Case {
        std::string keys;
        std::vector<std::uint16_t> words;
    } cases[] = {
        {"a", {0x1E61}},
        {"\r", {0x320D}},                   // Ctrl+M, not Enter
        {std::string("\0;", 2), {0x3B00}},  // F1 as one key
        {std::string("x\0", 2), {0x2D78}},  // a last CHR$(0) alone is dropped
        {"\x1b\x1c\x1d\x1e\x1f", {0x1A1B, 0x2B1C, 0x1B1D, 0x071E, 0x0C1F}},
        {"\b\t Z~|?", {0x2308, 0x1709, 0x3920, 0x2C5A, 0x297E, 0x2B7C, 0x353F}},
        {"\x7f\xc8\xff", {0x007F, 0x00C8, 0x00FF}},
        {"abcdefghijklmnopqrst",
         {0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267, 0x2368, 0x1769, 0x246A, 0x256B, 0x266C,
          0x326D, 0x316E, 0x186F}},  // the first 15
    };
    for (const Case& c : cases) {
        type("zz");  // waiting keys are discarded
        call("TYPEIN", str(c.keys));
        EXPECT_EQ(bda16(0x1A), 0x1E);
        EXPECT_EQ(buffered(), c.words) << c.keys;
    }
    EXPECT_EQ(bda16(0x1C), 0x3C);
    EXPECT_TRUE(m->interrupts_enabled());
    // An empty string leaves the waiting keys where they are.
    call("TYPEIN", str("q"));
    call("TYPEIN", str(""));
    EXPECT_EQ(buffered(), std::vector<std::uint16_t>{0x1071});
}

// What TYPEIN stores is taken by every reader of the keyboard.
TEST_F(KeyboardRoutines, TypedInKeysReachEveryReader) {
    call("TYPEIN", str(std::string("ab\0;cd", 6)));
    EXPECT_EQ(call_int(0x21, {0x0100}).al(), 'a');  // DOS, with echo
    EXPECT_EQ(call_int(0x21, {0x0800}).al(), 'b');
    EXPECT_EQ(call_int(0x21, {0x0700}).al(), 0);  // F1: 0, then its scan code
    EXPECT_EQ(call_int(0x21, {0x0700}).al(), 59);
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{'c', 0x2E}));
    EXPECT_EQ(call_int(0x16, {0x0000}).ax, 0x2064);
    call("TYPEIN", str("hi\r"));
    const std::uint16_t buffer = 0x7000;
    m->memory().write8(layout::kHostDataSegment, buffer, 10);
    call_int(0x21, {0x0A00, 0, 0, buffer});
    EXPECT_EQ(m->memory().read8(layout::kHostDataSegment, buffer + 1), 2);
    EXPECT_EQ(m->memory().read16(layout::kHostDataSegment, buffer + 2), 'h' | 'i' << 8);
}

// ENHKBD: the standard functions become the enhanced ones for every reader.
TEST_F(KeyboardRoutines, EnhkbdShowsTheEnhancedKeys) {
    tap(kF11);
    tap(kUp, true);
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{0, kUp}));  // F11 is not a standard key
    values("ENHKBD", {1});
    tap(kF11);
    tap(kUp, true);
    tap(kF1);
    EXPECT_EQ(values("SCANKEY", {kUnset, kUnset}), (V{0x85, 2}));
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{0, 0x85}));
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{0xE0, kUp}));  // the grey key's own code
    EXPECT_EQ(values("DOSINKEY", {kUnset, kUnset}), (V{59, 2}));
    send({0xE0, 0x1D});  // right Ctrl held: function 02h gives 12h's AH
    EXPECT_EQ(call_int(0x16, {0x0200}).ax, 0x0404);
    send({0xE0, 0x9D});
    // Other functions pass as they were.
    EXPECT_EQ(call_int(0x16, {0x0500, 0, 0x1E61}).al(), 0);
    EXPECT_EQ(call_int(0x16, {0x0000}).ax, 0x1E61);
    values("ENHKBD", {0});
    tap(kF11);
    EXPECT_EQ(values("SCANKEY", {kUnset, kUnset}), (V{0, 0}));
}

TEST_F(KeyboardRoutines, EnhkbdHooksOnceAndUnhooksExactly) {
    const FarAddress bios = m->vector(0x16);
    InterruptSpy dos(0x21);
    dos.install(*m);
    values("ENHKBD", {0});  // not installed: no vector changes
    for (const Registers& r : dos.calls) EXPECT_NE(r.ah(), 0x25);
    values("ENHKBD", {1});
    const FarAddress filter = m->vector(0x16);
    EXPECT_NE(filter, bios);
    values("ENHKBD", {-1});
    EXPECT_EQ(m->vector(0x16), filter);
    values("ENHKBD", {0});
    EXPECT_EQ(m->vector(0x16), bios);
    dos.remove(*m);

    // Another hook goes on top of the filter. Installing again does not hook
    // twice (the other hook's saved vector would lead back to itself); the
    // other hook then leaves, and removing the filter gives back the BIOS.
    values("ENHKBD", {1});
    InterruptSpy other(0x16);
    other.install(*m);
    EXPECT_EQ(other.previous(), filter);
    const FarAddress top = m->vector(0x16);
    values("ENHKBD", {1});
    EXPECT_EQ(m->vector(0x16), top);
    tap(kF11);
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{0, 0x85}));  // through both hooks
    other.remove(*m);
    values("ENHKBD", {0});
    EXPECT_EQ(m->vector(0x16), bios);
}

// Removed while another hook lies on top of it, the filter cannot take
// itself out of the chain without cutting the other hook out too: it stays
// in, passing every call on unchanged, until it can leave.
TEST_F(KeyboardRoutines, EnhkbdRemovedUnderAnotherHookKeepsTheChain) {
    const FarAddress bios = m->vector(0x16);
    values("ENHKBD", {1});
    InterruptSpy other(0x16);
    other.install(*m);
    const FarAddress top = m->vector(0x16);
    values("ENHKBD", {0});
    EXPECT_EQ(m->vector(0x16), top);
    tap(kF11);
    type("a");
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{'a', 0x1E}));  // standard again
    EXPECT_FALSE(other.calls.empty());
    values("ENHKBD", {1});  // back on, still in its place
    EXPECT_EQ(m->vector(0x16), top);
    tap(kF11);
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{0, 0x85}));
    values("ENHKBD", {0});
    other.remove(*m);
    values("ENHKBD", {0});  // now it can go
    EXPECT_EQ(m->vector(0x16), bios);
}

TEST_F(KeyboardRoutines, EnhkbdOnABiosWithoutTheEnhancedKeyboard) {
    MachineConfig c = config();
    c.keyboard.enhanced = false;
    reboot(c);
    values("ENHKBD", {1});
    type("a");
    EXPECT_EQ(values("SCANKEY", {kUnset, kUnset}), (V{'a', 1}));
    EXPECT_EQ(values("BIOSINKEY", {kUnset, kUnset}), (V{'a', 0x1E}));
    values("ENHKBD", {0});
}

}  // namespace
}  // namespace keel
