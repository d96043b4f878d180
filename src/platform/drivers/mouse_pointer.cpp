// The mouse pointer on the screen, drawn as the Microsoft mouse driver draws
// its software cursor (Microsoft Mouse Programmer's Reference, "Text
// Cursor" and "Graphics Cursor"): in text modes the cell under the pointer
// is ANDed with the screen mask 77FFh and XORed with the cursor mask 7700h,
// which inverts its colours; in the CGA modes and mode 13h the 16 x 16
// pointer is ANDed with the screen mask and XORed with the cursor mask,
// placed by its hot spot. What the pointer covered is put back when it moves
// or hides, unless the program has written there since. The EGA and VGA
// planar modes are left to the front ends, which read the pointer's place.

#include "platform/bios/data_area.hpp"
#include "platform/drivers/mouse_state.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::drivers::mouse {
namespace {

constexpr std::uint8_t kTextAttributeAnd = 0x77;  // high byte of 77FFh
constexpr std::uint8_t kTextAttributeXor = 0x77;  // high byte of 7700h
constexpr std::uint16_t kMonochromeCrtPort = 0x3B4;
constexpr int kVirtualWidth = 640;
constexpr int kCgaRowBytes = 80;
constexpr std::uint16_t kCgaOddBank = 0x2000;
constexpr int kCgaHeight = 200;
constexpr int kVgaWidth = 320;

std::uint8_t bda8(Machine& m, std::uint16_t offset) {
    return m.memory().read8(layout::kBiosDataSegment, offset);
}
std::uint16_t bda16(Machine& m, std::uint16_t offset) {
    return m.memory().read16(layout::kBiosDataSegment, offset);
}

bool text_mode(std::uint8_t mode) {
    return mode <= 3 || mode == 7;
}

// Adds a change to one byte, merging with an earlier change to it.
void change(Machine& m, State& st, std::uint32_t address, std::uint8_t and_mask, std::uint8_t xor_mask) {
    for (Patch& p : st.drawn)
        if (p.address == address) {
            p.drawn = static_cast<std::uint8_t>((p.drawn & and_mask) ^ xor_mask);
            return;
        }
    const std::uint8_t original = m.memory().peek8(address);
    st.drawn.push_back(Patch{address, original, static_cast<std::uint8_t>((original & and_mask) ^ xor_mask)});
}

void draw_text(Machine& m, State& st) {
    int columns = bda16(m, KEEL_BDA(video_columns));
    if (columns <= 0 || columns > kVirtualWidth / 8) columns = 80;
    const int cell_width = kVirtualWidth / columns;
    const int column = st.s.x / cell_width;
    const int row = st.s.y / 8;
    if (st.s.x < 0 || st.s.y < 0 || column >= columns || row >= screen_extent(m).height / 8) return;
    const std::uint16_t segment = bda16(m, KEEL_BDA(crt_port)) == kMonochromeCrtPort
                                      ? layout::kMonoTextSegment
                                      : layout::kColourTextSegment;
    const std::uint16_t offset =
        static_cast<std::uint16_t>(bda16(m, KEEL_BDA(video_page_start)) + (row * columns + column) * 2 + 1);
    change(m, st, linear(segment, offset), kTextAttributeAnd, kTextAttributeXor);
}

// Visits the pointer's pixels: line i, column j, with its two mask bits.
template <class F>
void each_pixel(const State& st, F&& f) {
    for (int i = 0; i < kMaskLines; ++i)
        for (int j = 0; j < 16; ++j) {
            const bool screen = (st.s.screen_mask[i] >> (15 - j)) & 1;
            const bool cursor = (st.s.cursor_mask[i] >> (15 - j)) & 1;
            f(i, j, screen, cursor);
        }
}

// CGA modes 4, 5 and 6: each line of the screen is 640 bits, one bit a
// virtual unit in mode 6 and two bits a pixel in modes 4 and 5, where the
// masks cover eight pixels of two bits each.
void draw_cga(Machine& m, State& st, bool two_bits) {
    const int left = two_bits ? (st.s.x & ~1) - st.s.hot_x * 2 : st.s.x - st.s.hot_x;
    const int top = st.s.y - st.s.hot_y;
    each_pixel(st, [&](int i, int j, bool screen, bool cursor) {
        const int y = top + i, bit = left + j;
        if (y < 0 || y >= kCgaHeight || bit < 0 || bit >= kVirtualWidth) return;
        const std::uint16_t offset =
            static_cast<std::uint16_t>((y & 1) * kCgaOddBank + (y >> 1) * kCgaRowBytes + bit / 8);
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (bit & 7));
        change(m, st, linear(layout::kColourTextSegment, offset),
               screen ? 0xFF : static_cast<std::uint8_t>(~mask), cursor ? mask : 0);
    });
}

// Mode 13h: a byte a pixel, 320 pixels a line, two virtual units a pixel.
void draw_vga256(Machine& m, State& st) {
    const int left = st.s.x / 2 - st.s.hot_x;
    const int top = st.s.y - st.s.hot_y;
    each_pixel(st, [&](int i, int j, bool screen, bool cursor) {
        const int y = top + i, x = left + j;
        if (y < 0 || y >= kCgaHeight || x < 0 || x >= kVgaWidth) return;
        change(m, st, linear(layout::kGraphicsSegment, static_cast<std::uint16_t>(y * kVgaWidth + x)),
               screen ? 0xFF : 0x00, cursor ? 0xFF : 0x00);
    });
}

}  // namespace

Extent screen_extent(Machine& m) {
    const std::uint8_t mode = bda8(m, KEEL_BDA(video_mode));
    if (text_mode(mode)) {
        // The EGA and VGA keep the rows less one; the CGA and MDA leave 0.
        const int rows = bda8(m, KEEL_BDA(video_rows));
        return Extent{kVirtualWidth, rows >= 24 ? (rows + 1) * 8 : 200};
    }
    switch (mode) {
        case 0x0F:
        case 0x10:
            return Extent{kVirtualWidth, 350};
        case 0x11:
        case 0x12:
            return Extent{kVirtualWidth, 480};
        default:
            return Extent{kVirtualWidth, 200};
    }
}

void erase_pointer(Machine& m, State& st) {
    // Back to front, so that a byte changed twice gets its first original.
    for (auto it = st.drawn.rbegin(); it != st.drawn.rend(); ++it)
        if (m.memory().peek8(it->address) == it->drawn) m.memory().write8(it->address, it->original);
    st.drawn.clear();
}

void draw_pointer(Machine& m, State& st) {
    erase_pointer(m, st);
    const std::uint8_t mode = bda8(m, KEEL_BDA(video_mode));
    if (text_mode(mode))
        draw_text(m, st);
    else if (mode == 4 || mode == 5)
        draw_cga(m, st, true);
    else if (mode == 6)
        draw_cga(m, st, false);
    else if (mode == 0x13)
        draw_vga256(m, st);
    for (const Patch& p : st.drawn) m.memory().write8(p.address, p.drawn);
}

}  // namespace keel::drivers::mouse
