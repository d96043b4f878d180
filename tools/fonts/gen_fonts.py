#!/usr/bin/env python3
"""Builds src/platform/bios/fonts_data.cpp, the ROM character sets, and
src/vidg/font8x8_data.cpp, the graphics printers' own 8x8 set.

The glyphs are keel's own design: ascii5x8.txt draws codes 20h-7Eh in a
5-dot-wide cell; the rest of code page 437 is derived here (accented letters
from their base letters with a mark, line and block graphics from their
strokes, Greek and symbols from the nearest drawn shapes). The 8x14 and 8x16
sets are the 8x8 set scaled in height. Run from the repository root.
"""
import os

here = os.path.dirname(os.path.abspath(__file__))
g8 = [[0] * 8 for _ in range(256)]
for line in open(os.path.join(here, "ascii5x8.txt")):
    parts = line.split()
    if not parts:
        continue
    code = int(parts[0], 16)
    for r, row in enumerate(parts[1:9]):
        g8[code][r] = sum(1 << (6 - i) for i, c in enumerate(row) if c == "#")


def copy(dst, src):
    g8[dst] = list(g8[src])


def marked(dst, base, mark):
    """A base letter pushed down one row, with a mark above it."""
    rows = list(g8[ord(base)])
    if rows[0] == 0 and rows[1] == 0:  # lower case: room above
        rows = rows[:]
    else:
        rows = [0] + rows[:7]
    marks = {"acute": 0x08, "grave": 0x20, "uml": 0x28, "circ": 0x10, "ring": 0x10, "tilde": 0x28, "ced": 0}
    if mark == "ced":
        rows = list(g8[ord(base)])
        rows[7] = 0x10
    else:
        rows[0] = marks[mark] if mark != "circ" else 0x28
        if mark == "circ":
            rows[0] = 0x10
            rows[1] = rows[1] | 0x28 if rows[1] == 0 else rows[1]
    g8[dst] = rows


# Control codes 01h-1Fh and 7Fh: simple pictures.
pictures = {
    0x01: [0x3C, 0x42, 0xA5, 0x81, 0xA5, 0x99, 0x42, 0x3C],
    0x02: [0x3C, 0x7E, 0xDB, 0xFF, 0xDB, 0xE7, 0x7E, 0x3C],
    0x03: [0x6C, 0xFE, 0xFE, 0xFE, 0x7C, 0x38, 0x10, 0x00],
    0x04: [0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00],
    0x05: [0x38, 0x38, 0xFE, 0xFE, 0xD6, 0x10, 0x38, 0x00],
    0x06: [0x10, 0x38, 0x7C, 0xFE, 0xFE, 0x54, 0x38, 0x00],
    0x07: [0x00, 0x00, 0x18, 0x3C, 0x3C, 0x18, 0x00, 0x00],
    0x08: [0xFF, 0xFF, 0xE7, 0xC3, 0xC3, 0xE7, 0xFF, 0xFF],
    0x09: [0x00, 0x3C, 0x66, 0x42, 0x42, 0x66, 0x3C, 0x00],
    0x0A: [0xFF, 0xC3, 0x99, 0xBD, 0xBD, 0x99, 0xC3, 0xFF],
    0x0B: [0x0F, 0x03, 0x05, 0x7D, 0x84, 0x84, 0x84, 0x78],
    0x0C: [0x3C, 0x42, 0x42, 0x42, 0x3C, 0x18, 0x7E, 0x18],
    0x0D: [0x3F, 0x21, 0x3F, 0x20, 0x20, 0x60, 0xE0, 0xC0],
    0x0E: [0x3F, 0x21, 0x3F, 0x21, 0x23, 0x67, 0xE6, 0xC0],
    0x0F: [0x18, 0xDB, 0x3C, 0xE7, 0xE7, 0x3C, 0xDB, 0x18],
    0x10: [0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00],
    0x11: [0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00],
    0x12: [0x18, 0x3C, 0x7E, 0x18, 0x18, 0x7E, 0x3C, 0x18],
    0x13: [0x24, 0x24, 0x24, 0x24, 0x24, 0x00, 0x24, 0x00],
    0x14: [0x7F, 0x92, 0x92, 0x72, 0x12, 0x12, 0x12, 0x00],
    0x15: [0x3E, 0x40, 0x3C, 0x42, 0x3C, 0x02, 0x7C, 0x00],
    0x16: [0x00, 0x00, 0x00, 0x00, 0x7E, 0x7E, 0x7E, 0x00],
    0x17: [0x18, 0x3C, 0x7E, 0x18, 0x7E, 0x3C, 0x18, 0xFF],
    0x18: [0x18, 0x3C, 0x7E, 0x18, 0x18, 0x18, 0x18, 0x00],
    0x19: [0x18, 0x18, 0x18, 0x18, 0x7E, 0x3C, 0x18, 0x00],
    0x1A: [0x00, 0x08, 0x0C, 0xFE, 0x0C, 0x08, 0x00, 0x00],
    0x1B: [0x00, 0x10, 0x30, 0xFE, 0x30, 0x10, 0x00, 0x00],
    0x1C: [0x00, 0x00, 0x80, 0x80, 0x80, 0xFE, 0x00, 0x00],
    0x1D: [0x00, 0x24, 0x42, 0xFF, 0x42, 0x24, 0x00, 0x00],
    0x1E: [0x00, 0x10, 0x38, 0x7C, 0xFE, 0xFE, 0x00, 0x00],
    0x1F: [0x00, 0xFE, 0xFE, 0x7C, 0x38, 0x10, 0x00, 0x00],
    0x7F: [0x00, 0x10, 0x28, 0x44, 0x82, 0x82, 0xFE, 0x00],
}
for c, rows in pictures.items():
    g8[c] = rows

