// The video BIOS, int 10h (IBM PC AT Technical Reference, "VIDEO_IO";
// IBM EGA and VGA Technical References for functions 10h-1Ah). One function
// per service, reached through a table by AH.

#include "platform/devices/video.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>

#include "platform/bios/adapter_ports.hpp"
#include "platform/bios/bios.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/bios/fonts.hpp"
#include "platform/bios/video_internal.hpp"
#include "platform/bios/video_modes.hpp"
#include "platform/devices/timer.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::bios {
namespace {

using namespace video_bios;
using Adapter = MachineConfig::VideoSettings::Adapter;

// Moves the hardware cursor when the page is the active one.
void sync_hw_cursor(Machine& m, const Screen& s, int page) {
    if (s.mode.kind != VideoKind::kText || page != bda8(m, KEEL_BDA(active_page))) return;
    const std::uint16_t pos = cursor_of(m, page);
    const std::uint16_t cell = static_cast<std::uint16_t>(bda16(m, KEEL_BDA(video_page_start)) / 2 +
                                                          (pos >> 8) * s.columns + (pos & 0xFF));
    // A register that already holds the position is left alone: the
    // hardware cursor is where it should be.
    const devices::VideoDevice& card = m.video();
    const auto high = static_cast<std::uint8_t>(cell >> 8), low = static_cast<std::uint8_t>(cell);
    if (card.crtc(devices::crtc::kCursorHigh) != high) set_crtc(m, devices::crtc::kCursorHigh, high);
    if (card.crtc(devices::crtc::kCursorLow) != low) set_crtc(m, devices::crtc::kCursorLow, low);
}

void set_cursor_of(Machine& m, const Screen& s, int page, int row, int col) {
    set_bda16(m, static_cast<std::uint16_t>(KEEL_BDA(cursor_position) + 2 * (page & 7)),
              static_cast<std::uint16_t>((row << 8) | col));
    sync_hw_cursor(m, s, page);
}

// Offset of a text cell on a page (monochrome adapters have one page).
std::uint16_t cell_offset(const Screen& s, int page, int row, int col) {
    if (page >= s.pages) page = 0;
    return static_cast<std::uint16_t>(page * s.page_size + (row * s.columns + col) * 2);
}

// --- Graphics-mode pixels and characters ---------------------------------

std::uint16_t cga_offset(int x, int y, int bits) {
    return static_cast<std::uint16_t>((y & 1) * 0x2000 + (y >> 1) * 80 + x * bits / 8);
}

void put_pixel(Machine& m, const Screen& s, int page, int x, int y, std::uint8_t colour) {
    if (x < 0 || y < 0 || x >= s.mode.width || y >= s.mode.height) return;
    Memory& mem = m.memory();
    const bool xor_mode = (colour & 0x80) != 0;
    switch (s.mode.kind) {
        case VideoKind::kCga: {
            const int bits = s.mode.bits;
            const std::uint16_t off = cga_offset(x, y, bits);
            const int shift = 8 - bits - (x * bits) % 8;
            const std::uint8_t mask = static_cast<std::uint8_t>(((1 << bits) - 1) << shift);
            const std::uint8_t val =
                static_cast<std::uint8_t>(((colour & ((1 << bits) - 1)) << shift) & mask);
            std::uint8_t b = mem.read8(layout::kColourTextSegment, off);
            b = xor_mode ? static_cast<std::uint8_t>(b ^ val) : static_cast<std::uint8_t>((b & ~mask) | val);
            mem.write8(layout::kColourTextSegment, off, b);
            break;
        }
        case VideoKind::kPlanar: {
            devices::VideoDevice& v = m.video();
            const std::uint32_t off =
                static_cast<std::uint32_t>(page % s.pages) * s.page_size + y * (s.mode.width / 8) + x / 8;
            const std::uint16_t at = static_cast<std::uint16_t>(off);
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
            for (int p = 0; p < 4; ++p) {
                const std::uint8_t b = v.plane_byte(p, at);
                const bool on = (colour >> p) & 1;
                if (xor_mode)
                    v.set_plane_byte(p, at, static_cast<std::uint8_t>(on ? b ^ bit : b));
                else
                    v.set_plane_byte(p, at, static_cast<std::uint8_t>(on ? (b | bit) : (b & ~bit)));
            }
            break;
        }
        case VideoKind::kLinear256: {
            const std::uint16_t off = static_cast<std::uint16_t>(y * 320 + x);
            std::uint8_t c = colour;
            if (xor_mode)
                c = static_cast<std::uint8_t>(mem.read8(layout::kGraphicsSegment, off) ^ (colour & 0x7F));
            // Placed as chain-4 addressing places the window's byte.
            devices::VideoDevice& v = m.video();
            v.set_plane_byte(off & 3, static_cast<std::uint16_t>(off & ~3u), c);
            break;
        }
        case VideoKind::kText:
            break;
    }
}

std::uint8_t get_pixel(Machine& m, const Screen& s, int page, int x, int y) {
    if (x < 0 || y < 0 || x >= s.mode.width || y >= s.mode.height) return 0;
    switch (s.mode.kind) {
        case VideoKind::kCga: {
            const int bits = s.mode.bits;
            const std::uint8_t b = m.memory().read8(layout::kColourTextSegment, cga_offset(x, y, bits));
            const int shift = 8 - bits - (x * bits) % 8;
            return static_cast<std::uint8_t>((b >> shift) & ((1 << bits) - 1));
        }
        case VideoKind::kPlanar: {
            const devices::VideoDevice& v = m.video();
            const std::uint32_t off =
                static_cast<std::uint32_t>(page % s.pages) * s.page_size + y * (s.mode.width / 8) + x / 8;
            std::uint8_t c = 0;
            for (int p = 0; p < 4; ++p)
                if (v.plane_byte(p, static_cast<std::uint16_t>(off)) & (0x80 >> (x & 7)))
                    c |= static_cast<std::uint8_t>(1 << p);
            return c;
        }
        case VideoKind::kLinear256: {
            const std::uint16_t off = static_cast<std::uint16_t>(y * 320 + x);
            return m.video().plane_byte(off & 3, static_cast<std::uint16_t>(off & ~3u));
        }
        case VideoKind::kText:
            break;
    }
    return 0;
}

// The glyph of a character in graphics modes: int 43h's table (and int
// 1Fh's for codes 128-255 in the CGA modes, as the PC BIOS does).
std::array<std::uint8_t, 16> glyph(Machine& m, std::uint8_t ch, int height) {
    std::array<std::uint8_t, 16> g{};
    FarAddress table = m.vector(kFontVector);
    int index = ch;
    if (height == 8 && !ega_class(m) && ch >= 0x80) {
        table = m.vector(kGraphicsCharsVector);
        index = ch - 0x80;
    }
    for (int r = 0; r < height && r < 16; ++r)
        g[r] = m.memory().read8(table.segment, static_cast<std::uint16_t>(table.offset + index * height + r));
    return g;
}

int graphics_char_height(Machine& m);

void draw_char(Machine& m, const Screen& s, int page, int row, int col, std::uint8_t ch,
               std::uint8_t colour) {
    const int height = graphics_char_height(m);
    const auto g = glyph(m, ch, height);
    const std::uint8_t background = 0;
    // In the planar modes a cell's row is one byte of each plane: the
    // glyph's row where the colour has the plane's bit (XORed in with
    // bit 7), else the background's 0.
    if (s.mode.kind == VideoKind::kPlanar && (col + 1) * 8 <= s.mode.width && col >= 0 && row >= 0) {
        devices::VideoDevice& v = m.video();
        const int line = s.mode.width / 8;
        const std::uint32_t base = static_cast<std::uint32_t>(page % s.pages) * s.page_size;
        for (int r = 0; r < height; ++r) {
            const int y = row * height + r;
            if (y >= s.mode.height) break;
            const auto at = static_cast<std::uint16_t>(base + y * line + col);
            for (int p = 0; p < 4; ++p) {
                const std::uint8_t bits = (colour >> p) & 1 ? g[r] : 0;
                v.set_plane_byte(
                    p, at, colour & 0x80 ? static_cast<std::uint8_t>(v.plane_byte(p, at) ^ bits) : bits);
            }
        }
        return;
    }
    for (int r = 0; r < height; ++r)
        for (int b = 0; b < 8; ++b) {
            const bool on = (g[r] >> (7 - b)) & 1;
            const int x = col * 8 + b, y = row * height + r;
            if (colour & 0x80) {
                if (on) put_pixel(m, s, page, x, y, colour);
            } else {
                put_pixel(m, s, page, x, y, on ? colour : background);
            }
        }
}

// The character height the graphics modes draw with: the data area's, kept
// to the 1 to 16 lines of a glyph whatever a program put there.
int graphics_char_height(Machine& m) {
    return std::max<int>(1, std::min<int>(16, bda8(m, KEEL_BDA(char_height))));
}

// Copies or blanks character rows of a window in graphics modes. A row is
// a long piece of work: it passes a safe point. A character cell is eight
// pixels wide, whole bytes of each plane in the planar modes and of the
// scan line in the CGA's: those are moved a row of bytes at a time, as the
// pixels they hold would be one by one. A fill with bit 7 set (XOR) and mode 13h
// go pixel by pixel.
void graphics_row_move(Machine& m, const Screen& s, int page, int to, int from, int left, int right,
                       std::uint8_t fill) {
    m.safe_point();
    const int height = graphics_char_height(m);
    const bool bytes = !(from < 0 && (fill & 0x80));
    // Pixels past the screen are neither drawn nor read (they read as 0).
    const int last_col = std::min(right, s.mode.width / 8 - 1);
    auto source_row = [&](int r) {
        return from < 0 || from * height + r >= s.mode.height ? -1 : from * height + r;
    };
    if (bytes && s.mode.kind == VideoKind::kPlanar) {
        devices::VideoDevice& v = m.video();
        const int line = s.mode.width / 8;
        const std::uint32_t base = static_cast<std::uint32_t>(page % s.pages) * s.page_size;
        if (last_col < left) return;
        for (int r = 0; r < height; ++r) {
            const int dst_y = to * height + r, src_y = source_row(r);
            if (dst_y >= s.mode.height) continue;
            const auto dst = static_cast<std::uint16_t>(base + dst_y * line + left);
            const auto count = static_cast<std::uint16_t>(last_col - left + 1);
            for (int p = 0; p < 4; ++p) {
                if (src_y >= 0)
                    v.copy_plane_bytes(p, dst, static_cast<std::uint16_t>(base + src_y * line + left), count);
                else
                    v.fill_plane_bytes(p, dst, count, from >= 0 ? 0x00 : (fill >> p) & 1 ? 0xFF : 0x00);
            }
        }
        return;
    }
    if (bytes && s.mode.kind == VideoKind::kCga) {
        Memory& mem = m.memory();
        const int bits = s.mode.bits;
        const std::uint8_t colour = from >= 0 ? 0 : static_cast<std::uint8_t>(fill & ((1 << bits) - 1));
        const std::uint8_t blank =
            static_cast<std::uint8_t>(bits == 1 ? (colour ? 0xFF : 0x00) : colour * 0x55);
        if (last_col < left) return;
        const auto count = static_cast<std::uint32_t>((last_col - left + 1) * bits);
        for (int r = 0; r < height; ++r) {
            const int dst_y = to * height + r, src_y = source_row(r);
            if (dst_y >= s.mode.height) continue;
            const std::uint16_t dst = cga_offset(left * 8, dst_y, bits);
            if (src_y < 0)
                mem.fill(layout::kColourTextSegment, dst, count, blank);
            else
                mem.copy(layout::kColourTextSegment, dst, layout::kColourTextSegment,
                         cga_offset(left * 8, src_y, bits), count);
        }
        return;
    }
    for (int r = 0; r < height; ++r)
        for (int x = left * 8; x < (right + 1) * 8; ++x) {
            const std::uint8_t c = from < 0 ? fill : get_pixel(m, s, page, x, from * height + r);
            put_pixel(m, s, page, x, to * height + r, c);
        }
}

// --- Scrolling --------------------------------------------------------------

void scroll(Machine& m, const Screen& s, bool up, int lines, std::uint8_t attr, int top, int left, int bottom,
            int right) {
    bottom = std::min(bottom, s.rows - 1);
    right = std::min(right, s.columns - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    const int page = bda8(m, KEEL_BDA(active_page));
    Memory& mem = m.memory();
    const int width = right - left + 1;
    // Blank cells, four at a time from a register (made there, not read
    // back from bytes just stored).
    const std::array<std::uint8_t, 8> blanks{0x20, attr, 0x20, attr, 0x20, attr, 0x20, attr};
    const std::uint64_t low_first = (0x20 | std::uint64_t{attr} << 8) * 0x0001000100010001ull;
    const std::uint64_t four =
        std::endian::native == std::endian::little ? low_first : (low_first << 8 | low_first >> 56);
    auto blank = [four, &blanks](std::span<std::uint8_t> b) {
        std::size_t i = 0;
        for (; i + sizeof four <= b.size(); i += sizeof four) std::memcpy(b.data() + i, &four, sizeof four);
        std::memcpy(b.data() + i, blanks.data(), (b.size() - i) & ~std::size_t{1});
    };
    // A window of whole text rows is one run of memory: the rows that stay
    // move as one block, and the vacated ones are blanked as one.
    const auto row_bytes = static_cast<std::uint32_t>(width * 2);
    if (s.mode.kind == VideoKind::kText && width == s.columns &&
        static_cast<std::uint32_t>(height) * row_bytes <= 0x10000) {
        const int kept = height - lines;
        const int from = up ? top + lines : top, to = up ? top : top + lines;
        const int vacated = up ? top + kept : top;
        if (kept > 0)
            mem.copy(s.mode.segment, cell_offset(s, page, to, left), s.mode.segment,
                     cell_offset(s, page, from, left), static_cast<std::uint32_t>(kept) * row_bytes);
        mem.modify(s.mode.segment, cell_offset(s, page, vacated, left),
                   static_cast<std::uint32_t>(lines) * row_bytes, blank);
        return;
    }
    auto move_row = [&](int to, int from) {
        if (s.mode.kind != VideoKind::kText) {
            graphics_row_move(m, s, page, to, from, left, right, attr);
            return;
        }
        const std::uint16_t dst = cell_offset(s, page, to, left);
        if (from >= 0) {
            mem.copy(s.mode.segment, dst, s.mode.segment, cell_offset(s, page, from, left), row_bytes);
        } else {
            mem.modify(s.mode.segment, dst, row_bytes, blank);
        }
    };
    if (up) {
        for (int r = top; r <= bottom; ++r) move_row(r, r + lines <= bottom ? r + lines : -1);
    } else {
        for (int r = bottom; r >= top; --r) move_row(r, r - lines >= top ? r - lines : -1);
    }
}

// --- The services -------------------------------------------------------------

void set_mode(Machine& m, Registers& r) {
    const bool keep = ega_class(m) && (r.al() & 0x80);
    set_video_mode(m, static_cast<std::uint8_t>(ega_class(m) ? r.al() & 0x7F : r.al()), !keep);
}

void set_cursor_shape(Machine& m, Registers& r) {
    set_bda8(m, KEEL_BDA(cursor_start), r.ch());
    set_bda8(m, KEEL_BDA(cursor_end), r.cl());
    std::uint8_t start = r.ch(), end = r.cl();
    const int height = bda8(m, KEEL_BDA(char_height));
    const bool emulate = ega_class(m) && !(bda8(m, KEEL_BDA(ega_info)) & 0x01) && height > 8;
    if (emulate && (start & 0x1F) < 8 && end < 8) {
        // Cursor emulation: lines given for an 8-line cell move to the font's.
        // The upper half of the 8 stays at the top of the cell, the lower
        // half at its foot, line 7 on the font's underline line (height - 2):
        // the underline 6-7 is 13-14 in a 16-line cell, 11-12 in a 14-line.
        auto line = [height](int v) { return v < 4 ? v : v + height - 9; };
        start = static_cast<std::uint8_t>((start & 0x60) | line(start & 0x1F));
        end = static_cast<std::uint8_t>(line(end));
    }
    set_crtc(m, devices::crtc::kCursorStart, start);
    set_crtc(m, devices::crtc::kCursorEnd, end);
}

void set_cursor(Machine& m, Registers& r) {
    auto s = screen(m);
    if (!s) return;
    set_cursor_of(m, *s, r.bh() & 7, r.dh(), r.dl());
}

void get_cursor(Machine& m, Registers& r) {
    const std::uint16_t pos = cursor_of(m, r.bh());
    r.dx = pos;
    r.set_ch(bda8(m, KEEL_BDA(cursor_start)));
    r.set_cl(bda8(m, KEEL_BDA(cursor_end)));
}

void select_page(Machine& m, Registers& r) {
    auto s = screen(m);
    if (!s || r.al() >= s->pages) return;
    const int page = r.al();
    const std::uint16_t start = static_cast<std::uint16_t>(page * s->page_size);
    set_bda8(m, KEEL_BDA(active_page), static_cast<std::uint8_t>(page));
    set_bda16(m, KEEL_BDA(video_page_start), start);
    const std::uint16_t crtc_start = s->mode.kind == VideoKind::kText ? start / 2 : start;
    set_crtc(m, devices::crtc::kStartHigh, static_cast<std::uint8_t>(crtc_start >> 8));
    set_crtc(m, devices::crtc::kStartLow, static_cast<std::uint8_t>(crtc_start));
    sync_hw_cursor(m, *s, page);
}

void scroll_up(Machine& m, Registers& r) {
    if (auto s = screen(m)) scroll(m, *s, true, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
}
void scroll_down(Machine& m, Registers& r) {
    if (auto s = screen(m)) scroll(m, *s, false, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
}

void read_char_attr(Machine& m, Registers& r) {
    auto s = screen(m);
    if (!s) return;
    const int page = r.bh() & 7;
    const std::uint16_t pos = cursor_of(m, page);
    if (s->mode.kind != VideoKind::kText) {
        // The character whose glyph matches the cell, as the BIOS compares.
        const int height = graphics_char_height(m);
        std::array<std::uint8_t, 16> cell{};
        for (int y = 0; y < height; ++y)
            for (int b = 0; b < 8; ++b)
                if (get_pixel(m, *s, page, (pos & 0xFF) * 8 + b, (pos >> 8) * height + y))
                    cell[y] |= static_cast<std::uint8_t>(0x80 >> b);
        r.ax = 0;
        for (int c = 0; c < 256; ++c)
            if (glyph(m, static_cast<std::uint8_t>(c), height) == cell) {
                r.set_al(static_cast<std::uint8_t>(c));
                break;
            }
        return;
    }
    r.ax = m.memory().read16(s->mode.segment, cell_offset(*s, page, pos >> 8, pos & 0xFF));
}

void write_chars(Machine& m, Registers& r, bool with_attr) {
    auto s = screen(m);
    if (!s) return;
    const int page = r.bh() & 7;
    const std::uint16_t pos = cursor_of(m, page);
    int row = pos >> 8, col = pos & 0xFF;
    Memory& mem = m.memory();
    if (s->mode.kind != VideoKind::kText) {
        for (std::uint32_t i = 0; i < r.cx; ++i) {
            m.safe_point();
            draw_char(m, *s, page, row, col, r.al(), r.bl());
            if (++col >= s->columns) {
                col = 0;
                if (++row >= s->rows) break;
            }
        }
        return;
    }
    std::uint16_t off = cell_offset(*s, page, row, col);
    for (std::uint32_t i = 0; i < r.cx; ++i, off = static_cast<std::uint16_t>(off + 2)) {
        mem.write8(s->mode.segment, off, r.al());
        if (with_attr) mem.write8(s->mode.segment, static_cast<std::uint16_t>(off + 1), r.bl());
    }
}
void write_char_attr(Machine& m, Registers& r) {
    write_chars(m, r, true);
}
void write_char(Machine& m, Registers& r) {
    write_chars(m, r, false);
}

void set_cga_palette(Machine& m, Registers& r) {
    std::uint8_t value = bda8(m, KEEL_BDA(crt_palette));
    if (r.bh() == 0)
        value = static_cast<std::uint8_t>((value & 0xE0) | (r.bl() & 0x1F));
    else
        value = static_cast<std::uint8_t>((value & 0xDF) | ((r.bl() & 1) << 5));
    set_bda8(m, KEEL_BDA(crt_palette), value);
    const Adapter adapter = m.config().video.adapter;
    if (adapter == Adapter::kCga) set_colour_select(m, value);
    if (ega_class(m)) set_attribute(m, devices::ac::kOverscan, value & 0x0F);
}

void write_pixel(Machine& m, Registers& r) {
    if (auto s = screen(m)) put_pixel(m, *s, r.bh(), r.cx, r.dx, r.al());
}
void read_pixel(Machine& m, Registers& r) {
    if (auto s = screen(m)) r.set_al(get_pixel(m, *s, r.bh(), r.cx, r.dx));
}

// The bell, as the AT BIOS's BEEP sounds it: channel 2 at divisor 533h
// (896 Hz) for a quarter of a second.
void bell(Machine& m) {
    constexpr std::uint32_t kBellDivisor = 0x533;
    m.timer().ring_bell();
    devices::speaker_on(m, kBellDivisor);
    devices::wait_until(m, m.clock().now() + Clock::kHz / 4);
    devices::speaker_off(m);
}

// One character as the teletype writes it on a page: BEL, BS, LF and CR
// act; any other is written at the cursor (in a text mode with the
// attribute when one is given, in a graphics mode in the colour) and the
// cursor moves on, to the next row at the end of one, the page scrolling
// up at its foot.
void put_teletype(Machine& m, const Screen& s, int page, std::uint8_t ch,
                  std::optional<std::uint8_t> attribute, std::uint8_t colour) {
    const std::uint16_t pos = cursor_of(m, page);
    int row = pos >> 8, col = pos & 0xFF;
    Memory& mem = m.memory();
    switch (ch) {
        case 0x07:
            bell(m);
            return;
        case 0x08:
            if (col > 0) --col;
            break;
        case 0x0A:
            ++row;
            break;
        case 0x0D:
            col = 0;
            break;
        default:
            if (s.mode.kind == VideoKind::kText) {
                const std::uint16_t at = cell_offset(s, page, row, col);
                mem.write8(s.mode.segment, at, ch);
                if (attribute) mem.write8(s.mode.segment, static_cast<std::uint16_t>(at + 1), *attribute);
            } else {
                draw_char(m, s, page, row, col, ch, colour);
            }
            if (++col >= s.columns) {
                col = 0;
                ++row;
            }
            break;
    }
    if (row >= s.rows) {
        row = s.rows - 1;
        // The new line takes the attribute of the cell the cursor is on.
        std::uint8_t attr = 0;
        if (s.mode.kind == VideoKind::kText)
            attr = mem.read8(s.mode.segment, static_cast<std::uint16_t>(cell_offset(s, page, row, col) + 1));
        const std::uint8_t active = bda8(m, KEEL_BDA(active_page));
        set_bda8(m, KEEL_BDA(active_page), static_cast<std::uint8_t>(page));
        scroll(m, s, true, 1, attr, 0, 0, s.rows - 1, s.columns - 1);
        set_bda8(m, KEEL_BDA(active_page), active);
    }
    set_cursor_of(m, s, page, row, col);
}

void teletype(Machine& m, Registers& r) {
    if (auto s = screen(m)) put_teletype(m, *s, r.bh() & 7, r.al(), std::nullopt, r.bl());
}

// AH = 13h: the CX characters at ES:BP written from row DH, column DL of
// page BH as the teletype writes them. AL bit 1: each character is followed
// by its attribute (else BL is every one's); bit 0: the cursor stays after
// the string (else where it was).
void write_string(Machine& m, Registers& r) {
    constexpr std::uint8_t kMoveCursor = 0x01, kWithAttributes = 0x02;
    if (r.al() > (kMoveCursor | kWithAttributes)) return;
    auto s = screen(m);
    if (!s) return;
    const int page = r.bh() & 7;
    const std::uint16_t saved = cursor_of(m, page);
    set_cursor_of(m, *s, page, r.dh(), r.dl());
    Memory& mem = m.memory();
    std::uint16_t at = r.bp;
    for (std::uint32_t i = 0; i < r.cx; ++i) {
        m.safe_point();
        const std::uint8_t ch = mem.read8(r.es, at++);
        std::uint8_t attribute = r.bl();
        if (r.al() & kWithAttributes) attribute = mem.read8(r.es, at++);
        put_teletype(m, *s, page, ch, attribute, attribute);
    }
    if (!(r.al() & kMoveCursor)) set_cursor_of(m, *s, page, saved >> 8, saved & 0xFF);
}

void get_state(Machine& m, Registers& r) {
    std::uint8_t mode = bda8(m, KEEL_BDA(video_mode));
    if (ega_class(m)) mode = static_cast<std::uint8_t>((mode & 0x7F) | (bda8(m, KEEL_BDA(ega_info)) & 0x80));
    r.set_al(mode);
    r.set_ah(bda8(m, KEEL_BDA(video_columns)));
    r.set_bh(bda8(m, KEEL_BDA(active_page)));
}

// AH = FEh, FFh: the TopView shadow buffer. Without a multitasker the
// buffer is the screen itself and ES:DI come back unchanged.
void shadow_buffer(Machine&, Registers&) {}

// A function this video BIOS does not have: the registers come back as
// they went.
void unknown_function(Machine& m, Registers& r) {
    report_unknown_function(m, int10::kVector, r.ah());
}

constexpr ServiceTable kServices{{
                                     {int10::kSetMode, set_mode},
                                     {int10::kSetCursorShape, set_cursor_shape},
                                     {int10::kSetCursor, set_cursor},
                                     {int10::kGetCursor, get_cursor},
                                     {int10::kSelectPage, select_page},
                                     {int10::kScrollUp, scroll_up},
                                     {int10::kScrollDown, scroll_down},
                                     {int10::kReadCharAttr, read_char_attr},
                                     {int10::kWriteCharAttr, write_char_attr},
                                     {int10::kWriteChar, write_char},
                                     {int10::kSetCgaPalette, set_cga_palette},
                                     {int10::kWritePixel, write_pixel},
                                     {int10::kReadPixel, read_pixel},
                                     {int10::kTeletype, teletype},
                                     {int10::kGetState, get_state},
                                     {int10::kPalette, palette},
                                     {int10::kCharacterGenerator, character_generator},
                                     {int10::kAlternateSelect, alternate_select},
                                     {int10::kWriteString, write_string},
                                     {int10::kDisplayCombination, display_combination},
                                     {int10::kFunctionality, functionality_state},
                                     {int10::kGetShadowBuffer, shadow_buffer},
                                     {int10::kUpdateShadowBuffer, shadow_buffer},
                                 },
                                 unknown_function};

void video_interrupt(Machine& m, Registers& r) {
    kServices.dispatch(m, r, r.ah());
}

}  // namespace

void install_video(Machine& m) {
    install_fonts(m);
    m.set_vector(int10::kVector,
                 m.install_native(layout::kBiosSegment, video_interrupt, "BIOS: video (int 10h)"));
    m.set_vector(kGraphicsCharsVector, kRomFont8High);
    const MachineConfig::VideoSettings& cfg = m.config().video;
    const bool mono = cfg.adapter == Adapter::kMda || cfg.adapter == Adapter::kHercules || cfg.monochrome;
    Memory& mem = m.memory();
    // Equipment word bits 4-5, the initial video mode: 10b 80x25 colour,
    // 11b monochrome. The EGA's and VGA's BIOS set them so too, though the
    // CMOS says 00b (a display with its own BIOS).
    std::uint16_t eq = bda16(mem, KEEL_BDA(equipment));
    eq = static_cast<std::uint16_t>((eq & ~0x30) | (mono ? 0x30 : 0x20));
    set_bda16(mem, KEEL_BDA(equipment), eq);
    if (ega_class(m)) {
        // Switch settings: 9 = colour (enhanced) display, 11 = monochrome.
        set_bda8(m, KEEL_BDA(ega_switches), mono ? 0x0B : 0x09);
        set_bda8(m, KEEL_BDA(vga_flags),
                 is_vga(m) ? static_cast<std::uint8_t>(
                                 vga_flags::kActive | vga_flags::k400Lines |
                                 (cfg.monochrome ? vga_flags::kMonochrome | vga_flags::kGreySumming : 0))
                           : 0x00);
        if (is_vga(m)) write_static_functionality(m);
    }
    set_video_mode(m, mono ? 0x07 : 0x03, true);
}

}  // namespace keel::bios
