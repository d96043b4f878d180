// The BIOS keyboard: the int 09h handler that turns scan codes into shift
// states and buffered key codes, and the int 16h services (IBM PC AT
// Technical Reference, "KB_INT" and "KEYBOARD_IO", with the enhanced
// keyboard functions of the IBM PS/2 and PC BIOS Interface Technical
// Reference).

#include "platform/devices/keyboard.hpp"

#include <array>

#include "platform/bios/bios.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::bios {
namespace {

// 0040:0017, keyboard flags 1.
namespace shift {
constexpr std::uint8_t kRight = 0x01, kLeft = 0x02, kCtrl = 0x04, kAlt = 0x08, kScroll = 0x10, kNum = 0x20,
                       kCaps = 0x40, kInsert = 0x80;
}
// 0040:0018, keyboard flags 2.
namespace shift2 {
constexpr std::uint8_t kLeftCtrl = 0x01, kLeftAlt = 0x02, kSysReqDown = 0x04, kScrollDown = 0x10,
                       kNumDown = 0x20, kCapsDown = 0x40, kInsertDown = 0x80;
}
// 0040:0096, keyboard flags 3.
namespace kbd3 {
constexpr std::uint8_t kE1 = 0x01, kE0 = 0x02, kRightCtrl = 0x04, kRightAlt = 0x08, kEnhanced = 0x10;
}

// A key's codes: scan code in the high byte, character in the low. 0: the
// combination gives nothing. A character of F0h marks a combination that
// only the enhanced functions (10h, 11h) report, as does a scan code above
// 84h; grey keys carry E0h.
struct KeyCodes {
    std::uint16_t normal, shift, ctrl, alt;
};

// Scan code set 1, codes 00h-58h, US layout.
constexpr std::array<KeyCodes, 0x59> kKeys{{
    {0, 0, 0, 0},                      // 00
    {0x011B, 0x011B, 0x011B, 0x01F0},  // 01 Esc
    {0x0231, 0x0221, 0, 0x7800},       // 02 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},  // 03 2 @
    {0x0433, 0x0423, 0, 0x7A00},       // 04 3 #
    {0x0534, 0x0524, 0, 0x7B00},       // 05 4 $
    {0x0635, 0x0625, 0, 0x7C00},       // 06 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},  // 07 6 ^
    {0x0837, 0x0826, 0, 0x7E00},       // 08 7 &
    {0x0938, 0x092A, 0, 0x7F00},       // 09 8 *
    {0x0A39, 0x0A28, 0, 0x8000},       // 0A 9 (
    {0x0B30, 0x0B29, 0, 0x8100},       // 0B 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // 0C - _
    {0x0D3D, 0x0D2B, 0, 0x8300},       // 0D = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0EF0},  // 0E Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // 0F Tab
    {0x1071, 0x1051, 0x1011, 0x1000},  // 10 q
    {0x1177, 0x1157, 0x1117, 0x1100},  // 11 w
    {0x1265, 0x1245, 0x1205, 0x1200},  // 12 e
    {0x1372, 0x1352, 0x1312, 0x1300},  // 13 r
    {0x1474, 0x1454, 0x1414, 0x1400},  // 14 t
    {0x1579, 0x1559, 0x1519, 0x1500},  // 15 y
    {0x1675, 0x1655, 0x1615, 0x1600},  // 16 u
    {0x1769, 0x1749, 0x1709, 0x1700},  // 17 i
    {0x186F, 0x184F, 0x180F, 0x1800},  // 18 o
    {0x1970, 0x1950, 0x1910, 0x1900},  // 19 p
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0},  // 1A [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0},  // 1B ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0},  // 1C Enter
    {0, 0, 0, 0},                      // 1D Ctrl
    {0x1E61, 0x1E41, 0x1E01, 0x1E00},  // 1E a
    {0x1F73, 0x1F53, 0x1F13, 0x1F00},  // 1F s
    {0x2064, 0x2044, 0x2004, 0x2000},  // 20 d
    {0x2166, 0x2146, 0x2106, 0x2100},  // 21 f
    {0x2267, 0x2247, 0x2207, 0x2200},  // 22 g
    {0x2368, 0x2348, 0x2308, 0x2300},  // 23 h
    {0x246A, 0x244A, 0x240A, 0x2400},  // 24 j
    {0x256B, 0x254B, 0x250B, 0x2500},  // 25 k
    {0x266C, 0x264C, 0x260C, 0x2600},  // 26 l
    {0x273B, 0x273A, 0, 0x27F0},       // 27 ; :
    {0x2827, 0x2822, 0, 0x28F0},       // 28 ' "
    {0x2960, 0x297E, 0, 0x29F0},       // 29 ` ~
    {0, 0, 0, 0},                      // 2A left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0},  // 2B \ |
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},  // 2C z
    {0x2D78, 0x2D58, 0x2D18, 0x2D00},  // 2D x
    {0x2E63, 0x2E43, 0x2E03, 0x2E00},  // 2E c
    {0x2F76, 0x2F56, 0x2F16, 0x2F00},  // 2F v
    {0x3062, 0x3042, 0x3002, 0x3000},  // 30 b
    {0x316E, 0x314E, 0x310E, 0x3100},  // 31 n
    {0x326D, 0x324D, 0x320D, 0x3200},  // 32 m
    {0x332C, 0x333C, 0, 0x33F0},       // 33 , <
    {0x342E, 0x343E, 0, 0x34F0},       // 34 . >
    {0x352F, 0x353F, 0, 0x35F0},       // 35 / ?
    {0, 0, 0, 0},                      // 36 right Shift
    {0x372A, 0x372A, 0x9600, 0x37F0},  // 37 keypad *
    {0, 0, 0, 0},                      // 38 Alt
    {0x3920, 0x3920, 0x3920, 0x3920},  // 39 Space
    {0, 0, 0, 0},                      // 3A Caps Lock
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // 3B F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // 3C F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // 3D F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // 3E F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // 3F F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // 40 F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // 41 F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // 42 F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // 43 F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // 44 F10
    {0, 0, 0, 0},                      // 45 Num Lock
    {0, 0, 0, 0},                      // 46 Scroll Lock
    {0x4700, 0x4737, 0x7700, 0},       // 47 keypad 7 Home
    {0x4800, 0x4838, 0x8D00, 0},       // 48 keypad 8 Up
    {0x4900, 0x4939, 0x8400, 0},       // 49 keypad 9 PgUp
    {0x4A2D, 0x4A2D, 0x8E00, 0x4AF0},  // 4A keypad -
    {0x4B00, 0x4B34, 0x7300, 0},       // 4B keypad 4 Left
    {0x4CF0, 0x4C35, 0x8F00, 0},       // 4C keypad 5
    {0x4D00, 0x4D36, 0x7400, 0},       // 4D keypad 6 Right
    {0x4E2B, 0x4E2B, 0x9000, 0x4EF0},  // 4E keypad +
    {0x4F00, 0x4F31, 0x7500, 0},       // 4F keypad 1 End
    {0x5000, 0x5032, 0x9100, 0},       // 50 keypad 2 Down
    {0x5100, 0x5133, 0x7600, 0},       // 51 keypad 3 PgDn
    {0x5200, 0x5230, 0x9200, 0},       // 52 keypad 0 Ins
    {0x5300, 0x532E, 0x9300, 0},       // 53 keypad . Del
    {0, 0, 0, 0},                      // 54 SysReq
    {0, 0, 0, 0},                      // 55
    {0, 0, 0, 0},                      // 56
    {0x8500, 0x8700, 0x8900, 0x8B00},  // 57 F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // 58 F12
}};

