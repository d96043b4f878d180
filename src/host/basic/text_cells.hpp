#pragma once
// The screen's text cells as PRINT, INPUT, CLS, the KEY line and SCREEN()
// reach them: through the video BIOS (int 10h functions 06h, 08h and 09h
// at its cursor), or, while the Hercules card shows graphics, which its
// BIOS knows nothing of, as the run time draws them itself: 80 x 25 cells
// of 9 x 14 pixels on the graphics page, each glyph of the ROM's 8 x 14
// font in the cell's first eight columns (the ninth repeats the eighth for
// the line-drawing codes C0h-DFh, as the card's text mode does). The 25th
// row begins at line 336: the card shows 348 lines, so its last two lie in
// the page's memory unseen. The cursor stays the BIOS's, in its data area.

#include <cstdint>

namespace keel {
class Machine;
}

namespace keel::basic {

class TextCells {
  public:
    // hercules_page: the graphics page (0 or 1) text is drawn on while the
    // card is in graphics.
    TextCells(Machine& m, int hercules_page) : m_(m), page_(hercules_page) {}

    // True while text goes to the Hercules graphics page.
    bool hercules() const;
    // `count` copies of c from the cursor on, in the attribute (a graphics
    // mode's colour; on the Hercules page bit 0 lights the glyph's pixels
    // and the rest of the cell is cleared).
    void write(std::uint8_t c, std::uint8_t attribute, int count = 1);
    // The character at the cursor (AL) and its attribute (AH). In graphics
    // the character whose glyph matches the cell, 0 when none does.
    std::uint16_t read();
    // Scrolls the window of rows top-bottom, columns left-right (from 0)
    // up by `lines`, 0 blanking it. Text modes blank with the attribute;
    // graphics modes to the background, colour 0.
    void scroll_up(int lines, std::uint8_t attribute, int top, int left, int bottom, int right);

    static constexpr int kCellWidth = 9, kCellHeight = 14;

  private:
    Machine& m_;
    int page_;
};

}  // namespace keel::basic
