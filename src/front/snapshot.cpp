/*
 * Turns the machine's current display state into a Screen: either a grid of text cells or an array
 * of palette-indexed pixels. take_snapshot reads the mode from the BIOS data area, lets a Hercules
 * card in graphics mode go first, then looks the mode up in kGraphicsModes and falls back to text
 * when no entry fits. The entry's layout tells graphics_snapshot how to unpack video memory or bit
 * planes. Where the adapter reports its cursor lines, blinking or CGA colour select, those win
 * over the BIOS's copies. The default VideoHardware methods at the end supply the standard
 * colours.
 */
#include "front/snapshot.hpp"

#include "platform/bios/data_area_access.hpp"
#include "platform/layout.hpp"
#include "platform/memory.hpp"

namespace keel::front {
namespace {

// Low byte of the CRT controller's port: 3B4h on a monochrome adapter, 3D4h on a colour one, so
// this byte alone tells them apart.
constexpr std::uint8_t kMonoPortLow = 0xB4;
constexpr std::uint8_t kBlinkBit = 0x20;  // mode control register bit 5

// CGA colour select register (port 3D9h): background/foreground colour in
// bits 0-3, bright palette in bit 4, palette 1 (cyan, magenta, white) in
// bit 5. IBM Color/Graphics Monitor Adapter reference.
constexpr std::uint8_t kCgaColourMask = 0x0F;
constexpr std::uint8_t kCgaIntense = 0x10;
constexpr std::uint8_t kCgaPalette1 = 0x20;
constexpr std::uint8_t kCgaMode5 = 0x05;

// Hercules Graphics Card: 720 x 348, four banks of 8 KiB, 90 bytes a line.
constexpr int kHercWidth = 720, kHercHeight = 348, kHercStride = 90;
constexpr std::uint16_t kHercBank = 0x2000;

enum class Layout { kText, kCga2bit, kCga1bit, kPlanar, kPlanarMono, kLinear256 };

// For the CGA layouts stride counts the bytes of a line within one bank, for the planar ones
// within one plane. A planar entry needs stride * 8 == width, because its loop writes eight pixels
// a byte into a buffer of width * height.
struct ModeInfo {
    std::uint8_t mode;
    Layout layout;
    int width, height, stride;  // pixels; bytes per line
    const char* name;
};

// The BIOS's graphics modes (IBM PC AT and PS/2 Technical References, video
// modes; the VGA's mode 11h shows plane 0 only).
constexpr ModeInfo kGraphicsModes[] = {
    {0x04, Layout::kCga2bit, 320, 200, 80, "CGA 320x200 4 colours"},
    {0x05, Layout::kCga2bit, 320, 200, 80, "CGA 320x200 4 colours"},
    {0x06, Layout::kCga1bit, 640, 200, 80, "CGA 640x200 2 colours"},
    {0x0D, Layout::kPlanar, 320, 200, 40, "EGA 320x200 16 colours"},
    {0x0E, Layout::kPlanar, 640, 200, 80, "EGA 640x200 16 colours"},
    {0x0F, Layout::kPlanar, 640, 350, 80, "EGA 640x350 monochrome"},
    {0x10, Layout::kPlanar, 640, 350, 80, "EGA 640x350 16 colours"},
    {0x11, Layout::kPlanarMono, 640, 480, 80, "VGA 640x480 2 colours"},
    {0x12, Layout::kPlanar, 640, 480, 80, "VGA 640x480 16 colours"},
    {0x13, Layout::kLinear256, 320, 200, 320, "VGA 320x200 256 colours"},
};

// Widens a 6-bit DAC level to 8 bits so that 63 becomes exactly 255; 42 gives 42 * 255 / 63 = 170.
constexpr std::uint8_t scale6(int v) { return static_cast<std::uint8_t>((v & 63) * 255 / 63); }

TextScreen text_snapshot(const Memory& mem, const VideoHardware& video, std::uint8_t mode) {
    TextScreen s;
    s.mode = mode;
    const bool mono = (bios::bda16(mem, KEEL_BDA(crt_port)) & 0xFF) == kMonoPortLow;
    s.mono = mono;
    s.columns = bios::bda16(mem, KEEL_BDA(video_columns));
    // A program can leave anything in the data area, and this count sizes the cell array below.
    if (s.columns < 1 || s.columns > 132) s.columns = 80;
    const int rows_minus_one = bios::bda8(mem, KEEL_BDA(video_rows));
    // The byte holds the rows less one: 24 gives 25, 49 gives 50. Zero counts as not filled in,
    // and large values stop at 60.
    s.rows = rows_minus_one == 0 ? 25 : std::min(rows_minus_one + 1, 60);
    const int height = bios::bda8(mem, KEEL_BDA(char_height));
    const bool valid_height = height >= 1 && height <= 32;
    s.char_height = valid_height ? height : (mono ? 14 : 8);
    // With the EGA/VGA cursor emulation off (0087h bit 0) the cursor's lines
    // are the font's own; otherwise they count in the CGA's 8 or the MDA's 14.
    const bool emulation_off = (bios::bda8(mem, KEEL_BDA(ega_info)) & 1) != 0;
    s.cursor_scale = (emulation_off && valid_height) ? height : (mono ? 14 : 8);
    // The mask keeps to eight pages, each with a two-byte cursor entry, so page 2 is read 4 bytes
    // past the first. The entry's high byte is the row, its low byte the column.
    const int page = bios::bda8(mem, KEEL_BDA(active_page)) & 7;
    const std::uint16_t position =
        bios::bda16(mem, static_cast<std::uint16_t>(KEEL_BDA(cursor_position) + 2 * page));
    s.cursor = {position >> 8, position & 0xFF};
    s.cursor_end = bios::bda8(mem, KEEL_BDA(cursor_end));
    s.cursor_start = bios::bda8(mem, KEEL_BDA(cursor_start));
    // What the card shows: the CRT controller's lines (the BIOS's cursor
    // emulation puts the VGA's underline on lines 13-14 of 16).
    if (const auto lines = video.cursor_lines()) {
        // These replace the BIOS values read just above, so this must come after them. The scale
        // changes too, since the controller counts in the character's own lines.
        s.cursor_start = lines->first;
        s.cursor_end = lines->second;
        s.cursor_scale = s.char_height;
    }
    s.blink = video.blink_enabled().value_or((bios::bda8(mem, KEEL_BDA(crt_mode_control)) & kBlinkBit) != 0);
    s.dot_width = video.text_dot_width();
    s.line_graphics = video.line_graphics();
    for (int i = 0; i < 16; ++i) s.palette[static_cast<std::size_t>(i)] = video.colour16(i);

    const std::uint16_t seg = mono ? layout::kMonoTextSegment : layout::kColourTextSegment;
    const std::uint16_t start = bios::bda16(mem, KEEL_BDA(video_page_start));
    s.cells.resize(static_cast<std::size_t>(s.columns * s.rows));
    std::uint16_t off = start;
    for (Cell& c : s.cells) {
        // The low byte is the character and the high byte its attribute: 0741h is character 41h
        // with attribute 07h. The 16-bit offset wraps to 0 at the end of the segment.
        const std::uint16_t w = mem.peek16(seg, off);
        c = Cell{static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>(w >> 8)};
        off = static_cast<std::uint16_t>(off + 2);
    }
    return s;
}

// Each layout's case fills the pixels in row order through out, one palette index a pixel, and
// must write exactly width * height of them.
PixelScreen graphics_snapshot(const Memory& mem, const VideoHardware& video, const ModeInfo& info) {
    PixelScreen p;
    p.mode = info.mode;
    p.name = info.name;
    p.width = info.width;
    p.height = info.height;
    p.pixels.assign(static_cast<std::size_t>(p.width * p.height), 0);
    for (int i = 0; i < 16; ++i) p.palette[static_cast<std::size_t>(i)] = video.colour16(i);
    const std::uint8_t select = video.cga_colour_select().value_or(bios::bda8(mem, KEEL_BDA(crt_palette)));
    const std::uint16_t cga = layout::kColourTextSegment;
    auto cga_byte = [&](int x_byte, int y) {
        return mem.peek8(linear(cga, static_cast<std::uint16_t>((y & 1) * 0x2000 + (y >> 1) * info.stride + x_byte)));
    };
    std::uint8_t* out = p.pixels.data();
    switch (info.layout) {
        case Layout::kCga2bit: {
            // Pixel 0 is the background colour; 1-3 the palette's colours.
            const bool intense = (select & kCgaIntense) != 0;
            std::array<int, 4> map{};
            map[0] = select & kCgaColourMask;
            // Mode 5 has its own set, 3, 4 and 7, marked by -1. Otherwise the colours go up in
            // twos from base: 3, 5, 7 for palette 1 and 2, 4, 6 for palette 0. Intensity adds 8,
            // making palette 1 into 11, 13, 15.
            const int base = info.mode == kCgaMode5 ? -1 : ((select & kCgaPalette1) ? 3 : 2);
            for (int v = 1; v < 4; ++v) {
                const int c = base < 0 ? (v == 1 ? 3 : v == 2 ? 4 : 7) : base + 2 * (v - 1);
                map[static_cast<std::size_t>(v)] = c + (intense ? 8 : 0);
            }
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    // The leftmost pixel is in the top two bits: x = 5 takes byte 1 shifted right
                    // by 4.
                    const int v = (cga_byte(x / 4, y) >> (6 - 2 * (x % 4))) & 3;
                    *out++ = static_cast<std::uint8_t>(map[static_cast<std::size_t>(v)]);
                }
            break;
        }
        case Layout::kCga1bit: {
            const int fg = select & kCgaColourMask;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    *out++ = static_cast<std::uint8_t>(((cga_byte(x / 8, y) >> (7 - x % 8)) & 1) ? fg : 0);
            break;
        }
        case Layout::kPlanar:
        case Layout::kPlanarMono: {
            const int planes = info.layout == Layout::kPlanar ? 4 : 1;
            for (int y = 0; y < p.height; ++y)
                for (int xb = 0; xb < info.stride; ++xb) {
                    const auto off = static_cast<std::uint16_t>(y * info.stride + xb);
                    std::uint8_t bytes[4] = {};
                    for (int pl = 0; pl < planes; ++pl) bytes[pl] = video.plane_byte(pl, off);
                    for (int bit = 0; bit < 8; ++bit) {
                        int v = 0;
                        // Plane pl supplies bit pl of the colour, so a pixel set in planes 0 and 2
                        // only is colour 5.
                        for (int pl = 0; pl < planes; ++pl) v |= ((bytes[pl] >> (7 - bit)) & 1) << pl;
                        // A single plane gives 0 or 1; a set pixel is shown as colour 15.
                        if (planes == 1) v *= 15;
                        *out++ = static_cast<std::uint8_t>(v);
                    }
                }
            break;
        }
        case Layout::kLinear256:
            // Pixels here are DAC indexes, so the 16 colours stored above give way to all 256.
            for (int i = 0; i < 256; ++i) p.palette[static_cast<std::size_t>(i)] = video.colour256(i);
            for (int i = 0; i < p.width * p.height; ++i)
                *out++ = mem.peek8(linear(layout::kGraphicsSegment, static_cast<std::uint16_t>(i)));
            break;
        case Layout::kText: break;
    }
    return p;
}

PixelScreen hercules_snapshot(const Memory& mem, const VideoHardware& video) {
    PixelScreen p;
    p.mode = bios::bda8(mem, KEEL_BDA(video_mode));
    p.name = "Hercules 720x348";
    p.width = kHercWidth;
    p.height = kHercHeight;
    p.pixels.resize(static_cast<std::size_t>(p.width * p.height));
    p.palette[0] = Rgb{};
    p.palette[1] = Rgb{0xAA, 0xAA, 0xAA};
    const std::uint16_t seg = video.hercules_page() ? layout::kColourTextSegment : layout::kMonoTextSegment;
    std::uint8_t* out = p.pixels.data();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const auto off = static_cast<std::uint16_t>((y % 4) * kHercBank + (y / 4) * kHercStride + x / 8);
            *out++ = static_cast<std::uint8_t>((mem.peek8(linear(seg, off)) >> (7 - x % 8)) & 1);
        }
    return p;
}

}  // namespace

