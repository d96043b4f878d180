/*
 * Writes, reads and scrolls character cells by one of two paths, picked afresh on each call by
 * asking hercules(). Outside Hercules graphics, the arguments are packed into registers for an int
 * 10h call. Inside it, the same work is done on the bitmap: write turns font rows into nine-pixel
 * strips, read compares a cell's pixels with the font, and scroll_up copies pixel lines. Writing
 * and reading take their position from the cursor in the BIOS data area and leave it there, so the
 * caller sets it beforehand and advances it afterwards.
 */
#include "host/basic/text_cells.hpp"

#include <algorithm>

#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/bios/fonts.hpp"
#include "platform/bios/video_modes.hpp"
#include "platform/devices/video.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::basic {
namespace {

namespace int10 = bios::int10;

// The Hercules graphics page: four banks of 8 KiB, a line of 90 bytes in
// the bank of its number modulo 4. The card shows 348 lines; the text's
// 350 are all in the banks, so the 25th row keeps its last two lines
// (unseen) when it scrolls up into view.
constexpr int kLineBytes = 90, kBank = 0x2000, kWidth = 720;
constexpr int kColumns = 80, kRows = 25, kLines = kRows * TextCells::kCellHeight;
// The last line, 349, is in bank 1 at row 87: 8192 + 7830 + 90 = 16112. A bank holds at most 88 of
// the lines, 7920 bytes of its 8192.
static_assert((kLines - 1) % 4 * kBank + (kLines - 1) / 4 * kLineBytes + kLineBytes <= 4 * kBank);
constexpr std::uint8_t kLineDrawFirst = 0xC0, kLineDrawLast = 0xDF;

std::uint16_t page_segment(int page) {
    return page ? layout::kColourTextSegment : layout::kMonoTextSegment;
}
std::uint16_t line_offset(int y) {
    return static_cast<std::uint16_t>((y & 3) * kBank + (y >> 2) * kLineBytes);
}

// The leftmost pixel is a byte's top bit: x = 10 is bit 5 of byte 1.
bool pixel(Memory& mem, std::uint16_t seg, int x, int y) {
    return (mem.read8(seg, static_cast<std::uint16_t>(line_offset(y) + x / 8)) >> (7 - (x & 7))) & 1;
}
void set_pixel(Memory& mem, std::uint16_t seg, int x, int y, bool on) {
    const auto off = static_cast<std::uint16_t>(line_offset(y) + x / 8);
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
    const std::uint8_t b = mem.read8(seg, off);
    mem.write8(seg, off, static_cast<std::uint8_t>(on ? b | bit : b & ~bit));
}

// Nine pixels from x on line y (bit 8 the leftmost): they span two bytes
// at most, since a cell starts at most seven bits into its first.
void put_nine(Memory& mem, std::uint16_t seg, int x, int y, unsigned bits) {
    const auto off = static_cast<std::uint16_t>(line_offset(y) + x / 8);
    // The two bytes are handled as one 16-bit value. For x = 9 the shift is 6 and the mask 7FC0h,
    // which leaves the neighbouring cells' bits alone. The last cell, x = 711, has shift 0 and
    // ends exactly with the line's byte 89.
    const int shift = 16 - TextCells::kCellWidth - (x & 7);
    const unsigned mask = 0x1FFu << shift, value = (bits & 0x1FF) << shift;
    // The lower address goes in the high half because it holds the pixels further left; a
    // little-endian word read would swap them.
    const unsigned old = static_cast<unsigned>(mem.read8(seg, off) << 8 | mem.read8(seg, off + 1));
    const unsigned now = (old & ~mask) | value;
    mem.write8(seg, off, static_cast<std::uint8_t>(now >> 8));
    mem.write8(seg, static_cast<std::uint16_t>(off + 1), static_cast<std::uint8_t>(now));
}

// Pixel columns x0-x1 of line `to` from line `from` (blank for -1).
void copy_line(Memory& mem, std::uint16_t seg, int to, int from, int x0, int x1) {
    const bool blank = from < 0;
    // Whole lines can move as bytes. A narrower window goes pixel by pixel, since nine-pixel
    // columns rarely start on a byte boundary.
    if (x0 == 0 && x1 == kWidth - 1) {
        if (blank)
            mem.fill(seg, line_offset(to), kLineBytes, 0);
        else
            mem.copy(seg, line_offset(to), seg, line_offset(from), kLineBytes);
        return;
    }
    for (int x = x0; x <= x1; ++x) set_pixel(mem, seg, x, to, !blank && pixel(mem, seg, x, from));
}

Registers registers(Machine& m) {
    Registers r;
    r.ds = m.cpu().ds;
    return r;
}

}  // namespace

// The mode bit is read live, so a switch into or out of graphics takes effect at the next call.
bool TextCells::hercules() const {
    return m_.config().video.adapter == MachineConfig::VideoSettings::Adapter::kHercules &&
           (m_.video().mode_control() & devices::kHerculesGraphics);
}

