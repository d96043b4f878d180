// ENHKBD and its filter on int 16h, ENHKBD_HOOK, which turns the standard
// keyboard functions into their enhanced forms for every reader of the
// keyboard: read key 00h into 10h, key status 01h into 11h, shift status
// 02h into 12h, so that the keys only a 101/102-key keyboard has (F11, F12,
// the grey cursor keys apart from the keypad's) reach programs that use
// the standard functions, the BIOS-style routines and BASIC's INKEY$ alike.

#include "inout/calls.hpp"
#include "inout/routines.hpp"
#include "platform/bios/data_area_access.hpp"

namespace keel {
namespace {

using namespace inout;

constexpr std::uint8_t kEnhancedOffset = 0x10;
// 0040:0096 bit 4: the BIOS found a 101/102-key keyboard, and has the
// enhanced functions.
constexpr std::uint8_t kEnhancedKeyboard = 0x10;

// What ENHKBD keeps between its calls.
struct FilterState {
    // The int 16h vector the filter replaced, valid while it is installed.
    FarAddress previous{};
    // 1 while the filter is in the int 16h chain.
    std::uint8_t installed = 0;
    // Whether it changes the functions. A filter removed while another
    // hook lay on top of it stays in the chain, passing every call on, so
    // that the other hook keeps working.
    bool translating = false;
};

// ENHKBD_HOOK: entered for every int 16h call in the system. It passes
// control on by a far jump, so the saved handler's results, flags and
// return go straight back to the caller. A BIOS without the enhanced
// keyboard would not know the functions it makes, and gets the call as it
// was made.
void enhkbd_hook(Machine& m, Registers& r) {
    const FilterState& f = m.module_state<FilterState>();
    if (f.translating && r.ah() <= bios::int16::kShiftFlags &&
        (bios::bda8(m, KEEL_BDA(kbd_status)) & kEnhancedKeyboard))
        r.set_ah(static_cast<std::uint8_t>(r.ah() + kEnhancedOffset));
    m.execute(f.previous, r);
}

FarAddress hook_address(Machine& m) {
    return m.library_entry(enhkbd_hook, "ENHKBD_HOOK: the enhanced-keyboard filter (int 16h)");
}

// DOS function 35h.
FarAddress keyboard_vector(Machine& m) {
    Registers r = registers_for(m, dos::fn::kGetVector, bios::int16::kVector);
    r = dos_call(m, r);
    return FarAddress{r.bx, r.es};
}

// DOS function 25h.
void set_keyboard_vector(Machine& m, FarAddress to) {
    Registers r = registers_for(m, dos::fn::kSetVector, bios::int16::kVector);
    r.ds = to.segment;
    r.dx = to.offset;
    dos_call(m, r);
}

}  // namespace

void ENHKBD(Machine& m, IntegerRef on) {
    FilterState& f = m.module_state<FilterState>();
    if (on.word(m) != 0) {
        if (!f.installed) {
            f.previous = keyboard_vector(m);
            set_keyboard_vector(m, hook_address(m));
            f.installed = 1;
        }
        f.translating = true;
        return;
    }
    if (!f.installed) return;
    f.translating = false;
    if (keyboard_vector(m) != hook_address(m)) return;  // another hook lies on top
    set_keyboard_vector(m, f.previous);
    f.installed = 0;
}

}  // namespace keel