std::uint8_t VideoHardware::plane_byte(int, std::uint16_t) const { return 0; }

Rgb VideoHardware::colour16(int value) const { return kPcColours[static_cast<std::size_t>(value & 15)]; }

Rgb VideoHardware::colour256(int value) const { return default_vga_dac(value); }

Rgb default_vga_dac(int index) {
    index &= 0xFF;
    if (index < 16) return kPcColours[static_cast<std::size_t>(index)];
    if (index < 32) {
        constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
        const std::uint8_t v = scale6(greys[index - 16]);
        return {v, v, v};
    }
    // The rings end at 32 + 9 * 24 - 1 = 247; a higher index would give k = 9, past the end of
    // ring.
    if (index >= 248) return {};
    // Nine rings of 24 hues: (low, high) per intensity and saturation.
    constexpr int ring[9][2] = {{0, 63}, {31, 63}, {45, 63}, {0, 28}, {14, 28},
                                {20, 28}, {0, 16}, {8, 16}, {11, 16}};
    const int k = (index - 32) / 24, h = (index - 32) % 24;
    const int lo = ring[k][0], hi = ring[k][1];
    // The BIOS table rounds the quarter steps to the nearer value, halves down.
    auto step = [&](int s) { return lo + (2 * (hi - lo) * s + 3) / 8; };
    // Around the ring: blue to magenta, red, yellow, green, cyan, blue.
    const int seg = h / 4, s = h % 4;
    // Each segment holds one component at hi, ramps another and leaves the third at lo. From 0 to
    // 63 the steps are 0, 16, 31, 47, so index 33 (k = 0, h = 1) is red 16, green 0, blue 63
    // before scaling.
    int r = lo, g = lo, b = lo;
    switch (seg) {
        case 0: r = step(s), b = hi; break;
        case 1: r = hi, b = step(4 - s); break;
        case 2: r = hi, g = step(s); break;
        case 3: g = hi, r = step(4 - s); break;
        case 4: g = hi, b = step(s); break;
        default: b = hi, g = step(4 - s); break;
    }
    return {scale6(r), scale6(g), scale6(b)};
}

Screen take_snapshot(const Memory& mem, const VideoHardware& video, std::optional<CellPosition> pointer) {
    const std::uint8_t mode = bios::bda8(mem, KEEL_BDA(video_mode)) & 0x7F;  // bit 7: keep memory
    const bool mono = (bios::bda16(mem, KEEL_BDA(crt_port)) & 0xFF) == kMonoPortLow;
    // This goes before the table because the card's own switch, not the BIOS mode number, says
    // that it shows graphics.
    if (mono && video.hercules_graphics()) return hercules_snapshot(mem, video);
    for (const ModeInfo& info : kGraphicsModes)
        if (info.mode == mode && !(mono && mode != 0x0F)) return graphics_snapshot(mem, video, info);
    TextScreen s = text_snapshot(mem, video, mode);
    s.pointer = pointer;
    return s;
}

}  // namespace keel::front
