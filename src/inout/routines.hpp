#pragma once
// The public routines of the module INOUT.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// Key reads and checks that never wait (inout/key_reads.cpp).
void BIOSINKEY(Machine& m, IntegerRef ascii, IntegerRef scan);
void DOSINKEY(Machine& m, IntegerRef code, IntegerRef kind);
void SCANKEY(Machine& m, IntegerRef code, IntegerRef kind);
void KEYPRESS(Machine& m, IntegerRef waiting);
void CLRKBD(Machine& m);

// A key or a click, looked for or waited for (inout/key_waits.cpp).
void CHECKKEY(Machine& m, IntegerRef mouse, IntegerRef ascii, IntegerRef scan, IntegerRef left,
              IntegerRef right);
void CHECKKEY3(Machine& m, IntegerRef mouse, IntegerRef ascii, IntegerRef scan, IntegerRef left,
               IntegerRef middle, IntegerRef right);
void GETKEY(Machine& m, IntegerRef mouse, IntegerRef ascii, IntegerRef scan, IntegerRef left,
            IntegerRef right);
void GETKEY3(Machine& m, IntegerRef mouse, IntegerRef ascii, IntegerRef scan, IntegerRef left,
             IntegerRef middle, IntegerRef right);

// Shift and lock flags (inout/shift_flags.cpp).
void GETKBD(Machine& m, IntegerRef insert, IntegerRef caps, IntegerRef num, IntegerRef scroll);
void GETKBD1(Machine& m, IntegerRef left_shift, IntegerRef right_shift, IntegerRef ctrl, IntegerRef alt);
void GETKBD2(Machine& m, IntegerRef left_shift, IntegerRef right_shift, IntegerRef left_ctrl,
             IntegerRef right_ctrl, IntegerRef left_alt, IntegerRef right_alt);
void SETKBD(Machine& m, IntegerRef insert, IntegerRef caps, IntegerRef num, IntegerRef scroll);

// Typematic rate and the keyboard's kind (inout/keyboard_type.cpp).
void SPEEDKEY(Machine& m, IntegerRef delay, IntegerRef rate);
void KBDTYPE(Machine& m, IntegerRef enhanced);

// The enhanced-keyboard filter on int 16h (inout/enhanced_filter.cpp).
void ENHKBD(Machine& m, IntegerRef on);

// Keys stuffed into the type-ahead buffer (inout/typein.cpp).
void TYPEIN(Machine& m, StringRef keys);

// The mouse: presence, pointer, buttons (inout/mouse_buttons.cpp).
void MMCHECK(Machine& m, IntegerRef buttons);
void MMCURSORON(Machine& m);
void MMCURSOROFF(Machine& m);
void MMBUTTON(Machine& m, IntegerRef left, IntegerRef right);
void MMBUTTON3(Machine& m, IntegerRef left, IntegerRef middle, IntegerRef right);
void MMCLICK(Machine& m, IntegerRef left, IntegerRef right);
void MMCLICK3(Machine& m, IntegerRef left, IntegerRef middle, IntegerRef right);

// The pointer's place and range (inout/mouse_position.cpp).
void MMGETLOC(Machine& m, IntegerRef x, IntegerRef y);
void MMSETLOC(Machine& m, IntegerRef x, IntegerRef y);
void MMSETRANGE(Machine& m, IntegerRef min_x, IntegerRef min_y, IntegerRef max_x, IntegerRef max_y);
void GETMOUSELOC(Machine& m, IntegerRef row, IntegerRef column);
void SETMOUSELOC(Machine& m, IntegerRef row, IntegerRef column);

// The driver's version, light pen and saved state (inout/mouse_driver_state.cpp).
void GETMOUSEVER(Machine& m, IntegerRef major, IntegerRef minor, IntegerRef type, IntegerRef irq);
void MOUSEPEN(Machine& m, IntegerRef on);
void MOUSEBUFFER(Machine& m, IntegerRef size);
void MOUSESAVE(Machine& m, StringRef buffer);
void MOUSEREST(Machine& m, StringRef buffer);

// Graphics pointer shapes (inout/pointer_shapes.cpp).
void MOUSECURSOR(Machine& m, IntegerRef shape);

// The module's table of public routines (inout/routines.cpp).
std::span<const Routine> inout_routines();

}  // namespace keel
