#include "platform/devices/keyboard.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>

#include "platform/bios/bios.hpp"
#include "support/bios_fixture.hpp"
#include "support/typist.hpp"

namespace keel {
namespace {

using testing::bda16;
using testing::bda8;
using testing::call_int;

void send(Machine& m, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) devices::keyboard_send(m, b);
}
// A key pressed and released.
void tap(Machine& m, std::uint8_t make, bool grey = false) {
    if (grey) devices::keyboard_send(m, 0xE0);
    devices::keyboard_send(m, make);
    if (grey) devices::keyboard_send(m, 0xE0);
    devices::keyboard_send(m, static_cast<std::uint8_t>(make | 0x80));
}

// The runner's side: keys that arrive when a program waits or looks.
class QueuedKeys : public InputSource {
  public:
    std::deque<std::uint8_t> bytes;
    int waits = 0, polls = 0;
    bool waiting(Machine& m, InputWait) override {
        ++waits;
        if (waits > 50) throw ProgramExit(1);  // nothing more will come
        deliver(m);
        return false;
    }
    void polled(Machine& m) override {
        ++polls;
        deliver(m);
    }

  private:
    void deliver(Machine& m) {
        while (!bytes.empty()) {
            devices::keyboard_send(m, bytes.front());
            bytes.pop_front();
        }
    }
};

TEST(Keyboard, PowerOnDataArea) {
    Machine m(testing::test_config());
    EXPECT_EQ(bda16(m, KEEL_BDA(kbd_head)), 0x1E);
    EXPECT_EQ(bda16(m, KEEL_BDA(kbd_tail)), 0x1E);
    EXPECT_EQ(bda16(m, KEEL_BDA(kbd_buffer_start)), 0x1E);
    EXPECT_EQ(bda16(m, KEEL_BDA(kbd_buffer_end)), 0x3E);
    EXPECT_EQ(bda8(m, KEEL_BDA(kbd_status)) & 0x10, 0x10);
    MachineConfig c = testing::test_config();
    c.keyboard.enhanced = false;
    Machine old(c);
    EXPECT_EQ(bda8(old, KEEL_BDA(kbd_status)) & 0x10, 0);
}

// Codes of the standard (00h) and enhanced (10h) reads; 0 for a key that the
// standard read discards.
TEST(Keyboard, StandardAndEnhancedCodes) {
    struct Case {
        const char* name;
        std::initializer_list<std::uint8_t> bytes;
        std::uint16_t standard, enhanced;
    } cases[] = {
        {"a", {0x1E, 0x9E}, 0x1E61, 0x1E61},
        {"shift a", {0x2A, 0x1E, 0x9E, 0xAA}, 0x1E41, 0x1E41},
        {"ctrl c", {0x1D, 0x2E, 0xAE, 0x9D}, 0x2E03, 0x2E03},
        {"alt x", {0x38, 0x2D, 0xAD, 0xB8}, 0x2D00, 0x2D00},
        {"F1", {0x3B, 0xBB}, 0x3B00, 0x3B00},
        {"shift F10", {0x36, 0x44, 0xC4, 0xB6}, 0x5D00, 0x5D00},
        {"F11", {0x57, 0xD7}, 0, 0x8500},
        {"ctrl F12", {0x1D, 0x58, 0xD8, 0x9D}, 0, 0x8A00},
        {"grey up", {0xE0, 0x48, 0xE0, 0xC8}, 0x4800, 0x48E0},
        {"keypad up", {0x48, 0xC8}, 0x4800, 0x4800},
        {"grey delete", {0xE0, 0x53, 0xE0, 0xD3}, 0x5300, 0x53E0},
        {"grey enter", {0xE0, 0x1C, 0xE0, 0x9C}, 0x1C0D, 0xE00D},
        {"grey slash", {0xE0, 0x35, 0xE0, 0xB5}, 0x352F, 0xE02F},
        {"ctrl grey up", {0x1D, 0xE0, 0x48, 0xE0, 0xC8, 0x9D}, 0, 0x8DE0},
        {"alt esc", {0x38, 0x01, 0x81, 0xB8}, 0, 0x0100},
        {"alt enter", {0x38, 0x1C, 0x9C, 0xB8}, 0, 0x1C00},
        {"right alt f", {0xE0, 0x38, 0x21, 0xA1, 0xE0, 0xB8}, 0x2100, 0x2100},
        {"keypad 5", {0x4C, 0xCC}, 0, 0x4C00},
        {"shift tab", {0x2A, 0x0F, 0x8F, 0xAA}, 0x0F00, 0x0F00},
        {"alt keypad 6 5", {0x38, 0x4D, 0xCD, 0x4C, 0xCC, 0xB8}, 0x0041, 0x0041},
        {"fake shift around grey", {0xE0, 0x2A, 0xE0, 0x47, 0xE0, 0xC7, 0xE0, 0xAA}, 0x4700, 0x47E0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool enhanced : {false, true}) {
            Machine m(testing::test_config());
            for (std::uint8_t b : c.bytes) devices::keyboard_send(m, b);
            const std::uint16_t want = enhanced ? c.enhanced : c.standard;
            const std::uint16_t status = enhanced ? 0x1100 : 0x0100, read = enhanced ? 0x1000 : 0x0000;
            Registers r = call_int(m, 0x16, {status});
            if (want == 0) {
                EXPECT_TRUE(r.zero()) << "enhanced " << enhanced;
                continue;
            }
            ASSERT_FALSE(r.zero()) << "enhanced " << enhanced;
            EXPECT_EQ(r.ax, want) << "enhanced " << enhanced;
            EXPECT_EQ(call_int(m, 0x16, {read}).ax, want);
            EXPECT_TRUE(call_int(m, 0x16, {0x1100}).zero());
        }
    }
}

TEST(Keyboard, CapsAndNumLockToggleOncePerPress) {
    Machine m(testing::test_config());
    send(m, {0x3A, 0x3A, 0xBA});  // pressed, repeated, released
    EXPECT_EQ(bda8(m, KEEL_BDA(shift_flags)) & 0x40, 0x40);
    tap(m, 0x1E);
    send(m, {0x2A});
    tap(m, 0x1E);
    send(m, {0xAA});
    EXPECT_EQ(call_int(m, 0x16, {0x0000}).ax, 0x1E41);  // caps: upper
    EXPECT_EQ(call_int(m, 0x16, {0x0000}).ax, 0x1E61);  // caps and shift: lower
    tap(m, 0x45);
    tap(m, 0x47);
    EXPECT_EQ(call_int(m, 0x16, {0x0000}).ax, 0x4737);  // num lock: digit
    tap(m, 0x47, true);
    EXPECT_EQ(call_int(m, 0x16, {0x1000}).ax, 0x47E0);  // the grey key ignores num lock
    tap(m, 0x52, true);
    EXPECT_EQ(bda8(m, KEEL_BDA(shift_flags)) & 0x80, 0x80);  // insert toggled
    EXPECT_EQ(bda8(m, KEEL_BDA(kbd_leds)) & 0x07, 0x06);     // num and caps LEDs
}

// Every key of the US layout's letter and symbol rows under Caps Lock and
// Shift: Caps Lock changes the letters only, and Shift inverts it; digits
// and symbols follow Shift alone.
TEST(Keyboard, CapsLockAndShiftOverTheWholeLayout) {
    const struct {
        std::uint8_t scan;
        char plain, shifted;
    } keys[] = {
        {0x02, '1', '!'},  {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
        {0x07, '6', '^'},  {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
        {0x0C, '-', '_'},  {0x0D, '=', '+'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
        {0x13, 'r', 'R'},  {0x14, 't', 'T'}, {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
        {0x18, 'o', 'O'},  {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
        {0x1F, 's', 'S'},  {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
        {0x24, 'j', 'J'},  {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
        {0x29, '`', '~'},  {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
        {0x2F, 'v', 'V'},  {0x30, 'b', 'B'}, {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
        {0x34, '.', '>'},  {0x35, '/', '?'}, {0x39, ' ', ' '},
    };
    for (bool caps : {false, true}) {
        for (bool shift : {false, true}) {
            Machine m(testing::test_config());
            if (caps) tap(m, 0x3A);
            if (shift) send(m, {0x2A});
            for (const auto& k : keys) {
                tap(m, k.scan);
                const bool letter = k.plain >= 'a' && k.plain <= 'z';
                const char want = (letter ? caps != shift : shift) ? k.shifted : k.plain;
                EXPECT_EQ(call_int(m, 0x16, {0x0000}).ax, (k.scan << 8) | static_cast<std::uint8_t>(want))
                    << "scan " << std::hex << int(k.scan) << " caps " << caps << " shift " << shift;
            }
        }
    }
}

TEST(Keyboard, ShiftStatusFunctions) {
    Machine m(testing::test_config());
    send(m, {0x46, 0x2A, 0xE0, 0x1D, 0x38});  // scroll lock held, left shift, right ctrl, left alt
    Registers r = call_int(m, 0x16, {0x1200});
    EXPECT_EQ(r.al(), 0x02 | 0x04 | 0x08 | 0x10);
    EXPECT_EQ(r.ah(), 0x02 | 0x04 | 0x10);
    EXPECT_EQ(call_int(m, 0x16, {0x0200}).al(), r.al());
    send(m, {0xAA, 0xE0, 0x9D, 0xB8, 0xC6});
    r = call_int(m, 0x16, {0x1200});
    EXPECT_EQ(r.al(), 0x10);  // scroll lock stays on
    EXPECT_EQ(r.ah(), 0x00);
    // The 84-key BIOS has no function 12h.
    MachineConfig c = testing::test_config();
    c.keyboard.enhanced = false;
    Machine old(c);
    EXPECT_EQ(call_int(old, 0x16, {0x1200, 0, 0, 0}).ax, 0x1200);
}

TEST(Keyboard, BufferWrapsAndRefusesTheSixteenthKey) {
    Machine m(testing::test_config());
    // Move head and tail near the end so that the keys wrap around.
    m.memory().write16(layout::kBiosDataSegment, KEEL_BDA(kbd_head), 0x3A);
    m.memory().write16(layout::kBiosDataSegment, KEEL_BDA(kbd_tail), 0x3A);
    constexpr std::uint8_t letters[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                        0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23};
    for (std::uint8_t k : letters) tap(m, k);
    EXPECT_EQ(bda16(m, KEEL_BDA(kbd_tail)), 0x38);  // 15 keys, wrapped
    for (int i = 0; i < 15; ++i) EXPECT_EQ(call_int(m, 0x16, {0x0000}).ah(), letters[i]) << i;
    EXPECT_TRUE(call_int(m, 0x16, {0x0100}).zero());
    // 05h stores until full, then reports 1.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(call_int(m, 0x16, {0x0500, 0, 0x3920}).al(), 0);
    EXPECT_EQ(call_int(m, 0x16, {0x0500, 0, 0x3920}).al(), 1);
}

TEST(Keyboard, WaitingReadsAskTheInputSource) {
    Machine m(testing::test_config());
    QueuedKeys keys;
    m.set_input_source(&keys);
    EXPECT_TRUE(call_int(m, 0x16, {0x0100}).zero());
    EXPECT_EQ(keys.polls, 1);
    keys.bytes = {0x1E, 0x9E};
    EXPECT_EQ(call_int(m, 0x16, {0x0000}).ax, 0x1E61);
    EXPECT_EQ(keys.waits, 1);
    // F11 is discarded by the standard read, which goes on waiting.
    keys.bytes = {0x57, 0xD7, 0x30, 0xB0};
    keys.waits = 0;
    EXPECT_EQ(call_int(m, 0x16, {0x0000}).ax, 0x3062);
    // A wait that nothing answers ends through the source.
    EXPECT_THROW(call_int(m, 0x16, {0x0000}), ProgramExit);
    // Ticks go on while a read waits.
    EXPECT_GT(bda16(m, KEEL_BDA(tick_count)), 0);
}

// Keys delivered while interrupts are disabled arrive once they are enabled;
// a hook on int 09h sees the scan code at port 60h.
struct Int09Hook final : NativeCode {
    std::uint8_t code = 0;
    FarAddress saved{};
    void run(Machine& m, Registers& r) override {
        code = m.ports().peek(0x60);
        m.execute(saved, r);
    }
};
TEST(Keyboard, Irq1WaitsForInterruptsAndReachesHooks) {
    Machine m(testing::test_config());
    Int09Hook hook;
    hook.saved = m.vector(0x09);
    m.set_vector(0x09, m.install_native(layout::kLibraryCodeSegment, hook, "hook"));
    m.cli();
    tap(m, 0x1E);
    m.sti();
    for (int i = 0; i < 100; ++i) m.safe_point();
    EXPECT_EQ(hook.code, 0x9E);
    EXPECT_EQ(call_int(m, 0x16, {0x0000}).ax, 0x1E61);
}

TEST(Keyboard, TypematicSettingsAndPortCommands) {
    Machine m(testing::test_config());
    call_int(m, 0x16, {0x0305, 0x0214});
    Registers r = call_int(m, 0x16, {0x0306});
    EXPECT_EQ(r.bh(), 2);
    EXPECT_EQ(r.bl(), 0x14);
    // The same through the keyboard's command F3h; each byte is acknowledged.
    m.cli();
    m.out8(0x60, 0xF3);
    EXPECT_EQ(m.in8(0x64) & 1, 1);
    EXPECT_EQ(m.in8(0x60), 0xFA);
    m.out8(0x60, 0x3F);  // delay 1, rate 1Fh
    EXPECT_EQ(m.in8(0x60), 0xFA);
    m.sti();
    r = call_int(m, 0x16, {0x0306});
    EXPECT_EQ(r.bh(), 1);
    EXPECT_EQ(r.bl(), 0x1F);
    EXPECT_TRUE(call_int(m, 0x16, {0x1100}).zero());  // the acknowledgements are no keys
}

// Every character the runner types comes back from the BIOS as itself.
TEST(Keyboard, KeystrokesOfEveryPrintableCharacterRoundTrip) {
    Machine m(testing::test_config());
    std::string typed;
    for (int c = 0x20; c < 0x7F; ++c) typed += static_cast<char>(c);
    typed += "\r\t\b\x1b\x01\x1a";
    for (char c : typed) {
        auto bytes = devices::keystroke_bytes(c);
        ASSERT_FALSE(bytes.empty()) << int(c);
        for (std::uint8_t b : bytes) devices::keyboard_send(m, b);
        const Registers r = call_int(m, 0x16, {0x0000});
        EXPECT_EQ(r.al(), static_cast<std::uint8_t>(c)) << int(c);
    }
    EXPECT_EQ(bda8(m, KEEL_BDA(shift_flags)) & 0x0F, 0);  // every modifier released
    EXPECT_TRUE(devices::keystroke_bytes('\x80').empty());
}

// Pointers a program left outside the buffer, or off its slots, count
// modulo the buffer as the BIOS's own wrap does; a buffer of keys the
// standard functions skip is emptied, not walked for ever. Every function
// that waits ends: with the next key typed, or with the typist's "no more".
TEST(Keyboard, BadBufferPointersAndSkippedKeysEndEveryWait) {
    struct Case {
        const char* what;
        std::uint16_t head, tail, start, end;
        bool stores;      // a key typed reaches the buffer
        bool holds_keys;  // the pointers leave F11s (which only 10h reports) in it
    };
    const Case cases[] = {
        {"tail off a slot", 0x1E, 0x21, 0x1E, 0x3E, true, true},
        {"head off a slot", 0x1F, 0x1E, 0x1E, 0x3E, true, false},
        {"head below the buffer", 0x0010, 0x1E, 0x1E, 0x3E, true, true},
        {"tail far beyond", 0x1E, 0xF001, 0x1E, 0x3E, true, true},
        {"end before start", 0x1E, 0x20, 0x3E, 0x1E, false, false},
        {"a buffer of one byte", 0x1E, 0x1E, 0x1E, 0x1F, false, false},
    };
    struct Call {
        std::uint8_t vector;
        std::uint16_t ax;
        bool waits;
    };
    const Call calls[] = {{0x16, 0x0100, false}, {0x16, 0x1100, false}, {0x16, 0x0000, true},
                          {0x16, 0x1000, true},  {0x21, 0x0700, true},  {0x21, 0x0100, true},
                          {0x21, 0x0800, true}};
    for (const Case& k : cases)
        for (const Call& c : calls) {
            SCOPED_TRACE(::testing::Message() << k.what << ", int " << std::hex << int(c.vector) << " " << c.ax);
            Machine m(testing::test_config());
            testing::CapturedDiagnostics quiet;
            m.set_diagnostics(&quiet);
            testing::Typist typist;
            m.set_input_source(&typist);
            for (std::uint16_t at = 0x1E; at < 0x3E; at += 2) m.memory().write16(0x40, at, 0x8500);
            m.memory().write16(0x40, KEEL_BDA(kbd_buffer_start), k.start);
            m.memory().write16(0x40, KEEL_BDA(kbd_buffer_end), k.end);
            m.memory().write16(0x40, KEEL_BDA(kbd_head), k.head);
            m.memory().write16(0x40, KEEL_BDA(kbd_tail), k.tail);
            typist.keys = {testing::typed('k')};
            if (!c.waits) {
                Registers r = call_int(m, c.vector, {c.ax});
                if (c.ax == 0x0100) {
                    EXPECT_TRUE(r.zero());  // only keys the enhanced functions report
                } else {
                    EXPECT_EQ(r.zero(), !k.holds_keys);
                }
                continue;
            }
            if (!k.stores) {
                EXPECT_THROW(call_int(m, c.vector, {c.ax}), testing::NoMoreKeys);
                continue;
            }
            std::uint8_t got = 0;
            try {
                got = call_int(m, c.vector, {c.ax}).al();
            } catch (const testing::NoMoreKeys&) {
                ADD_FAILURE() << "the typed key was not read";
            }
            // The enhanced read takes the first F11 itself.
            EXPECT_EQ(got, c.ax == 0x1000 && k.holds_keys ? 0x00 : 'k');
        }
}

TEST(Keyboard, CtrlBreakEmptiesTheBuffer) {
    Machine m(testing::test_config());
    tap(m, 0x1E);
    send(m, {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D});  // Ctrl+Pause, the enhanced keyboard's Break
    EXPECT_EQ(bda8(m, KEEL_BDA(break_flag)), 0x80);
    EXPECT_EQ(call_int(m, 0x16, {0x0000}).ax, 0x0000);
    EXPECT_TRUE(call_int(m, 0x16, {0x0100}).zero());
}

TEST(Keyboard, CtrlAltDelRestartsWarm) {
    Machine m(testing::test_config());
    send(m, {0x1D, 0x38});
    EXPECT_THROW(devices::keyboard_send(m, 0x53), MachineRestart);
    EXPECT_EQ(bda16(m, KEEL_BDA(reset_flag)), 0x1234);
}

}  // namespace
}  // namespace keel