# 80h-A8h: accented letters and currency, from their base letters.
accents = {
    0x80: ("C", "ced"), 0x81: ("u", "uml"), 0x82: ("e", "acute"), 0x83: ("a", "circ"),
    0x84: ("a", "uml"), 0x85: ("a", "grave"), 0x86: ("a", "ring"), 0x87: ("c", "ced"),
    0x88: ("e", "circ"), 0x89: ("e", "uml"), 0x8A: ("e", "grave"), 0x8B: ("i", "uml"),
    0x8C: ("i", "circ"), 0x8D: ("i", "grave"), 0x8E: ("A", "uml"), 0x8F: ("A", "ring"),
    0x90: ("E", "acute"), 0x93: ("o", "circ"), 0x94: ("o", "uml"), 0x95: ("o", "grave"),
    0x96: ("u", "circ"), 0x97: ("u", "grave"), 0x98: ("y", "uml"), 0x99: ("O", "uml"),
    0x9A: ("U", "uml"), 0xA0: ("a", "acute"), 0xA1: ("i", "acute"), 0xA2: ("o", "acute"),
    0xA3: ("u", "acute"), 0xA4: ("n", "tilde"), 0xA5: ("N", "tilde"),
}
for c, (base, mark) in accents.items():
    marked(c, base, mark)
similar = {0x91: "e", 0x92: "E", 0x9B: "c", 0x9C: "L", 0x9D: "Y", 0x9E: "P", 0x9F: "f",
           0xA6: "a", 0xA7: "o", 0xA8: "?", 0xA9: "-", 0xAA: "-", 0xAB: "%", 0xAC: "%",
           0xAD: "!", 0xAE: "<", 0xAF: ">",
           0xE0: "a", 0xE1: "B", 0xE2: "r", 0xE3: "n", 0xE4: "E", 0xE5: "o", 0xE6: "u",
           0xE7: "t", 0xE8: "0", 0xE9: "0", 0xEA: "O", 0xEB: "d", 0xEC: "8", 0xED: "0",
           0xEE: "e", 0xEF: "n", 0xF0: "=", 0xF1: "+", 0xF2: ">", 0xF3: "<", 0xF4: "|",
           0xF5: "|", 0xF6: "/", 0xF7: "~", 0xF8: "o", 0xF9: ".", 0xFA: ".", 0xFB: "v",
           0xFC: "n", 0xFD: "2"}
