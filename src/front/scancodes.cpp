/*
 * Turns a USB HID keyboard usage into the bytes a PC keyboard sends in scan code set 1. A table
 * built at compile time holds one make code and an E0h flag per usage; set1_key looks a key up in
 * it, and set1_bytes adds the prefix and the break bit. Pause and Print Screen are handled ahead
 * of the lookup because their bytes depend on the held modifiers. Nothing is remembered between
 * calls, so the caller passes in the modifier state each time.
 */
#include "front/scancodes.hpp"

#include <array>

namespace keel::front {
namespace {

constexpr std::uint8_t kE0 = 0xE0, kE1 = 0xE1, kBreakBit = 0x80;
constexpr std::uint8_t kCtrlMake = 0x1D, kNumLockMake = 0x45, kScrollLockMake = 0x46;
// Two of these codes also belong to ordinary keys: 2Ah is left Shift and 37h is keypad *. The E0h
// sent before them here is what tells them apart.
constexpr std::uint8_t kFakeShift = 0x2A, kPrintScreenMake = 0x37, kSysRqMake = 0x54;

// The code alone does not identify a key: Home and keypad 7 are both 47h and differ only in the
// extended flag.
struct Entry {
    std::uint8_t code;
    bool extended;
};
// Code 0 marks a usage without a key, which works because no key in the table has make code 0.
constexpr Entry kNone{0, false};

// By usage, 0 to 231 (USB HID Usage Tables, keyboard page 07h).
constexpr std::array<Entry, 232> make_table() {
    std::array<Entry, 232> t{};
    for (auto& e : t) e = kNone;
    // a-z
    constexpr std::uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    // Usages run alphabetically but make codes follow the key positions, hence the list: c is i =
    // 2, usage 6, code 2Eh.
    for (int i = 0; i < 26; ++i) t[static_cast<std::size_t>(4 + i)] = {letters[i], false};
    // 1-9, 0
    for (int i = 0; i < 10; ++i)
        t[static_cast<std::size_t>(30 + i)] = {static_cast<std::uint8_t>(0x02 + i), false};
    // Usages 70 and 72 are left out on purpose, so set1_key finds nothing for Print Screen and
    // Pause.
    constexpr std::pair<int, Entry> plain[] = {
        {40, {0x1C, false}},  // Enter
        {41, {0x01, false}},  // Esc
        {42, {0x0E, false}},  // Backspace
        {43, {0x0F, false}},  // Tab
        {44, {0x39, false}},  // Space
        {45, {0x0C, false}},  // - _
        {46, {0x0D, false}},  // = +
        {47, {0x1A, false}},  // [ {
        {48, {0x1B, false}},  // ] }
        {49, {0x2B, false}},  // backslash |
        {50, {0x2B, false}},  // the ISO keyboard's # ~, where \ is on the US one
        {51, {0x27, false}},  // ; :
        {52, {0x28, false}},  // ' "
        {53, {0x29, false}},  // ` ~
        {54, {0x33, false}},  // , <
        {55, {0x34, false}},  // . >
        {56, {0x35, false}},  // / ?
        {57, {0x3A, false}},  // Caps Lock
        {68, {0x57, false}},  // F11
        {69, {0x58, false}},  // F12
        {71, {kScrollLockMake, false}},
        {73, {0x52, true}},  // Insert
        {74, {0x47, true}},  // Home
        {75, {0x49, true}},  // Page Up
        {76, {0x53, true}},  // Delete
        {77, {0x4F, true}},  // End
        {78, {0x51, true}},  // Page Down
        {79, {0x4D, true}},  // Right
        {80, {0x4B, true}},  // Left
        {81, {0x50, true}},  // Down
        {82, {0x48, true}},  // Up
        {83, {kNumLockMake, false}},
        {84, {0x35, true}},    // keypad /
        {85, {0x37, false}},   // keypad *
        {86, {0x4A, false}},   // keypad -
        {87, {0x4E, false}},   // keypad +
        {88, {0x1C, true}},    // keypad Enter
        {89, {0x4F, false}},   // keypad 1 End
        {90, {0x50, false}},   // keypad 2 Down
        {91, {0x51, false}},   // keypad 3 PgDn
        {92, {0x4B, false}},   // keypad 4 Left
        {93, {0x4C, false}},   // keypad 5
        {94, {0x4D, false}},   // keypad 6 Right
        {95, {0x47, false}},   // keypad 7 Home
        {96, {0x48, false}},   // keypad 8 Up
        {97, {0x49, false}},   // keypad 9 PgUp
        {98, {0x52, false}},   // keypad 0 Ins
        {99, {0x53, false}},   // keypad . Del
        {100, {0x56, false}},  // the ISO keyboard's key beside left Shift
        {224, {kCtrlMake, false}},
        {225, {0x2A, false}},  // left Shift
        {226, {0x38, false}},  // left Alt
        {228, {kCtrlMake, true}},
        {229, {0x36, false}},  // right Shift
        {230, {0x38, true}},   // right Alt
    };
    for (const auto& [u, e] : plain) t[static_cast<std::size_t>(u)] = e;
    // F1-F10
    for (int i = 0; i < 10; ++i)
        t[static_cast<std::size_t>(58 + i)] = {static_cast<std::uint8_t>(0x3B + i), false};
    return t;
}

// Being constexpr, a usage of 232 or more added to the list above stops the build instead of
// writing past the array.
constexpr std::array<Entry, 232> kTable = make_table();

}  // namespace

std::optional<Set1Key> set1_key(int usage) {
    // The range check has to precede the cast, which would turn a negative usage into a huge
    // index.
    if (usage < 0 || usage >= static_cast<int>(kTable.size())) return std::nullopt;
    const Entry e = kTable[static_cast<std::size_t>(usage)];
    if (e.code == 0) return std::nullopt;
    return Set1Key{e.code, e.extended};
}

std::vector<std::uint8_t> set1_bytes(int usage, bool down, HeldModifiers held) {
    if (usage == usage::kPause) {
        // Both Pause sequences below already contain their own break codes, so the release adds
        // nothing, with or without Ctrl.
        if (!down) return {};
        if (held.ctrl)
            return {kE0, kScrollLockMake, kE0, static_cast<std::uint8_t>(kScrollLockMake | kBreakBit)};
        return {kE1,
                kCtrlMake,
                kNumLockMake,
                kE1,
                static_cast<std::uint8_t>(kCtrlMake | kBreakBit),
                static_cast<std::uint8_t>(kNumLockMake | kBreakBit)};
    }
    if (usage == usage::kPrintScreen) {
        // Alt is tested first and so wins over Shift and Ctrl when several are held.
        if (held.alt) return {static_cast<std::uint8_t>(down ? kSysRqMake : kSysRqMake | kBreakBit)};
        const std::uint8_t code =
            down ? kPrintScreenMake : static_cast<std::uint8_t>(kPrintScreenMake | kBreakBit);
        if (held.shift || held.ctrl) return {kE0, code};
        if (down) return {kE0, kFakeShift, kE0, code};
        // The release mirrors the press: the shift make goes out before the key's make, and its
        // break after the key's break.
        return {kE0, code, kE0, static_cast<std::uint8_t>(kFakeShift | kBreakBit)};
    }
    const std::optional<Set1Key> key = set1_key(usage);
    if (!key) return {};
    // Make codes in the table stay below 80h, so bit 7 is free to mark a release: right Ctrl
    // (usage 228) going up gives 1Dh | 80h = 9Dh, sent as E0 9D.
    const std::uint8_t code = down ? key->code : static_cast<std::uint8_t>(key->code | kBreakBit);
    if (key->extended) return {kE0, code};
    return {code};
}

}  // namespace keel::front
