#pragma once
// The public routines of the module VIDG.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// Text in the CGA's graphics modes, on the screen or in a virtual screen in
// far memory, and clearing a virtual screen (vidg/cga_text.cpp).
void GQPRINT(Machine& m, StringRef text, IntegerRef row, IntegerRef column, IntegerRef unused);
void DGQPRINT(Machine& m, IntegerRef segment, IntegerRef offset, StringRef text, IntegerRef row,
              IntegerRef column);
void GXQPRINT(Machine& m, StringRef text, IntegerRef row, IntegerRef column, IntegerRef colour,
              IntegerRef unused);
void DGXQPRINT(Machine& m, IntegerRef segment, IntegerRef offset, StringRef text, IntegerRef row,
               IntegerRef column, IntegerRef colour);
void GXQPRINT1(Machine& m, StringRef text, IntegerRef row, IntegerRef column, IntegerRef foreground,
               IntegerRef background, IntegerRef unused);
void DGXQPRINT1(Machine& m, IntegerRef segment, IntegerRef offset, StringRef text, IntegerRef row,
                IntegerRef column, IntegerRef foreground, IntegerRef background);
void DGCLEAR(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef colour);

// Text in the EGA/VGA 16-colour modes (vidg/ega_text.cpp).
void EXQPRINTC(Machine& m, StringRef text, IntegerRef row, IntegerRef column, IntegerRef foreground,
               IntegerRef background);

// Whole graphics screens to far memory and back (vidg/screen_save.cpp).
void GRAFSAVE(Machine& m, IntegerRef segment, IntegerRef offset);
void GRAFREST(Machine& m, IntegerRef segment, IntegerRef offset);
void EGASAVE7(Machine& m, IntegerRef segment, IntegerRef offset);
void EGAREST7(Machine& m, IntegerRef segment, IntegerRef offset);
void EGASAVE8(Machine& m, IntegerRef segment, IntegerRef offset);
void EGAREST8(Machine& m, IntegerRef segment, IntegerRef offset);
void EGASAVE9(Machine& m, IntegerRef segment1, IntegerRef offset1, IntegerRef segment2, IntegerRef offset2);
void EGAREST9(Machine& m, IntegerRef segment1, IntegerRef offset1, IntegerRef segment2, IntegerRef offset2);
void VGASAVE13(Machine& m, IntegerRef segment, IntegerRef offset);
void VGAREST13(Machine& m, IntegerRef segment, IntegerRef offset);

// Colour registers (vidg/palette.cpp).
void GETVGACOLOR(Machine& m, IntegerRef colour_register, IntegerRef red, IntegerRef green, IntegerRef blue);
void SETVGACOLOR(Machine& m, IntegerRef colour_register, IntegerRef red, IntegerRef green, IntegerRef blue);
void SETCGACOLOR(Machine& m, IntegerRef value);

// The Hercules card's graphics page: mode, clearing, pixels, lines and
// text (vidg/hercules.cpp). HTESTPIXEL is the library's one FUNCTION.
void HMODE(Machine& m, IntegerRef on);
void HCLS(Machine& m, IntegerRef colour);
void HSETPIXEL(Machine& m, IntegerRef x, IntegerRef y, IntegerRef colour);
std::int16_t HTESTPIXEL(Machine& m, IntegerRef x, IntegerRef y);
void HLINE(Machine& m, IntegerRef x1, IntegerRef y1, IntegerRef x2, IntegerRef y2, IntegerRef colour);
void HPRINT(Machine& m, StringRef text, IntegerRef row, IntegerRef column);

// The module's table of public routines (vidg/routines.cpp).
std::span<const Routine> vidg_routines();

}  // namespace keel