for c, base in similar.items():
    copy(c, ord(base))
g8[0xA8] = list(reversed(g8[ord("?")]))[1:] + [0]
g8[0xAD] = list(reversed(g8[ord("!")]))[1:] + [0]
g8[0xF8] = [0x38, 0x44, 0x44, 0x38, 0, 0, 0, 0]
g8[0xF9] = [0, 0, 0, 0x18, 0x18, 0, 0, 0]
g8[0xFA] = [0, 0, 0, 0, 0x18, 0, 0, 0]
g8[0xFD] = [0x30, 0x48, 0x10, 0x20, 0x78, 0, 0, 0]
g8[0xFE] = [0, 0, 0x3C, 0x3C, 0x3C, 0x3C, 0, 0]
g8[0xFF] = [0] * 8

# B0h-B2h shades, DBh-DFh blocks.
g8[0xB0] = [0x22, 0x88] * 4
g8[0xB1] = [0x55, 0xAA] * 4
g8[0xB2] = [0xDD, 0x77] * 4
g8[0xDB] = [0xFF] * 8
g8[0xDC] = [0] * 4 + [0xFF] * 4
g8[0xDD] = [0xF0] * 8
g8[0xDE] = [0x0F] * 8
g8[0xDF] = [0xFF] * 4 + [0] * 4

# B3h-DAh: line graphics. Each code: strokes (up, down, left, right), each
# 0 none, 1 single, 2 double.
lines = {
    0xB3: (1, 1, 0, 0), 0xB4: (1, 1, 1, 0), 0xB5: (1, 1, 2, 0), 0xB6: (2, 2, 1, 0),
    0xB7: (0, 2, 1, 0), 0xB8: (0, 1, 2, 0), 0xB9: (2, 2, 2, 0), 0xBA: (2, 2, 0, 0),
    0xBB: (0, 2, 2, 0), 0xBC: (2, 0, 2, 0), 0xBD: (2, 0, 1, 0), 0xBE: (1, 0, 2, 0),
    0xBF: (0, 1, 1, 0), 0xC0: (1, 0, 0, 1), 0xC1: (1, 0, 1, 1), 0xC2: (0, 1, 1, 1),
    0xC3: (1, 1, 0, 1), 0xC4: (0, 0, 1, 1), 0xC5: (1, 1, 1, 1), 0xC6: (1, 1, 0, 2),
    0xC7: (2, 2, 0, 1), 0xC8: (2, 0, 0, 2), 0xC9: (0, 2, 0, 2), 0xCA: (2, 0, 2, 2),
    0xCB: (0, 2, 2, 2), 0xCC: (2, 2, 0, 2), 0xCD: (0, 0, 2, 2), 0xCE: (2, 2, 2, 2),
    0xCF: (1, 0, 2, 2), 0xD0: (2, 0, 1, 1), 0xD1: (0, 1, 2, 2), 0xD2: (0, 2, 1, 1),
    0xD3: (2, 0, 0, 1), 0xD4: (1, 0, 0, 2), 0xD5: (0, 1, 0, 2), 0xD6: (0, 2, 0, 1),
    0xD7: (2, 2, 1, 1), 0xD8: (1, 1, 2, 2), 0xD9: (1, 0, 1, 0), 0xDA: (0, 1, 0, 1),
}


