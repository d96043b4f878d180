#pragma once
// A picture of the machine's display at one moment, taken without side
// effects, and shared by the terminal renderer and the PNG writer: either a
// text page (cells of character and attribute, cursor, blink switch) or a
// graphics screen (one palette index per pixel and the palette).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace keel::front {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// The sixteen colours of the CGA and of the default EGA/VGA palette, in the
// PC's numbering (0 black, 1 blue, ... 6 brown, 7 white, 8-15 bright forms).
constexpr std::array<Rgb, 16> kPcColours = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// One character cell of a text page, as in video memory.
struct Cell {
    std::uint8_t ch = 0x20;
    std::uint8_t attr = 0x07;
    friend constexpr bool operator==(Cell, Cell) = default;
};

struct CellPosition {
    int row = 0, column = 0;  // 0-based
    friend constexpr bool operator==(CellPosition, CellPosition) = default;
};

enum class CursorKind { kHidden, kUnderline, kBlock };

struct TextScreen {
    std::uint8_t mode = 3;
    int columns = 80;
    int rows = 25;
    std::vector<Cell> cells = std::vector<Cell>(80 * 25);  // row by row
    CellPosition cursor;
    // The cursor's scan lines (start, with bit 5 meaning hidden, and end):
    // the CRT controller's when the adapter is known, counted in the
    // character's own lines, or else as the BIOS keeps them (0040:0061,
    // 0040:0060) with the number of lines they count in (8 on a CGA and
    // under the EGA/VGA cursor emulation, 14 on the MDA); and the height of
    // the characters on the screen.
    std::uint8_t cursor_start = 6, cursor_end = 7;
    int cursor_scale = 8;
    int char_height = 8;
    bool blink = true;  // attribute bit 7 blinks; otherwise bright background
    bool mono = false;  // MDA attributes (underline, intensity, reverse)
    // The width of a character cell in dots: 9 on the MDA and Hercules
    // cards and in the VGA's text modes, 8 elsewhere. With line graphics on,
    // the 9th dot of characters C0h-DFh repeats the 8th (so that box
    // drawing joins); otherwise it is background.
    int dot_width = 8;
    bool line_graphics = false;
    std::optional<CellPosition> pointer;  // where the mouse driver shows its pointer
    std::array<Rgb, 16> palette = kPcColours;

    Cell& at(int row, int column) { return cells[static_cast<std::size_t>(row * columns + column)]; }
    const Cell& at(int row, int column) const { return cells[static_cast<std::size_t>(row * columns + column)]; }
    friend bool operator==(const TextScreen&, const TextScreen&) = default;
};

struct PixelScreen {
    std::uint8_t mode = 0x13;
    std::string name;  // "EGA 640x350 16 colours", for the status line
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // palette indexes, row by row
    std::array<Rgb, 256> palette{};
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    friend bool operator==(const PixelScreen&, const PixelScreen&) = default;
};

using Screen = std::variant<TextScreen, PixelScreen>;

// How the cursor looks: hidden when bit 5 of the start line is set, when its
// start line lies below its end line or the cell height, or when it stands
// off the page; an underline when it covers only the lower part of the cell.
CursorKind cursor_kind(const TextScreen& s);

// The colours and decorations a text cell shows, after the blink switch, the
// monochrome attribute rules and the mouse pointer are applied.
struct CellLook {
    Rgb fg, bg;
    bool blink = false;
    bool underline = false;
    friend constexpr bool operator==(CellLook, CellLook) = default;
};
CellLook cell_look(const TextScreen& s, int row, int column);

// The attribute change with which the mouse driver's default text pointer
// shows a cell (screen mask FFFFh, cursor mask 7700h: the colours inverted).
constexpr std::uint8_t kPointerAttrXor = 0x77;

}  // namespace keel::front
