// GETMOUSEVER, MOUSEPEN, MOUSEBUFFER, MOUSESAVE and MOUSEREST: the driver's
// version, light-pen emulation, and its state saved into a string and taken
// back from it.

#include "inout/calls.hpp"
#include "inout/routines.hpp"

namespace keel {
namespace {

using namespace inout;

// A byte of two BCD digits as the number they write: 26h is 26.
std::uint16_t bcd_value(std::uint8_t b) {
    return static_cast<std::uint16_t>((b >> 4) * 10 + (b & 0x0F));
}

// Function 15h: the bytes the driver needs for its state.
std::uint16_t state_size(Machine& m) {
    return mouse_driver(m, mouse_fn::kStateSize).bx;
}

// Function 16h or 17h with ES:DX at the string's text. A string shorter
// than the driver's state is left alone: the driver would write past its
// end, over the program's other variables, or take its state from them.
void transfer_state(Machine& m, StringRef buffer, std::uint16_t function) {
    if (!mouse_present(m)) return;
    const TextBlock t = buffer.text(m);
    if (t.length == 0 || t.length < state_size(m)) return;
    Registers r = m.cpu();
    r.ax = function;
    r.es = t.segment;
    r.dx = t.offset;
    mouse_driver(m, r);
}

}  // namespace

void GETMOUSEVER(Machine& m, IntegerRef major, IntegerRef minor, IntegerRef type, IntegerRef irq) {
    const Registers r = mouse_driver(m, mouse_fn::kVersion);
    major.set_word(m, bcd_value(r.bh()));
    minor.set_word(m, bcd_value(r.bl()));
    type.set_word(m, r.ch());
    irq.set_word(m, r.cl());
}

void MOUSEPEN(Machine& m, IntegerRef on) {
    mouse_driver(m, on.word(m) != 0 ? mouse_fn::kLightPenOn : mouse_fn::kLightPenOff);
}

void MOUSEBUFFER(Machine& m, IntegerRef size) {
    size.set_word(m, state_size(m));
}

void MOUSESAVE(Machine& m, StringRef buffer) {
    transfer_state(m, buffer, mouse_fn::kSaveState);
}

void MOUSEREST(Machine& m, StringRef buffer) {
    transfer_state(m, buffer, mouse_fn::kRestoreState);
}

}  // namespace keel
