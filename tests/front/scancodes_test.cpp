// The window's keys: USB HID usages to set 1 bytes, and those bytes through
// the machine's keyboard controller and BIOS to key words and shift bits.

#include "front/scancodes.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/bios/data_area_access.hpp"
#include "platform/devices/keyboard.hpp"
#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"

namespace keel::front {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Set1Codes, KeysAndTheirSequences) {
    struct Case {
        const char* what;
        int usage;
        bool down;
        HeldModifiers held;
        Bytes bytes;
    };
    // The held state lists Shift, Ctrl, Alt in that order. A release is the press code with bit 7
    // set, 0x1E to 0x9E, and a grey key's 0xE0 goes unchanged before it: Up ends as 0xE0, 0xC8.
    const Case cases[] = {
        {"a down", 4, true, {}, {0x1E}},
        {"a up", 4, false, {}, {0x9E}},
        {"0", 39, true, {}, {0x0B}},
        {"F10, F11, F12", 67, true, {}, {0x44}},
        {"F11", 68, true, {}, {0x57}},
        {"Insert, a grey key", 73, true, {}, {0xE0, 0x52}},
        {"Up released", 82, false, {}, {0xE0, 0xC8}},
        {"keypad 7 is not grey", 95, true, {}, {0x47}},
        {"keypad Enter", 88, true, {}, {0xE0, 0x1C}},
        {"keypad /", 84, true, {}, {0xE0, 0x35}},
        {"right Ctrl", usage::kRightCtrl, true, {}, {0xE0, 0x1D}},
        {"right Alt up", usage::kRightAlt, false, {}, {0xE0, 0xB8}},
        {"right Shift is not grey", usage::kRightShift, true, {}, {0x36}},
        {"Pause", usage::kPause, true, {}, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
        {"Pause sends nothing going up", usage::kPause, false, {}, {}},
        {"Ctrl+Break", usage::kPause, true, {false, true, false}, {0xE0, 0x46, 0xE0, 0xC6}},
        {"Print Screen", usage::kPrintScreen, true, {}, {0xE0, 0x2A, 0xE0, 0x37}},
        {"Print Screen up", usage::kPrintScreen, false, {}, {0xE0, 0xB7, 0xE0, 0xAA}},
        {"Shift+Print Screen", usage::kPrintScreen, true, {true, false, false}, {0xE0, 0x37}},
        {"Alt+SysRq", usage::kPrintScreen, true, {false, false, true}, {0x54}},
        {"a key the 101-key keyboard lacks (F13)", 104, true, {}, {}},
        {"out of range", 400, true, {}, {}},
    };
    // Whole vectors are compared, so a missing, extra or reordered byte fails, and an empty list
    // means that nothing may be sent.
    for (const Case& c : cases) EXPECT_EQ(set1_bytes(c.usage, c.down, c.held), c.bytes) << c.what;
}

// The BIOS makes of the bytes what a program sees.
class KeysThroughTheBios : public ::testing::Test {
  protected:
    Machine m{testing::test_config()};
    HeldModifiers held;

    // The bytes are worked out before `held` changes, so a modifier's own press is encoded with
    // the state before it. Left and right keys share one flag, and releasing either clears it.
    void key(int usage, bool down) {
        for (std::uint8_t b : set1_bytes(usage, down, held)) devices::keyboard_send(m, b);
        if (usage == usage::kLeftShift || usage == usage::kRightShift) held.shift = down;
        if (usage == usage::kLeftCtrl || usage == usage::kRightCtrl) held.ctrl = down;
        if (usage == usage::kLeftAlt || usage == usage::kRightAlt) held.alt = down;
    }
    void tap(int usage) {
        key(usage, true);
        key(usage, false);
    }
    // The modifier stays down across all the taps, which Alt with keypad digits needs: the BIOS
    // delivers the character only when Alt goes up.
    void with(int modifier, std::initializer_list<int> usages) {
        key(modifier, true);
        for (int u : usages) tap(u);
        key(modifier, false);
    }
    // Function 10h of INT 16h returns the scan code in the high byte and the character in the low
    // one, and removes the key from the buffer. Unlike function 00h it passes on F12 and the 0xE0
    // of grey keys.
    std::uint16_t next_key() { return testing::call_int(m, 0x16, {0x1000}).ax; }
    std::uint8_t shift_flags() { return bios::bda8(m, KEEL_BDA(shift_flags)); }
};

// All five keys wait in the BIOS buffer before the first read, so the expectations must keep the
// order of typing.
TEST_F(KeysThroughTheBios, KeyWordsWithModifiers) {
    with(usage::kLeftShift, {4});     // Shift+A
    with(usage::kLeftCtrl, {74});     // Ctrl+Home, grey
    with(usage::kRightAlt, {6});      // Alt+C with the right Alt
    tap(69);                          // F12
    // The digits build up in decimal, 5 then 5 * 10 + 6 = 56, and the word has scan code 0:
    // 0x0038.
    with(usage::kLeftAlt, {93, 94});  // Alt with keypad 5, 6: character 56 ('8')
    EXPECT_EQ(next_key(), 0x1E41);
    EXPECT_EQ(next_key(), 0x77E0);
    EXPECT_EQ(next_key(), 0x2E00);
    EXPECT_EQ(next_key(), 0x8600);
    EXPECT_EQ(next_key(), 0x0038);
}

TEST_F(KeysThroughTheBios, ShiftBitsWhileHeldAndLocks) {
    key(usage::kRightShift, true);
    key(usage::kLeftCtrl, true);
    key(usage::kRightAlt, true);
    // Right Shift is bit 0, Ctrl bit 2 and Alt bit 3; bit 1, left Shift, must stay clear.
    EXPECT_EQ(shift_flags() & 0x0F, 0x01 | 0x04 | 0x08);
    EXPECT_EQ(bios::bda8(m, KEEL_BDA(kbd_status)) & 0x08, 0x08);  // right Alt, 0040:0096 bit 3
    key(usage::kRightAlt, false);
    key(usage::kLeftCtrl, false);
    key(usage::kRightShift, false);
    EXPECT_EQ(shift_flags() & 0x0F, 0);
    tap(57);  // Caps Lock
    // Caps Lock toggles its bit, so it remains set after the key is released, and a plain A then
    // reads as 0x1E41, the same as Shift+A.
    EXPECT_EQ(shift_flags() & 0x40, 0x40);
    tap(4);
    EXPECT_EQ(next_key(), 0x1E41);
}

TEST_F(KeysThroughTheBios, CtrlBreakSetsTheBreakFlag) {
    // With Ctrl held, Pause is sent as 0xE0, 0x46, 0xE0, 0xC6, which the BIOS takes as Break,
    // setting bit 7 of the flag.
    with(usage::kLeftCtrl, {usage::kPause});
    EXPECT_EQ(bios::bda8(m, KEEL_BDA(break_flag)) & 0x80, 0x80);
}

}  // namespace
}  // namespace keel::front
