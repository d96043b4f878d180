// MMCHECK, MMCURSORON, MMCURSOROFF, MMBUTTON, MMBUTTON3, MMCLICK and
// MMCLICK3: the driver's presence, the pointer shown or hidden, and the
// buttons held and pressed.

#include "inout/calls.hpp"
#include "inout/routines.hpp"

namespace keel {
namespace {

using namespace inout;

// AX of function 00h from a driver that failed its reset.
constexpr std::uint16_t kResetFailed = 0;

std::uint16_t button_status(Machine& m) {
    return mouse_driver(m, mouse_fn::kPositionAndButtons).bx;
}

}  // namespace

void MMCHECK(Machine& m, IntegerRef buttons) {
    // The vector through DOS; a zero segment is no driver, and nothing is
    // called.
    Registers v = registers_for(m, dos::fn::kGetVector, kMouseVector);
    v = dos_call(m, v);
    if (v.es == 0) {
        buttons.set(m, 0);
        return;
    }
    Registers r = m.cpu();
    r.ax = mouse_fn::kReset;
    m.interrupt(kMouseVector, r);
    buttons.set_word(m, r.ax == kResetFailed ? 0 : r.bx);
}

void MMCURSORON(Machine& m) {
    mouse_driver(m, mouse_fn::kShowPointer);
}

void MMCURSOROFF(Machine& m) {
    mouse_driver(m, mouse_fn::kHidePointer);
}

void MMBUTTON(Machine& m, IntegerRef left, IntegerRef right) {
    const std::uint16_t held = button_status(m);
    set_truth(m, left, held & button::kLeftBit);
    set_truth(m, right, held & button::kRightBit);
}

void MMBUTTON3(Machine& m, IntegerRef left, IntegerRef middle, IntegerRef right) {
    const std::uint16_t held = button_status(m);
    set_truth(m, left, held & button::kLeftBit);
    set_truth(m, middle, held & button::kMiddleBit);
    set_truth(m, right, held & button::kRightBit);
}

void MMCLICK(Machine& m, IntegerRef left, IntegerRef right) {
    left.set_word(m, press_count(m, button::kLeft));
    right.set_word(m, press_count(m, button::kRight));
}

void MMCLICK3(Machine& m, IntegerRef left, IntegerRef middle, IntegerRef right) {
    left.set_word(m, press_count(m, button::kLeft));
    right.set_word(m, press_count(m, button::kRight));
    middle.set_word(m, press_count(m, button::kMiddle));
}

}  // namespace keel
