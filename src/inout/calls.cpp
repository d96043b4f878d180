/*
 * Takes keys without blocking, and keeps mouse calls from reaching an absent driver.
 */
#include "inout/calls.hpp"

namespace keel::inout {

bool take_key(Machine& m, KeyWord& key) {
    if (keyboard_bios(m, bios::int16::kStatus).zero()) return false;
    // On an empty buffer this call would wait for a key.
    const Registers r = keyboard_bios(m, bios::int16::kRead);
    key = KeyWord{r.al(), r.ah()};
    return true;
}

Registers mouse_driver(Machine& m, Registers r) {
    if (!mouse_present(m)) {
        r.ax = r.bx = r.cx = r.dx = 0;
        return r;
    }
    m.interrupt(kMouseVector, r);
    return r;
}

}  // namespace keel::inout