void TextCells::write(std::uint8_t c, std::uint8_t attribute, int count) {
    // The BIOS's active page selects BH and the cursor slot; it is separate from page_, which
    // selects the bitmap drawn on.
    const std::uint8_t page = bios::bda8(m_, KEEL_BDA(active_page));
    if (!hercules()) {
        Registers r = registers(m_);
        r.ax = static_cast<std::uint16_t>(int10::kWriteCharAttr << 8 | c);
        r.bx = static_cast<std::uint16_t>((page << 8) | attribute);
        r.cx = static_cast<std::uint16_t>(count);
        m_.interrupt(int10::kVector, r);
        return;
    }
    Memory& mem = m_.memory();
    const std::uint16_t seg = page_segment(page_);
    const auto font = bios::font8x14();
    const bool on = attribute & 1;
    const bool line_draw = c >= kLineDrawFirst && c <= kLineDrawLast;
    const std::uint16_t at =
        bios::bda16(m_, static_cast<std::uint16_t>(KEEL_BDA(cursor_position) + 2 * page));
    // The cursor word has the row in its high byte: 0205h is row 2, column 5, cell 165. A column
    // past 79 counts as 79; a row past 24 gives a cell beyond the loop's limit, so nothing is
    // drawn.
    int cell = (at >> 8) * kColumns + std::min<int>(at & 0xFF, kColumns - 1);
    for (int i = 0; i < count && cell < kRows * kColumns; ++i, ++cell) {
        const int x = cell % kColumns * kCellWidth, top = cell / kColumns * kCellHeight;
        for (int y = 0; y < kCellHeight; ++y) {
            const std::uint8_t g = on ? font[static_cast<std::size_t>(c * kCellHeight + y)] : 0;
            // The font's eight bits move up to bits 8-1, leaving bit 0 for the ninth column.
            put_nine(mem, seg, x, top + y, static_cast<unsigned>(g << 1 | (line_draw ? g & 1 : 0)));
        }
    }
}

std::uint16_t TextCells::read() {
    const std::uint8_t page = bios::bda8(m_, KEEL_BDA(active_page));
    if (!hercules()) {
        Registers r = registers(m_);
        r.ax = int10::kReadCharAttr << 8;
        r.bx = static_cast<std::uint16_t>(page << 8);
        m_.interrupt(int10::kVector, r);
        return r.ax;
    }
    Memory& mem = m_.memory();
    const std::uint16_t seg = page_segment(page_);
    const std::uint16_t at =
        bios::bda16(m_, static_cast<std::uint16_t>(KEEL_BDA(cursor_position) + 2 * page));
    const int x = std::min<int>(at & 0xFF, kColumns - 1) * kCellWidth;
    // Here the row is held to the last one too, so a cell is read wherever the cursor is.
    const int top = std::min<int>(at >> 8, kRows - 1) * kCellHeight;
    std::uint8_t cell[kCellHeight] = {};
    for (int y = 0; y < kCellHeight; ++y)
        for (int b = 0; b < 8; ++b)
            if (pixel(mem, seg, x + b, top + y)) cell[y] |= static_cast<std::uint8_t>(0x80 >> b);
    const auto font = bios::font8x14();
    // Only the eight columns the font defines are compared. Where two codes have the same glyph
    // the lower is returned, which need not be the one written.
    for (int c = 0; c < 256; ++c)
        if (std::equal(cell, cell + kCellHeight, font.begin() + c * kCellHeight))
            return static_cast<std::uint16_t>(c);
    return 0;
}

void TextCells::scroll_up(int lines, std::uint8_t attribute, int top, int left, int bottom, int right) {
    if (!hercules()) {
        // A graphics mode's new rows are the background, whatever the
        // colour the text was written in.
        const std::optional<bios::VideoMode> mode = bios::current_mode(m_);
        if (mode && mode->kind != bios::VideoKind::kText) attribute = 0;
        Registers r = registers(m_);
        // Nothing is clamped on this path: lines, left and right must each fit in a byte, or they
        // would spill into the value packed above them.
        r.ax = static_cast<std::uint16_t>(int10::kScrollUp << 8 | lines);
        r.bx = static_cast<std::uint16_t>(attribute << 8);
        r.cx = static_cast<std::uint16_t>(top << 8 | left);
        r.dx = static_cast<std::uint16_t>(bottom << 8 | right);
        m_.interrupt(int10::kVector, r);
        return;
    }
    bottom = std::min(bottom, kRows - 1);
    right = std::min(right, kColumns - 1);
    if (top < 0 || left < 0 || top > bottom || left > right) return;
    const int height = bottom - top + 1;
    // Scrolling by more than the window's height is the same as blanking it.
    if (lines <= 0 || lines > height) lines = height;
    Memory& mem = m_.memory();
    const std::uint16_t seg = page_segment(page_);
    const int x0 = left * kCellWidth, x1 = right * kCellWidth + kCellWidth - 1;
    // Rows go from the top down so that each is read before it is overwritten. Scrolling rows 0-24
    // by one copies row 1 to 0, and so on, until row 24 has no source and is blanked.
    for (int row = top; row <= bottom; ++row) {
        m_.safe_point();
        const int from = row + lines <= bottom ? row + lines : -1;
        for (int y = 0; y < kCellHeight; ++y)
            copy_line(mem, seg, row * kCellHeight + y, from < 0 ? -1 : from * kCellHeight + y, x0, x1);
    }
}

}  // namespace keel::basic
