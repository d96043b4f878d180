// HMODE, HCLS, HSETPIXEL, HTESTPIXEL, HLINE and HPRINT: the Hercules card's
// 720x348 graphics page 0 at B000:0000 (Hercules Graphics Card manual), one
// bit a pixel, bit 7 of a byte the leftmost, scan line y in bank y mod 4 at
// (y mod 4) x 8192 + (y div 4) x 90. Nothing is clipped: a coordinate off
// the screen reaches the byte of segment B000h its formula gives.

#include <algorithm>
#include <array>
#include <utility>

#include "vidg/adapter.hpp"
#include "vidg/glyphs.hpp"
#include "vidg/routines.hpp"

namespace keel {
namespace {

using namespace vidg;

// HERC_CRTC: the 6845's registers 0-9 for 720x348 graphics (horizontal
// total, displayed, sync position and width; vertical total, adjust,
// displayed, sync position; interlace mode; maximum scan line).
constexpr std::array<std::uint8_t, 10> kHerculesCrtc = {0x35, 0x2D, 0x2E, 0x07, 0x5B,
                                                        0x02, 0x57, 0x57, 0x02, 0x03};
// Each bank holds 87 lines of the picture.
constexpr std::uint16_t kBankPictureBytes = 87 * kHerculesLineBytes;
constexpr std::uint16_t kBanks = 4;
// Stepping down a line from the fourth bank: back to the first, one group
// of four lines (90 bytes) on.
constexpr std::uint16_t kPastLastBank = kBanks * kHerculesBank;
constexpr std::uint16_t kBackToFirstBank = kPastLastBank - kHerculesLineBytes;  // 7FA6h
// A text row is eight scan lines: two groups of four.
constexpr std::uint16_t kRowBytes = 2 * kHerculesLineBytes;
constexpr std::uint8_t kGraphicsOff = devices::kHerculesGraphics;  // graphics, display off, page 0
constexpr std::uint8_t kGraphicsOn = devices::kHerculesGraphics | devices::kHerculesVideoEnable;
constexpr std::uint16_t kModeControl = port::kMonoCrtc + port::kModeControlOffset;  // 3B8h
// The BIOS's monochrome text mode.
constexpr std::uint16_t kBiosMode7 = 0x0007;

struct Pixel {
    std::uint16_t offset;
    std::uint8_t bit;
};
Pixel pixel(std::uint16_t x, std::uint16_t y) {
    return {static_cast<std::uint16_t>((y & 3) * kHerculesBank + (y >> 2) * kHerculesLineBytes + (x >> 3)),
            static_cast<std::uint8_t>(0x80 >> (x & 7))};
}

void set_bit(Memory& mem, Pixel p, bool lit) {
    const std::uint8_t b = mem.read8(kHerculesSegment, p.offset);
    mem.write8(kHerculesSegment, p.offset, lit ? (b | p.bit) : (b & ~p.bit));
}
void set_pixel(Memory& mem, std::uint16_t x, std::uint16_t y, bool lit) {
    set_bit(mem, pixel(x, y), lit);
}

void clear(Memory& mem, bool lit) {
    for (std::uint16_t bank = 0; bank < kBanks; ++bank)
        mem.fill(kHerculesSegment, static_cast<std::uint16_t>(bank * kHerculesBank), kBankPictureBytes,
                 lit ? 0xFF : 0x00);
}

std::uint16_t distance(std::uint16_t a, std::uint16_t b) {
    return a > b ? static_cast<std::uint16_t>(a - b) : static_cast<std::uint16_t>(b - a);
}

// Down a column, a line at a time, by stepping the byte offset from bank
// to bank.
void vertical_line(Memory& mem, std::uint16_t x, std::uint16_t top, std::uint32_t count, bool lit) {
    Pixel p = pixel(x, top);
    for (std::uint32_t i = 0; i < count; ++i) {
        set_bit(mem, p, lit);
        p.offset = static_cast<std::uint16_t>(p.offset + kHerculesBank);
        if (p.offset >= kPastLastBank) p.offset = static_cast<std::uint16_t>(p.offset - kBackToFirstBank);
    }
}

// Along a line from the left end: pixel by pixel, except that from the
// first pixel of a byte with 16 or more to go, the whole 16-pixel words are
// stored at once.
void horizontal_line(Memory& mem, std::uint16_t x, std::uint16_t y, std::uint32_t count, bool lit) {
    while (count > 0) {
        if ((x & 7) == 0 && count >= 16) {
            const std::uint32_t words = count / 16;
            auto at = pixel(x, y).offset;
            for (std::uint32_t w = 0; w < words; ++w, at = static_cast<std::uint16_t>(at + 2))
                mem.write16(kHerculesSegment, at, lit ? 0xFFFF : 0x0000);
            x = static_cast<std::uint16_t>(x + 16 * words);
            count %= 16;
            continue;
        }
        set_pixel(mem, x, y, lit);
        x = static_cast<std::uint16_t>(x + 1);
        --count;
    }
}

// From the start of the major axis, one pixel a step along it, and a step
// along the minor axis whenever the error is not negative (an error of 0
// steps it).
template <class Plot>
void error_steps(std::uint16_t major, std::uint16_t minor, std::int32_t along, std::int32_t across, int step,
                 Plot plot) {
    std::int32_t e = 2 * across - along;
    plot(major, minor);
    for (std::int32_t i = 0; i < along; ++i) {
        ++major;
        if (e < 0) {
            e += 2 * across;
        } else {
            minor = static_cast<std::uint16_t>(minor + step);
            e += 2 * (across - along);
        }
        plot(major, minor);
    }
}

// The other lines, along x when it changes more than y, else along y (the
// 45-degree lines too), from the end where that axis is smaller.
void sloped_line(Memory& mem, std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                 bool lit) {
    const std::int32_t adx = distance(x1, x2), ady = distance(y1, y2);
    if (adx > ady) {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        error_steps(x1, y1, adx, ady, y2 > y1 ? 1 : -1,
                    [&](std::uint16_t x, std::uint16_t y) { set_pixel(mem, x, y, lit); });
        return;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    error_steps(y1, x1, ady, adx, x2 > x1 ? 1 : -1,
                [&](std::uint16_t y, std::uint16_t x) { set_pixel(mem, x, y, lit); });
}

bool lit(Machine& m, IntegerRef colour) {
    return (colour.byte(m) & 1) != 0;
}

}  // namespace

void HMODE(Machine& m, IntegerRef on) {
    if (on.word(m) == 0) {
        Registers r = m.cpu();
        r.ax = kBiosMode7;
        video_bios(m, r);
        return;
    }
    m.out8(port::kHerculesConfig, devices::kHerculesAllowGraphics);
    m.out8(kModeControl, kGraphicsOff);
    for (std::size_t i = 0; i < kHerculesCrtc.size(); ++i)
        set_indexed(m, port::kMonoCrtc, static_cast<std::uint8_t>(i), kHerculesCrtc[i]);
    clear(m.memory(), false);
    m.out8(kModeControl, kGraphicsOn);
}

void HCLS(Machine& m, IntegerRef colour) {
    clear(m.memory(), lit(m, colour));
}

void HSETPIXEL(Machine& m, IntegerRef x, IntegerRef y, IntegerRef colour) {
    set_pixel(m.memory(), x.word(m), y.word(m), lit(m, colour));
}

std::int16_t HTESTPIXEL(Machine& m, IntegerRef x, IntegerRef y) {
    const Pixel p = pixel(x.word(m), y.word(m));
    return (m.memory().read8(kHerculesSegment, p.offset) & p.bit) ? 1 : 0;
}

void HLINE(Machine& m, IntegerRef x1, IntegerRef y1, IntegerRef x2, IntegerRef y2, IntegerRef colour) {
    Memory& mem = m.memory();
    const std::uint16_t ax = x1.word(m), ay = y1.word(m), bx = x2.word(m), by = y2.word(m);
    const bool c = lit(m, colour);
    if (ax == bx)
        vertical_line(mem, ax, std::min(ay, by), distance(ay, by) + 1u, c);
    else if (ay == by)
        horizontal_line(mem, std::min(ax, bx), ay, distance(ax, bx) + 1u, c);
    else
        sloped_line(mem, ax, ay, bx, by, c);
}

// The ROM's glyph lines 0-3 into the four banks of the cell's first group
// of lines, 4-7 into the four banks of the next group.
void HPRINT(Machine& m, StringRef text, IntegerRef row, IntegerRef column) {
    const TextBlock t = text.text(m);
    Memory& mem = m.memory();
    const auto r = static_cast<std::uint8_t>(row.byte(m) - 1);
    auto c = static_cast<std::uint8_t>(column.byte(m) - 1);
    for (std::uint16_t i = 0; i < t.length; ++i, ++c) {
        const Glyph g = rom_glyph(m, mem.read8(t.segment, static_cast<std::uint16_t>(t.offset + i)));
        const auto at = static_cast<std::uint16_t>(r * kRowBytes + c);
        for (std::size_t k = 0; k < g.size(); ++k)
            mem.write8(
                kHerculesSegment,
                static_cast<std::uint16_t>(at + (k & 3) * kHerculesBank + (k >> 2) * kHerculesLineBytes),
                g[k]);
    }
}

}  // namespace keel
