/*
 * Declares the calls a program makes to print, clear, scroll, recolour, save and restore text
 * screens, all working on the emulated machine passed as m. Numbers, strings and arrays come as
 * references, and the recolouring, row-editing and screen-copying bodies read them through m, as a
 * byte or a word, when they run. Those bodies keep nothing between calls: each looks up the video
 * segment afresh from the CRT port in the BIOS data area and counts rows and columns from 1.
 * vidt_routines returns a span, which does not own the table behind it.
 */
#pragma once
// The public routines of the module VIDT.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// Video state (vidt/video_state.cpp).
void GETVIDMODE(Machine& m, IntegerRef mode, IntegerRef columns, IntegerRef page);
void GETCRT(Machine& m, IntegerRef colour);
void GETROWS(Machine& m, IntegerRef rows);
void GETEGA(Machine& m, IntegerRef kind, IntegerRef memory);
void GETVGA(Machine& m, IntegerRef present);

// Attributes and rectangle sizes (vidt/attributes.cpp).
void CALCATTR(Machine& m, IntegerRef foreground, IntegerRef background, IntegerRef attribute);
void UNCALCATTR(Machine& m, IntegerRef foreground, IntegerRef background, IntegerRef attribute);
void CALCSIZE(Machine& m, IntegerRef top, IntegerRef left, IntegerRef bottom, IntegerRef right,
              IntegerRef cells);

// Cursor shape and blinking (vidt/cursor.cpp).
void CURSORINFO(Machine& m, IntegerRef visible, IntegerRef start_line, IntegerRef end_line,
                IntegerRef max_line);
void BLINK(Machine& m, IntegerRef enable);

// Direct printing into video memory (vidt/direct_print.cpp).
void QPRINT(Machine& m, StringRef text, IntegerRef row, WordValue column, IntegerRef page, IntegerRef fast);
void XQPRINT(Machine& m, StringRef text, IntegerRef row, IntegerRef column, IntegerRef attribute,
             IntegerRef page, IntegerRef fast);
void XQPRINTOVER(Machine& m, StringRef text, IntegerRef row, IntegerRef column, IntegerRef attribute,
                 IntegerRef page, IntegerRef fast);
void HILITE(Machine& m, IntegerRef row, IntegerRef first_column, IntegerRef last_column,
            IntegerRef attribute);

// Printing through the video BIOS (vidt/bios_print.cpp).
void BIGPRINT(Machine& m, StringRef text, StringRef drawing, IntegerRef row, IntegerRef column,
              IntegerRef attribute);
void BKSPACE(Machine& m, IntegerRef row, IntegerRef column);

// Inserting and deleting cells in a row (vidt/row_edit.cpp).
void INSCHR(Machine& m, IntegerRef row, IntegerRef column);
// Moves the cells right of the column one place left, attributes included, then writes a blank
// into the character byte of the row's last cell, whose attribute stays. With 80 columns, row 1
// and column 10, the 70 cells from index 10 on move to index 9 on, and index 79 gets the blank. In
// column 80 nothing moves and that cell alone is blanked.
void DELCHR(Machine& m, IntegerRef row, IntegerRef column);

// Clearing through the video BIOS (vidt/clear.cpp).
void CLREOL(Machine& m);
void CLREOP(Machine& m);
void CLRSOL(Machine& m);
void CLRSOP(Machine& m);
void CLRCOLS(Machine& m, IntegerRef first_column, IntegerRef last_column);

// Scrolling windows and lines through the video BIOS (vidt/scroll.cpp).
void SCROLL(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2, IntegerRef lines);
void BKSCROLL(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2, IntegerRef lines);
void INSLINE(Machine& m, IntegerRef row, IntegerRef attribute);
void DELLINE(Machine& m, IntegerRef row, IntegerRef attribute);

// Sideways scrolling in video memory (vidt/side_scroll.cpp).
void LSCROLL(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2, IntegerRef columns);
void RSCROLL(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2, IntegerRef columns);