// The grey keys of the enhanced keyboard, sent after E0h.
struct GreyKey {
    std::uint8_t scan;
    KeyCodes codes;
};
constexpr std::array<GreyKey, 12> kGreyKeys{{
    {0x1C, {0xE00D, 0xE00D, 0xE00A, 0xA600}},  // keypad Enter
    {0x35, {0xE02F, 0xE02F, 0x9500, 0xA400}},  // keypad /
    {0x47, {0x47E0, 0x47E0, 0x77E0, 0x9700}},  // Home
    {0x48, {0x48E0, 0x48E0, 0x8DE0, 0x9800}},  // Up
    {0x49, {0x49E0, 0x49E0, 0x84E0, 0x9900}},  // PgUp
    {0x4B, {0x4BE0, 0x4BE0, 0x73E0, 0x9B00}},  // Left
    {0x4D, {0x4DE0, 0x4DE0, 0x74E0, 0x9D00}},  // Right
    {0x4F, {0x4FE0, 0x4FE0, 0x75E0, 0x9F00}},  // End
    {0x50, {0x50E0, 0x50E0, 0x91E0, 0xA000}},  // Down
    {0x51, {0x51E0, 0x51E0, 0x76E0, 0xA100}},  // PgDn
    {0x52, {0x52E0, 0x52E0, 0x92E0, 0xA200}},  // Insert
    {0x53, {0x53E0, 0x53E0, 0x93E0, 0xA300}},  // Delete
}};