def line_glyph(height, up, down, left, right):
    """Line graphics through the cell's centre (column 3, row height/2 - 1).

    A double stroke is drawn as the outline of a three-dot band, so that
    double strokes meet in proper corners and crossings; a single stroke is
    a one-dot line that stops at the outer rail of a double stroke across it.
    """
    mid = height // 2 - 1
    band = [[False] * 8 for _ in range(height)]
    vertical_single = 1 in (up, down)
    horizontal_single = 1 in (left, right)
    vertical_double = 2 in (up, down)
    horizontal_double = 2 in (left, right)

    def fill(x0, x1, y0, y1, grid):
        for y in range(max(0, y0), min(height - 1, y1) + 1):
            for x in range(max(0, x0), min(7, x1) + 1):
                grid[y][x] = True

    if up == 2:
        fill(2, 4, 0, mid if horizontal_single else mid + 1, band)
    if down == 2:
        fill(2, 4, mid if horizontal_single else mid - 1, height - 1, band)
    if left == 2:
        fill(0, 3 if vertical_single else 4, mid - 1, mid + 1, band)
    if right == 2:
        fill(3 if vertical_single else 2, 7, mid - 1, mid + 1, band)

    def filled(x, y):
        if x < 0 or x > 7 or y < 0 or y >= height:
            return True  # the stroke goes on into the next cell
        return band[y][x]

    on = [[band[y][x] and not all(filled(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
           for x in range(8)] for y in range(height)]
    if up == 1:
        fill(3, 3, 0, mid - 1 if horizontal_double else mid, on)
    if down == 1:
        fill(3, 3, mid + 1 if horizontal_double else mid, height - 1, on)
    if left == 1:
        fill(0, 2 if vertical_double else 3, mid, mid, on)
    if right == 1:
        fill(4 if vertical_double else 3, 7, mid, mid, on)
    return [sum(0x80 >> x for x in range(8) if on[y][x]) for y in range(height)]


def scaled(rows8, height):
    return [rows8[r * 8 // height] for r in range(height)]


fonts = {}
for height in (8, 14, 16):
    table = []
    for c in range(256):
        if c in lines:
            table.append(line_glyph(height, *lines[c]))
        else:
            table.append(scaled(g8[c], height))
    fonts[height] = table


def emit(name, height):
    out = [f"constexpr std::array<std::uint8_t, {256 * height}> {name}{{{{"]
    for c in range(256):
        out.append("    " + ", ".join(f"0x{b:02X}" for b in fonts[height][c]) + f",  // {c:02X}h")
    out.append("}};")
    return "\n".join(out)


src = f"""// Generated by tools/fonts/gen_fonts.py from tools/fonts/ascii5x8.txt: the
// character sets of the ROM, keel's own design (see tools/fonts/README.md).
// Do not edit by hand.

#include <array>
#include <cstdint>
#include <span>

#include "platform/bios/fonts.hpp"

namespace keel::bios {{
namespace {{

{emit("kFont8", 8)}

{emit("kFont14", 14)}

{emit("kFont16", 16)}

}}  // namespace

std::span<const std::uint8_t> font8x8() {{ return kFont8; }}
std::span<const std::uint8_t> font8x14() {{ return kFont14; }}
std::span<const std::uint8_t> font8x16() {{ return kFont16; }}

}}  // namespace keel::bios
"""
open("src/platform/bios/fonts_data.cpp", "w").write(src)


# FONT8X8, the graphics printers' own 8x8 set (src/vidg/): a bolder design
# of the same drawings. Glyphs drawn in the 5-dot cell are widened to 7
# dots by doubling their outer columns; line graphics have two-dot
# verticals through columns 3-4 and one-dot horizontals through row 4; the
# pictures, shades and blocks are the ROM's. A few glyphs are fixed by the
# library's documentation and given outright.
def widened(rows):
    out = []
    for row in rows:
        assert row & 0x83 == 0, "a 5-dot glyph uses bits 6-2"
        cols = [(row >> (6 - i)) & 1 for i in range(5)]
        wide = [cols[0], cols[0], cols[1], cols[2], cols[3], cols[4], cols[4]]
        out.append(sum(0x80 >> x for x in range(7) if wide[x]))
    return out


def bold_line_glyph(up, down, left, right):
    """Line graphics of FONT8X8: a single stroke is columns 3-4 or row 4; a
    double stroke the outline of the band of columns 1-6 or rows 3-5 (rails
    two dots wide across, one dot high along), so that double strokes meet
    in proper corners; a single stroke stops at the outer rail of a double
    stroke across it."""
    band = [[False] * 8 for _ in range(8)]

    def fill(grid, x0, x1, y0, y1):
        for y in range(max(0, y0), min(7, y1) + 1):
            for x in range(max(0, x0), min(7, x1) + 1):
                grid[y][x] = True

    # A double stroke that meets a single one across ends on it, so that
    # the band's end is that stroke's piece.
    vertical_single = 1 in (up, down)
    horizontal_single = 1 in (left, right)
    if up == 2:
        fill(band, 1, 6, 0, 4 if horizontal_single else 5)
    if down == 2:
        fill(band, 1, 6, 4 if horizontal_single else 3, 7)
    if left == 2:
        fill(band, 0, 4 if vertical_single else 6, 3, 5)
    if right == 2:
        fill(band, 3 if vertical_single else 1, 7, 3, 5)

    def filled(x, y):
        if x < 0 or x > 7 or y < 0 or y > 7:
            return True  # the stroke goes on into the next cell
        return band[y][x]

    on = [[band[y][x] and not all(filled(x + dx, y + dy) for dx in range(-2, 3) for dy in (-1, 0, 1))
           for x in range(8)] for y in range(8)]
    horizontal_double = 2 in (left, right)
    vertical_double = 2 in (up, down)
    if up == 1:
        fill(on, 3, 4, 0, 2 if horizontal_double else 4)
    if down == 1:
        fill(on, 3, 4, 6 if horizontal_double else 4, 7)
    if left == 1:
        fill(on, 0, 0 if vertical_double else 4, 4, 4)
    if right == 1:
        fill(on, 7 if vertical_double else 3, 7, 4, 4)
    return [sum(0x80 >> x for x in range(8) if on[y][x]) for y in range(8)]


kept = set(pictures) | set(range(0xB0, 0xE0)) | {0x00, 0xFF}
module = []
for c in range(256):
    if c in lines:
        module.append(bold_line_glyph(*lines[c]))
    elif c in kept:
        module.append(list(g8[c]))
    else:
        module.append(widened(g8[c]))
given = {
    0x01: [0x3C, 0x42, 0xA5, 0x81, 0xBD, 0x99, 0x42, 0x3C],
    0x02: [0x3C, 0x7E, 0xDB, 0xFF, 0xC3, 0xE7, 0x7E, 0x3C],
    0x30: [0x7C, 0xCE, 0xDE, 0xF6, 0xE6, 0xC6, 0x7C, 0x00],
    0x41: [0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00],
    0x61: [0x00, 0x00, 0x38, 0x0C, 0x7C, 0xCC, 0x76, 0x00],
}
for c, rows in given.items():
    module[c] = rows
assert module[0xB0] == [0x22, 0x88] * 4 and module[0xB3] == [0x18] * 8
assert module[0xC4] == [0, 0, 0, 0, 0xFF, 0, 0, 0] and module[0xDB] == [0xFF] * 8 and module[0xFF] == [0] * 8

body = "\n".join("    " + ", ".join(f"0x{b:02X}" for b in module[c]) + f",  // {c:02X}h" for c in range(256))
src = f"""// Generated by tools/fonts/gen_fonts.py from tools/fonts/ascii5x8.txt:
// FONT8X8, the graphics printers' own character set, keel's own design
// (see tools/fonts/README.md). Do not edit by hand.

#include <array>
#include <cstdint>
#include <span>

#include "vidg/glyphs.hpp"

namespace keel::vidg {{
namespace {{

constexpr std::array<std::uint8_t, 2048> kFont8x8{{{{
{body}
}}}};

}}  // namespace

std::span<const std::uint8_t, 2048> font8x8() {{ return kFont8x8; }}

}}  // namespace keel::vidg
"""
open("src/vidg/font8x8_data.cpp", "w").write(src)