// Attributes changed in place (vidt/recolor.cpp).
void RECOLOR(Machine& m, IntegerRef old_attribute, IntegerRef new_attribute);
// Both corners belong to the window, and corners in the wrong order change nothing. Row 2, column
// 3 on page 0 is cell 82, so its attribute byte lies at offset 165. A colour screen with fast 0
// waits for the retrace before each cell; otherwise whole runs are stored at once. A monochrome
// screen ignores both page and fast.
void RECOLORAREA(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2, IntegerRef attribute,
                 IntegerRef page, IntegerRef fast);

// Screen-clearing effects (vidt/effects.cpp).
void FADEOUT(Machine& m, IntegerRef attribute);
void DISSOLVE(Machine& m, IntegerRef attribute);
void SPLIT(Machine& m);

// Screen save and restore (vidt/screen_copy.cpp).
void SCRSAVE(Machine& m, ArrayRef array, IntegerRef page, IntegerRef fast);
// Reads 4000 bytes from the start of the array's data, whatever the array's size, so the array has
// to be at least that long.
void SCRREST(Machine& m, ArrayRef array, IntegerRef page, IntegerRef fast);
// Takes the buffer as a segment and offset, both full 16-bit words, in place of an array; the copy
// is otherwise that of SCRSAVE.
void DSCRSAVE(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef page, IntegerRef fast);
void DSCRREST(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef page, IntegerRef fast);
// Packs the rectangle into the array row after row, without the gaps the screen has between them.
// Rows 5 to 7 and columns 10 to 19 make 3 rows of 10 cells, 60 bytes in all. The page start is the
// page times the BIOS page size, not the fixed 4096 bytes of RECOLORAREA.
void GETSCREEN(Machine& m, ArrayRef array, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2,
               IntegerRef page, IntegerRef fast);
// The array carries no dimensions, so the picture comes back in shape only if the width matches
// the one it was saved with; the position may differ.
void PUTSCREEN(Machine& m, ArrayRef array, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2,
               IntegerRef page, IntegerRef fast);
void DGETSCREEN(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef r1, IntegerRef c1,
                IntegerRef r2, IntegerRef c2, IntegerRef page, IntegerRef fast);
void DPUTSCREEN(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef r1, IntegerRef c1,
                IntegerRef r2, IntegerRef c2, IntegerRef page, IntegerRef fast);

// Screen compression (vidt/scrunch.cpp).
void SCRUNCH(Machine& m, IntegerRef screen_segment, IntegerRef screen_offset, IntegerRef output_segment,
             IntegerRef output_offset, IntegerRef length);
void UNSCRUNCH(Machine& m, IntegerRef screen_segment, IntegerRef screen_offset, IntegerRef input_segment,
               IntegerRef input_offset);

// Virtual screens in the program's memory (vidt/virtual_screen.cpp).
void DCLEAR(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef attribute);
void DCLEARSS(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef attribute, IntegerRef rows,
              IntegerRef columns);
void DXQPRINT(Machine& m, IntegerRef segment, IntegerRef offset, StringRef text, IntegerRef row,
              IntegerRef column, IntegerRef attribute);
void DRECOLOR(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef old_attribute,
              IntegerRef new_attribute);
void DRECOLORAREA(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef r1, IntegerRef c1,
                  IntegerRef r2, IntegerRef c2, IntegerRef attribute);
void GETLINE(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef row, StringRef text,
             IntegerRef length);

// Text through DOS (vidt/console.cpp).
void DMPRINT(Machine& m, StringRef text);
void XMPRINT(Machine& m, StringRef text, StringRef table, IntegerRef row, IntegerRef column);
void MWINDOW(Machine& m, IntegerRef r1, IntegerRef c1, IntegerRef r2, IntegerRef c2);
void MPRINT(Machine& m, StringRef text);

// ANSI escape sequences through DOS (vidt/ansi.cpp).
void DOSCLS(Machine& m);
void DOSCLREOL(Machine& m);
void DOSCOLOR(Machine& m, IntegerRef foreground, IntegerRef background);
void DOSLOCATE(Machine& m, IntegerRef row, IntegerRef column);

// The module's table of public routines (vidt/routines.cpp).
std::span<const Routine> vidt_routines();

}  // namespace keel
