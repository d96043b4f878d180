// CHECKKEY, CHECKKEY3, GETKEY and GETKEY3: a key or a mouse click, looked
// for once or waited for.

#include <array>
#include <span>

#include "inout/calls.hpp"
#include "inout/routines.hpp"

namespace keel {
namespace {

using namespace inout;

// A button argument and the driver's number of its button, in the order the
// routine asks the driver.
struct ButtonOut {
    IntegerRef out;
    std::uint16_t button;
};

enum class Seen { kNothing, kNullKey, kKeyOrClick };

// One key-or-mouse poll: a waiting key is taken and written, and the button
// arguments are then left as they are; with no key, ascii and scan are 0
// and each button gets its press count (0 with the mouse left out).
Seen poll(Machine& m, bool mouse, IntegerRef ascii, IntegerRef scan, std::span<const ButtonOut> buttons) {
    KeyWord key{0, 0};
    const bool taken = take_key(m, key);
    ascii.set_word(m, key.ascii);
    scan.set_word(m, key.scan);
    if (taken) return key.ascii || key.scan ? Seen::kKeyOrClick : Seen::kNullKey;
    bool clicked = false;
    for (const ButtonOut& b : buttons) {
        const std::uint16_t count = mouse ? press_count(m, b.button) : 0;
        b.out.set_word(m, count);
        clicked = clicked || count != 0;
    }
    return clicked ? Seen::kKeyOrClick : Seen::kNothing;
}

// More null keys in a row than the BIOS's buffer can hold come from an
// int 16h handler that answers without a keyboard behind it.
constexpr int kMaxNullKeysInARow = 16;

// The poll again and again until it sees a key or a click. A key word 0000h
// counts as nothing. Between two empty polls the machine idles until its
// next event with interrupts enabled, so that keys, clicks and ticks arrive
// (and a live run sleeps in the host); a run with no input left to come
// ends there. Null keys are taken one after another without idling, until
// more have come than a keyboard could have typed ahead: then the machine
// idles between them too, so a handler that answers every call with a key
// word 0000h waits like an empty keyboard instead of spinning.
void wait_for_key_or_click(Machine& m, bool mouse, IntegerRef ascii, IntegerRef scan,
                           std::span<const ButtonOut> buttons) {
    const InputWait what = mouse && mouse_present(m) ? InputWait::kKeyOrMouse : InputWait::kKey;
    m.sti();
    int null_keys = 0;
    for (;;) {
        switch (poll(m, mouse, ascii, scan, buttons)) {
            case Seen::kKeyOrClick:
                return;
            case Seen::kNullKey:
                if (++null_keys < kMaxNullKeysInARow) break;  // the next key may be waiting already
                null_keys = 0;
                m.wait_for_input(what);
                break;
            case Seen::kNothing:
                null_keys = 0;
                m.wait_for_input(what);
                break;
        }
    }
}

bool watches_mouse(Machine& m, IntegerRef r) {
    return r.word(m) != 0;
}

// The buttons of the two-button routines, and of the three-button ones,
// which ask for the middle button before the right.
std::array<ButtonOut, 2> two_buttons(IntegerRef left, IntegerRef right) {
    return {{{left, button::kLeft}, {right, button::kRight}}};
}
std::array<ButtonOut, 3> three_buttons(IntegerRef left, IntegerRef middle, IntegerRef right) {
    return {{{left, button::kLeft}, {middle, button::kMiddle}, {right, button::kRight}}};
}

}  // namespace

void CHECKKEY(Machine& m, IntegerRef mouse, IntegerRef ascii, IntegerRef scan, IntegerRef left,
              IntegerRef right) {
    poll(m, watches_mouse(m, mouse), ascii, scan, two_buttons(left, right));
}

void CHECKKEY3(Machine& m, IntegerRef mouse, IntegerRef ascii, IntegerRef scan, IntegerRef left,
               IntegerRef middle, IntegerRef right) {
    poll(m, watches_mouse(m, mouse), ascii, scan, three_buttons(left, middle, right));
}

void GETKEY(Machine& m, IntegerRef mouse, IntegerRef ascii, IntegerRef scan, IntegerRef left,
            IntegerRef right) {
    wait_for_key_or_click(m, watches_mouse(m, mouse), ascii, scan, two_buttons(left, right));
}

void GETKEY3(Machine& m, IntegerRef mouse, IntegerRef ascii, IntegerRef scan, IntegerRef left,
             IntegerRef middle, IntegerRef right) {
    wait_for_key_or_click(m, watches_mouse(m, mouse), ascii, scan, three_buttons(left, middle, right));
}

}  // namespace keel
