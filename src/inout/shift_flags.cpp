// GETKBD, GETKBD1, GETKBD2 and SETKBD: the shift and lock state the BIOS
// keeps in its data area, read and changed.

#include "inout/calls.hpp"
#include "inout/routines.hpp"
#include "platform/bios/data_area_access.hpp"

namespace keel {
namespace {

using namespace inout;

// 0040:0017, as int 09h keeps it and int 16h 02h and 12h report it in AL.
namespace shift {
constexpr std::uint8_t kRightShift = 0x01, kLeftShift = 0x02, kCtrl = 0x04, kAlt = 0x08;
constexpr std::uint8_t kScrollLock = 0x10, kNumLock = 0x20, kCapsLock = 0x40, kInsert = 0x80;
constexpr std::uint8_t kLockBits = kScrollLock | kNumLock | kCapsLock | kInsert;
}  // namespace shift
// AH of int 16h 12h: the keys held, left and right apart.
namespace held {
constexpr std::uint8_t kLeftCtrl = 0x01, kLeftAlt = 0x02, kRightCtrl = 0x04, kRightAlt = 0x08;
}

std::uint8_t shift_flags(Machine& m) {
    return bios::bda8(m, KEEL_BDA(shift_flags));
}

// GETKBD2 writes 1 and 0, not BASIC's -1.
void set_bit(Machine& m, IntegerRef out, std::uint8_t byte, std::uint8_t bit) {
    out.set(m, (byte & bit) ? 1 : 0);
}

}  // namespace

void GETKBD(Machine& m, IntegerRef insert, IntegerRef caps, IntegerRef num, IntegerRef scroll) {
    const std::uint8_t f = shift_flags(m);
    set_truth(m, insert, f & shift::kInsert);
    set_truth(m, caps, f & shift::kCapsLock);
    set_truth(m, num, f & shift::kNumLock);
    set_truth(m, scroll, f & shift::kScrollLock);
}

void GETKBD1(Machine& m, IntegerRef left_shift, IntegerRef right_shift, IntegerRef ctrl, IntegerRef alt) {
    const std::uint8_t f = shift_flags(m);
    set_truth(m, left_shift, f & shift::kLeftShift);
    set_truth(m, right_shift, f & shift::kRightShift);
    set_truth(m, ctrl, f & shift::kCtrl);
    set_truth(m, alt, f & shift::kAlt);
}

void GETKBD2(Machine& m, IntegerRef left_shift, IntegerRef right_shift, IntegerRef left_ctrl,
             IntegerRef right_ctrl, IntegerRef left_alt, IntegerRef right_alt) {
    const Registers in = registers_for(m, bios::int16::kShiftFlagsEnhanced);
    Registers r = keyboard_bios(m, in);
    // A BIOS without the function returns AX as it went. No BIOS that has
    // it can answer 1200h: left Alt held (AH bit 1) always comes with Alt
    // down in AL. Such a BIOS reports nothing held.
    if (r.ax == in.ax) r.ax = 0;
    set_bit(m, left_shift, r.al(), shift::kLeftShift);
    set_bit(m, right_shift, r.al(), shift::kRightShift);
    set_bit(m, left_ctrl, r.ah(), held::kLeftCtrl);
    set_bit(m, right_ctrl, r.ah(), held::kRightCtrl);
    set_bit(m, left_alt, r.ah(), held::kLeftAlt);
    set_bit(m, right_alt, r.ah(), held::kRightAlt);
}

void SETKBD(Machine& m, IntegerRef insert, IntegerRef caps, IntegerRef num, IntegerRef scroll) {
    std::uint8_t locks = 0;
    if (insert.word(m)) locks |= shift::kInsert;
    if (caps.word(m)) locks |= shift::kCapsLock;
    if (num.word(m)) locks |= shift::kNumLock;
    if (scroll.word(m)) locks |= shift::kScrollLock;
    // No keystroke may land between the read and the write.
    m.cli();
    const std::uint8_t f = shift_flags(m);
    bios::set_bda8(m, KEEL_BDA(shift_flags), static_cast<std::uint8_t>((f & ~shift::kLockBits) | locks));
    m.sti();
}

}  // namespace keel