// The type-ahead buffer as 0040:0080 and 0040:0082 describe it: at least
// one slot, however a program set them.
struct Ring {
    std::uint16_t start;
    std::uint16_t length;  // bytes, even
};
Ring ring(Machine& m) {
    const std::uint16_t start = bda16(m, KEEL_BDA(kbd_buffer_start));
    const std::uint16_t end = bda16(m, KEEL_BDA(kbd_buffer_end));
    const std::uint16_t length = static_cast<std::uint16_t>((end - start) & ~1u);
    return Ring{start, end > start && length >= 2 ? length : static_cast<std::uint16_t>(2)};
}

// A head or tail pointer taken modulo the buffer, on a slot, as the BIOS's
// own wrap keeps it.
std::uint16_t slot(const Ring& b, std::uint16_t p) {
    return static_cast<std::uint16_t>(b.start + (static_cast<std::uint16_t>(p - b.start) % b.length & ~1u));
}

std::uint16_t advance(const Ring& b, std::uint16_t p) {
    const std::uint16_t next = static_cast<std::uint16_t>(slot(b, p) - b.start + 2);
    return static_cast<std::uint16_t>(b.start + (next >= b.length ? 0 : next));
}

}  // namespace

// Stores a key at the tail; false when the buffer is full (one slot always
// stays free, so that head = tail means empty).
bool store_key(Machine& m, std::uint16_t code) {
    const Ring b = ring(m);
    const std::uint16_t tail = slot(b, bda16(m, KEEL_BDA(kbd_tail)));
    const std::uint16_t next = advance(b, tail);
    if (next == slot(b, bda16(m, KEEL_BDA(kbd_head)))) return false;
    set_bda16(m, tail, code);
    set_bda16(m, KEEL_BDA(kbd_tail), next);
    return true;
}

