// TYPEIN: a string of keys placed in the BIOS type-ahead buffer as if they
// had been typed, each with the scan code of the key that types it on the
// US keyboard (ASCII_TO_SCAN).

#include <array>

#include "inout/calls.hpp"
#include "inout/routines.hpp"
#include "platform/bios/data_area_access.hpp"

namespace keel {
namespace {

using namespace inout;

// ASCII_TO_SCAN: the scan code stored with each character. The key that
// produces it, with or without Shift; control characters take the letter
// or symbol key pressed with Ctrl (so 8, 9 and 13 get the keys of H, I and
// M, and 27 that of the left bracket, not Backspace, Tab, Enter or Esc);
// 0 and 127 to 255 get 0.
constexpr std::array<std::uint8_t, 256> make_ascii_to_scan() {
    std::array<std::uint8_t, 256> t{};
    struct Row {
        const char* keys;
        std::uint8_t first;
    };
    // The US layout's rows, unshifted then shifted, from their first scan code.
    constexpr Row rows[] = {{"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02}, {"qwertyuiop[]", 0x10},
                            {"QWERTYUIOP{}", 0x10}, {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E},
                            {"\\zxcvbnm,./", 0x2B}, {"|ZXCVBNM<>?", 0x2B}};
    for (const Row& r : rows)
        for (int i = 0; r.keys[i]; ++i)
            t[static_cast<unsigned char>(r.keys[i])] = static_cast<std::uint8_t>(r.first + i);
    t[' '] = 0x39;
    for (int c = 1; c <= 26; ++c) t[c] = t['a' + c - 1];
    t[27] = t['['];
    t[28] = t['\\'];
    t[29] = t[']'];
    t[30] = t['6'];
    t[31] = t['-'];
    return t;
}
constexpr std::array<std::uint8_t, 256> kAsciiToScan = make_ascii_to_scan();
static_assert(kAsciiToScan['a'] == 0x1E && kAsciiToScan['A'] == 0x1E && kAsciiToScan[13] == 0x32);
static_assert(kAsciiToScan[8] == 0x23 && kAsciiToScan[9] == 0x17 && kAsciiToScan[27] == 0x1A);
static_assert(kAsciiToScan[0] == 0 && kAsciiToScan[127] == 0 && kAsciiToScan[255] == 0);

// The default buffer at 0040:001E-003D: 16 slots, of which 15 hold keys
// (head equal to tail means empty).
constexpr std::uint16_t kFirstSlot = 0x001E;
constexpr int kMaxKeys = 15;

}  // namespace

void TYPEIN(Machine& m, StringRef keys) {
    const TextBlock t = keys.text(m);
    if (t.length == 0) return;
    Memory& mem = m.memory();
    // No keystroke may land between the head and the tail.
    m.cli();
    bios::set_bda16(m, KEEL_BDA(kbd_head), kFirstSlot);
    std::uint16_t slot = kFirstSlot;
    int stored = 0;
    for (std::uint16_t i = 0; i < t.length && stored < kMaxKeys; ++i, ++stored) {
        const std::uint8_t c = mem.read8(t.segment, static_cast<std::uint16_t>(t.offset + i));
        std::uint16_t word;
        if (c != 0) {
            word = static_cast<std::uint16_t>(kAsciiToScan[c] << 8 | c);
        } else {
            // CHR$(0) and a scan code: an extended key; a last CHR$(0)
            // alone is dropped.
            if (++i == t.length) break;
            word = static_cast<std::uint16_t>(mem.read8(t.segment, static_cast<std::uint16_t>(t.offset + i))
                                              << 8);
        }
        bios::set_bda16(m, slot, word);
        slot = static_cast<std::uint16_t>(slot + 2);
    }
    bios::set_bda16(m, KEEL_BDA(kbd_tail), slot);
    m.sti();
}

}  // namespace keel
