#pragma once
// What the keyboard and mouse routines of the module INOUT share: their
// calls of the keyboard BIOS (int 16h), of DOS (int 21h) and of the mouse
// driver (int 33h), each made as the routine's own INT instruction makes it,
// with the caller's registers and the function in AH (AX for the mouse).
// The public routines are in keel:: (inout/routines.hpp); these helpers are
// the module's and live in keel::inout.

#include <cstdint>

#include "frame/args.hpp"
#include "platform/bios/codes.hpp"
#include "platform/dos/codes.hpp"
#include "platform/machine.hpp"

namespace keel::inout {

// The caller's registers with AH and AL set, as a routine loads them before
// its INT.
inline Registers registers_for(Machine& m, std::uint8_t ah, std::uint8_t al = 0) {
    Registers r = m.cpu();
    r.ax = static_cast<std::uint16_t>(ah << 8 | al);
    return r;
}

// INT 16h.
inline Registers keyboard_bios(Machine& m, Registers r) {
    m.interrupt(bios::int16::kVector, r);
    return r;
}
inline Registers keyboard_bios(Machine& m, std::uint8_t function) {
    return keyboard_bios(m, registers_for(m, function));
}

// INT 21h.
inline Registers dos_call(Machine& m, Registers r) {
    m.interrupt(dos::kServicesVector, r);
    return r;
}

// A key word the BIOS holds: scan code in the high byte, character in the low.
struct KeyWord {
    std::uint8_t ascii;
    std::uint8_t scan;
};

// Function 01h, then 00h when it reports a key: the key taken from the
// buffer, or false with nothing taken.
bool take_key(Machine& m, KeyWord& key);

// -1 for true and 0 for false, BASIC's truth values.
inline void set_truth(Machine& m, IntegerRef out, bool value) {
    out.set(m, value ? -1 : 0);
}

// ---- the mouse driver ----

constexpr std::uint8_t kMouseVector = 0x33;

// Functions of the Microsoft mouse driver interface, in AX.
namespace mouse_fn {
constexpr std::uint16_t kReset = 0x00;
constexpr std::uint16_t kShowPointer = 0x01;
constexpr std::uint16_t kHidePointer = 0x02;
constexpr std::uint16_t kPositionAndButtons = 0x03;
constexpr std::uint16_t kSetPosition = 0x04;
constexpr std::uint16_t kPressData = 0x05;
constexpr std::uint16_t kHorizontalRange = 0x07;
constexpr std::uint16_t kVerticalRange = 0x08;
constexpr std::uint16_t kGraphicsPointer = 0x09;
constexpr std::uint16_t kLightPenOn = 0x0D;
constexpr std::uint16_t kLightPenOff = 0x0E;
constexpr std::uint16_t kStateSize = 0x15;
constexpr std::uint16_t kSaveState = 0x16;
constexpr std::uint16_t kRestoreState = 0x17;
constexpr std::uint16_t kVersion = 0x24;
}  // namespace mouse_fn

// The driver's button numbers (BX of function 05h) and their bits in the
// button-status word of function 03h.
namespace button {
constexpr std::uint16_t kLeft = 0, kRight = 1, kMiddle = 2;
constexpr std::uint16_t kLeftBit = 0x01, kRightBit = 0x02, kMiddleBit = 0x04;
}  // namespace button

// Whether a driver answers int 33h: the vector's segment is not 0, the
// test MMCHECK makes through DOS.
inline bool mouse_present(Machine& m) {
    return m.vector(kMouseVector).segment != 0;
}

// INT 33h with the function in AX. Without a driver no call is made, since
// a call through a zero vector would run the vector table as code, and the
// registers come back 0: the routines then write 0 to what they would have
// read from the driver, and the routines that only set something do
// nothing.
Registers mouse_driver(Machine& m, Registers r);
inline Registers mouse_driver(Machine& m, std::uint16_t function, std::uint16_t bx = 0, std::uint16_t cx = 0,
                              std::uint16_t dx = 0) {
    Registers r = m.cpu();
    r.ax = function;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    return mouse_driver(m, r);
}

// Function 05h for one button: the presses since the driver's last report
// on it (which the driver then clears).
inline std::uint16_t press_count(Machine& m, std::uint16_t which) {
    return mouse_driver(m, mouse_fn::kPressData, which).bx;
}

}  // namespace keel::inout
