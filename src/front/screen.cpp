/*
 * Decodes a text page's raw cursor lines and attribute bytes into what a terminal can show: a
 * cursor kind, and a pair of colours with blink and underline for one cell. Both functions only
 * read the snapshot and keep no state between calls.
 */
#include "front/screen.hpp"

namespace keel::front {
namespace {

constexpr std::uint8_t kCursorHiddenBit = 0x20;
constexpr std::uint8_t kCursorLineMask = 0x1F;

// The MDA's monitor shows three levels: off, normal and intense.
constexpr Rgb kMonoOff{0x00, 0x00, 0x00};
constexpr Rgb kMonoNormal{0xAA, 0xAA, 0xAA};
constexpr Rgb kMonoIntense{0xFF, 0xFF, 0xFF};

}  // namespace

CursorKind cursor_kind(const TextScreen& s) {
    if (s.cursor_start & kCursorHiddenBit) return CursorKind::kHidden;
    if (s.cursor.row < 0 || s.cursor.row >= s.rows || s.cursor.column < 0 || s.cursor.column >= s.columns)
        return CursorKind::kHidden;
    const int start = s.cursor_start & kCursorLineMask;
    const int end = s.cursor_end & kCursorLineMask;
    const int height = s.cursor_scale > 0 ? s.cursor_scale : 8;
    if (start > end || start >= height) return CursorKind::kHidden;
    return start * 2 >= height ? CursorKind::kUnderline : CursorKind::kBlock;
}

CellLook cell_look(const TextScreen& s, int row, int column) {
    std::uint8_t attr = s.at(row, column).attr;
    // The pointer alters the attribute before it is decoded, so colours, blink and underline all
    // follow from the changed byte.
    if (s.pointer && s.pointer->row == row && s.pointer->column == column) attr ^= kPointerAttrXor;
    const bool bit7 = (attr & 0x80) != 0;
    CellLook look;
    look.blink = s.blink && bit7;
    if (s.mono) {
        // IBM Monochrome Display Adapter: background 7 with foreground 0 is
        // reverse video; foreground 0 otherwise is invisible; foreground 1
        // with background 0 is underlined; bit 3 is intensity.
        const int fg = attr & 0x07;
        const int bg = (attr >> 4) & 0x07;
        const bool intense = (attr & 0x08) != 0;
        const Rgb on = intense ? kMonoIntense : kMonoNormal;
        const Rgb back = (!s.blink && bit7) ? kMonoNormal : kMonoOff;
        if (bg == 7 && fg == 0) {
            look.fg = intense ? kMonoNormal : kMonoOff;
            look.bg = (!s.blink && bit7) ? kMonoIntense : kMonoNormal;
        } else if (fg == 0) {
            look.fg = back;
            look.bg = back;
        } else {
            look.fg = on;
            look.bg = back;
            look.underline = (fg == 1 && bg == 0);
        }
        return look;
    }
    look.fg = s.palette[attr & 0x0F];
    // Bit 7 means either blink or a bright background. 9Eh is colour 14 on 1, blinking, with blink
    // on, and colour 14 on 9 with it off.
    const int bg = ((attr >> 4) & 0x07) | ((!s.blink && bit7) ? 0x08 : 0);
    look.bg = s.palette[bg];
    return look;
}

}  // namespace keel::front