namespace {

// The pointers a program left outside the buffer (or off its slots) are put
// back on the slots they stand for, so that everyone who compares them
// sees what the BIOS sees.
bool take_key(Machine& m, std::uint16_t& code, bool remove) {
    const Ring b = ring(m);
    const std::uint16_t head = slot(b, bda16(m, KEEL_BDA(kbd_head)));
    const std::uint16_t tail = slot(b, bda16(m, KEEL_BDA(kbd_tail)));
    if (head != bda16(m, KEEL_BDA(kbd_head))) set_bda16(m, KEEL_BDA(kbd_head), head);
    if (tail != bda16(m, KEEL_BDA(kbd_tail))) set_bda16(m, KEEL_BDA(kbd_tail), tail);
    if (head == tail) return false;
    code = bda16(m, head);
    if (remove) set_bda16(m, KEEL_BDA(kbd_head), advance(b, head));
    return true;
}

void update_leds(Machine& m) {
    const std::uint8_t f = bda8(m, KEEL_BDA(shift_flags));
    std::uint8_t leds = bda8(m, KEEL_BDA(kbd_leds)) & 0xF8;
    if (f & shift::kScroll) leds |= 0x01;
    if (f & shift::kNum) leds |= 0x02;
    if (f & shift::kCaps) leds |= 0x04;
    set_bda8(m, KEEL_BDA(kbd_leds), leds);
}

bool is_letter(std::uint8_t make) {
    return (make >= 0x10 && make <= 0x19) || (make >= 0x1E && make <= 0x26) || (make >= 0x2C && make <= 0x32);
}
bool is_keypad(std::uint8_t make) {
    return make >= 0x47 && make <= 0x53 && make != 0x4A && make != 0x4E;
}
int keypad_digit(std::uint8_t make) {
    constexpr std::array<int, 13> digits{7, 8, 9, -1, 4, 5, 6, -1, 1, 2, 3, 0, -1};
    return digits[make - 0x47];
}

// Ctrl+Break: the buffer is emptied, the break flag set, int 1Bh called
// and a zero key stored.
void control_break(Machine& m) {
    set_bda16(m, KEEL_BDA(kbd_head), bda16(m, KEEL_BDA(kbd_tail)));
    set_bda8(m, KEEL_BDA(break_flag), 0x80);
    Registers r = m.cpu();
    m.interrupt(int09::kBreakVector, r);
    store_key(m, 0x0000);
}

void keyboard_interrupt(Machine& m, Registers&) {
    const std::uint8_t code = m.in8(0x60);
    std::uint8_t f3 = bda8(m, KEEL_BDA(kbd_status));
    if (code == 0xE0) {
        set_bda8(m, KEEL_BDA(kbd_status), static_cast<std::uint8_t>(f3 | kbd3::kE0));
        return;
    }
    if (code == 0xE1) {
        set_bda8(m, KEEL_BDA(kbd_status), static_cast<std::uint8_t>(f3 | kbd3::kE1));
        return;
    }
    if (code == 0xFA || code == 0xEE || code == 0xFE || code == 0x00 || code == 0xFF) return;  // replies
    const bool grey = (f3 & kbd3::kE0) != 0;
    const bool pause_seq = (f3 & kbd3::kE1) != 0;
    set_bda8(m, KEEL_BDA(kbd_status), static_cast<std::uint8_t>(f3 & ~(kbd3::kE0 | kbd3::kE1)));
    f3 = bda8(m, KEEL_BDA(kbd_status));
    if (pause_seq) {
        // E1 1D 45 (and its release half): Pause. The hold state of a real
        // BIOS, which stops the program until the next key, is not kept.
        if ((code & 0x7F) == 0x1D)
            set_bda8(m, KEEL_BDA(kbd_status), static_cast<std::uint8_t>(f3 | kbd3::kE1));
        return;
    }
    const bool release = (code & 0x80) != 0;
    const std::uint8_t make = code & 0x7F;
    std::uint8_t f1 = bda8(m, KEEL_BDA(shift_flags));
    std::uint8_t f2 = bda8(m, KEEL_BDA(shift_flags2));
    auto save = [&] {
        set_bda8(m, KEEL_BDA(shift_flags), f1);
        set_bda8(m, KEEL_BDA(shift_flags2), f2);
        set_bda8(m, KEEL_BDA(kbd_status), f3);
        update_leds(m);
    };

    // Shift keys.
    switch (make) {
        case 0x2A:
        case 0x36: {
            if (grey) return;  // the keyboard's own shift around grey keys
            const std::uint8_t bit = make == 0x2A ? shift::kLeft : shift::kRight;
            f1 = static_cast<std::uint8_t>(release ? f1 & ~bit : f1 | bit);
            save();
            return;
        }
        case 0x1D:
            if (grey)
                f3 = static_cast<std::uint8_t>(release ? f3 & ~kbd3::kRightCtrl : f3 | kbd3::kRightCtrl);
            else
                f2 = static_cast<std::uint8_t>(release ? f2 & ~shift2::kLeftCtrl : f2 | shift2::kLeftCtrl);
            f1 = static_cast<std::uint8_t>(((f2 & shift2::kLeftCtrl) || (f3 & kbd3::kRightCtrl))
                                               ? f1 | shift::kCtrl
                                               : f1 & ~shift::kCtrl);
            save();
            return;
        case 0x38: {
            if (grey)
                f3 = static_cast<std::uint8_t>(release ? f3 & ~kbd3::kRightAlt : f3 | kbd3::kRightAlt);
            else
                f2 = static_cast<std::uint8_t>(release ? f2 & ~shift2::kLeftAlt : f2 | shift2::kLeftAlt);
            const bool alt = (f2 & shift2::kLeftAlt) || (f3 & kbd3::kRightAlt);
            f1 = static_cast<std::uint8_t>(alt ? f1 | shift::kAlt : f1 & ~shift::kAlt);
            save();
            if (release && !alt) {
                // Alt + keypad digits: the code typed becomes a character.
                const std::uint8_t typed = bda8(m, KEEL_BDA(alt_keypad));
                set_bda8(m, KEEL_BDA(alt_keypad), 0);
                if (typed) store_key(m, typed);
            }
            return;
        }
        case 0x3A:
        case 0x45:
        case 0x46: {
            if (make == 0x46 && (f1 & shift::kCtrl)) {
                if (!release) control_break(m);
                return;
            }
            if (make == 0x45 && (f1 & shift::kCtrl) && !grey) return;  // Ctrl+Num Lock: pause
            const std::uint8_t lock =
                make == 0x3A ? shift::kCaps : (make == 0x45 ? shift::kNum : shift::kScroll);
            const std::uint8_t down =
                make == 0x3A ? shift2::kCapsDown : (make == 0x45 ? shift2::kNumDown : shift2::kScrollDown);
            if (release) {
                f2 = static_cast<std::uint8_t>(f2 & ~down);
            } else if (!(f2 & down)) {  // typematic repeats do not toggle again
                f2 = static_cast<std::uint8_t>(f2 | down);
                f1 ^= lock;
            }
            save();
            return;
        }
        default:
            break;
    }
    const bool ctrl = f1 & shift::kCtrl, alt = f1 & shift::kAlt;
    const bool shifted = f1 & (shift::kLeft | shift::kRight);

    // Insert toggles on its make, for the grey key and the keypad 0 when it
    // is not a digit.
    if (make == 0x52 && (grey || !(((f1 & shift::kNum) != 0) ^ shifted)) && !alt && !ctrl) {
        if (release) {
            f2 = static_cast<std::uint8_t>(f2 & ~shift2::kInsertDown);
            save();
            return;
        }
        if (!(f2 & shift2::kInsertDown)) f1 ^= shift::kInsert;
        f2 |= shift2::kInsertDown;
        save();
    }
    if (make == 0x54) {  // SysReq (Alt+Print Screen)
        f2 = static_cast<std::uint8_t>(release ? f2 & ~shift2::kSysReqDown : f2 | shift2::kSysReqDown);
        save();
        return;
    }
    if (release) return;

    if (ctrl && alt && make == 0x53) {
        // Ctrl+Alt+Del: warm restart, memory test skipped.
        set_bda16(m, KEEL_BDA(reset_flag), 0x1234);
        throw MachineRestart(true);
    }
    const bool enhanced = (f3 & kbd3::kEnhanced) != 0;
    if (make == 0x37 && ((grey && !ctrl) || (!enhanced && shifted))) {
        Registers r = m.cpu();
        m.interrupt(int05::kVector, r);  // Print Screen
        return;
    }

    KeyCodes codes{};
    if (grey) {
        bool found = false;
        for (const GreyKey& g : kGreyKeys)
            if (g.scan == make) {
                codes = g.codes;
                found = true;
            }
        if (!found) return;
    } else {
        if (make >= kKeys.size()) return;
        codes = kKeys[make];
    }

    if (alt && !grey && is_keypad(make) && keypad_digit(make) >= 0) {
        const int digit = keypad_digit(make);
        set_bda8(m, KEEL_BDA(alt_keypad),
                 static_cast<std::uint8_t>(bda8(m, KEEL_BDA(alt_keypad)) * 10 + digit));
        return;
    }

    std::uint16_t key;
    if (alt)
        key = codes.alt;
    else if (ctrl)
        key = codes.ctrl;
    else {
        bool use_shift = shifted;
        if (!grey && is_letter(make) && (f1 & shift::kCaps)) use_shift = !use_shift;
        if (!grey && is_keypad(make) && (f1 & shift::kNum)) use_shift = !use_shift;
        key = use_shift ? codes.shift : codes.normal;
    }
    if (key == 0) return;
    store_key(m, key);
}

// --- int 16h ------------------------------------------------------------------

// What the standard functions 00h and 01h make of a stored key: false when
// only the enhanced functions report it.
bool standard_code(std::uint16_t& key) {
    std::uint8_t scan = static_cast<std::uint8_t>(key >> 8), ch = static_cast<std::uint8_t>(key);
    if (scan == 0xE0) {
        scan = (ch == 0x0D || ch == 0x0A) ? 0x1C : 0x35;  // keypad Enter and /
    } else if (scan > 0x84 || (ch == 0xF0 && scan != 0)) {
        return false;
    } else if (ch == 0xE0 && scan != 0) {
        ch = 0;
    }
    key = static_cast<std::uint16_t>((scan << 8) | ch);
    return true;
}

std::uint16_t enhanced_code(std::uint16_t key) {
    if ((key & 0xFF) == 0xF0 && (key >> 8) != 0) key &= 0xFF00;
    return key;
}

bool enhanced_bios(Machine& m) {
    return m.config().keyboard.enhanced;
}

// The waits and scans of the buffer pass a safe point each turn, so that
// the clock runs and the machine can be stopped whatever the buffer holds.
void read_key(Machine& m, Registers& r, bool enhanced) {
    // The wait runs with interrupts enabled so that keys and ticks arrive.
    m.sti();
    for (;;) {
        m.safe_point();
        std::uint16_t key;
        while (!take_key(m, key, true)) m.wait_for_input();
        if (enhanced) {
            r.ax = enhanced_code(key);
            return;
        }
        if (standard_code(key)) {
            r.ax = key;
            return;
        }
    }
}

void key_status(Machine& m, Registers& r, bool enhanced) {
    m.input_polled();
    m.sti();
    m.safe_point();
    for (;;) {
        std::uint16_t key;
        if (!take_key(m, key, false)) {
            r.set_zero(true);
            return;
        }
        if (enhanced) {
            r.ax = enhanced_code(key);
            r.set_zero(false);
            return;
        }
        if (standard_code(key)) {
            r.ax = key;
            r.set_zero(false);
            return;
        }
        take_key(m, key, true);  // a key the standard functions never report
        m.safe_point();
    }
}

void fn_read(Machine& m, Registers& r) {
    read_key(m, r, false);
}
void fn_status(Machine& m, Registers& r) {
    key_status(m, r, false);
}
void fn_shift(Machine& m, Registers& r) {
    r.set_al(bda8(m, KEEL_BDA(shift_flags)));
}

void fn_typematic(Machine& m, Registers& r) {
    if (r.al() == int16::kSetTypematic) {
        m.keyboard_controller().set_typematic(
            {static_cast<std::uint8_t>(r.bh() & 3), static_cast<std::uint8_t>(r.bl() & 0x1F)});
    } else if (r.al() == int16::kGetTypematic) {
        const devices::Typematic t = m.keyboard_controller().typematic();
        r.set_bh(t.delay);
        r.set_bl(t.rate);
    }
}

void fn_store(Machine& m, Registers& r) {
    r.set_al(store_key(m, r.cx) ? 0 : 1);
}

void fn_read_enhanced(Machine& m, Registers& r) {
    if (enhanced_bios(m)) read_key(m, r, true);
}
void fn_status_enhanced(Machine& m, Registers& r) {
    if (enhanced_bios(m)) key_status(m, r, true);
}
void fn_shift_enhanced(Machine& m, Registers& r) {
    if (!enhanced_bios(m)) return;
    const std::uint8_t f2 = bda8(m, KEEL_BDA(shift_flags2));
    const std::uint8_t f3 = bda8(m, KEEL_BDA(kbd_status));
    std::uint8_t ah = 0;
    if (f2 & shift2::kLeftCtrl) ah |= 0x01;
    if (f2 & shift2::kLeftAlt) ah |= 0x02;
    if (f3 & kbd3::kRightCtrl) ah |= 0x04;
    if (f3 & kbd3::kRightAlt) ah |= 0x08;
    if (f2 & shift2::kScrollDown) ah |= 0x10;
    if (f2 & shift2::kNumDown) ah |= 0x20;
    if (f2 & shift2::kCapsDown) ah |= 0x40;
    if (f2 & shift2::kSysReqDown) ah |= 0x80;
    r.set_al(bda8(m, KEEL_BDA(shift_flags)));
    r.set_ah(ah);
}

// A function the keyboard BIOS does not have: the registers come back as
// they went.
void fn_unknown(Machine& m, Registers& r) {
    report_unknown_function(m, int16::kVector, r.ah());
}

constexpr ServiceTable kServices{{
                                     {int16::kRead, fn_read},
                                     {int16::kStatus, fn_status},
                                     {int16::kShiftFlags, fn_shift},
                                     {int16::kTypematic, fn_typematic},
                                     {int16::kStore, fn_store},
                                     {int16::kReadEnhanced, fn_read_enhanced},
                                     {int16::kStatusEnhanced, fn_status_enhanced},
                                     {int16::kShiftFlagsEnhanced, fn_shift_enhanced},
                                 },
                                 fn_unknown};

void keyboard_service(Machine& m, Registers& r) {
    kServices.dispatch(m, r, r.ah());
}

}  // namespace

void install_keyboard(Machine& m) {
    m.set_vector(int09::kVector,
                 m.install_native(layout::kBiosSegment, keyboard_interrupt, "BIOS: keyboard (int 09h)"));
    m.set_vector(int16::kVector, m.install_native(layout::kBiosSegment, keyboard_service,
                                                  "BIOS: keyboard services (int 16h)"));
    constexpr std::uint16_t start = KEEL_BDA(kbd_buffer);
    constexpr std::uint16_t end = static_cast<std::uint16_t>(start + sizeof(BiosDataArea::kbd_buffer));
    set_bda16(m, KEEL_BDA(kbd_buffer_start), start);
    set_bda16(m, KEEL_BDA(kbd_buffer_end), end);
    set_bda16(m, KEEL_BDA(kbd_head), start);
    set_bda16(m, KEEL_BDA(kbd_tail), start);
    set_bda8(m, KEEL_BDA(shift_flags), 0);
    set_bda8(m, KEEL_BDA(shift_flags2), 0);
    set_bda8(m, KEEL_BDA(kbd_status), m.config().keyboard.enhanced ? kbd3::kEnhanced : 0);
}

}  // namespace keel::bios
