// Mode tables and the mode set of int 10h function 00h.

#include "platform/bios/video_modes.hpp"

#include <algorithm>
#include <array>

#include "platform/bios/adapter_ports.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/bios/fonts.hpp"
#include "platform/devices/video.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::bios {
namespace {

using Adapter = MachineConfig::VideoSettings::Adapter;
// Segments of the table below. Only mode 07h uses B000h, and the mode set tells a monochrome text
// mode by that segment, not by its number.
constexpr std::uint16_t kB800 = layout::kColourTextSegment;
constexpr std::uint16_t kB000 = layout::kMonoTextSegment;
constexpr std::uint16_t kA000 = layout::kGraphicsSegment;

// Mode number, kind, columns, rows, width, height, bits, segment, page
// size, CGA/MDA mode control, CGA colour select.
constexpr std::array<VideoMode, 15> kModes{{
    {0x00, VideoKind::kText, 40, 25, 320, 200, 4, kB800, 0x0800, 0x2C, 0x30},
    {0x01, VideoKind::kText, 40, 25, 320, 200, 4, kB800, 0x0800, 0x28, 0x30},
    {0x02, VideoKind::kText, 80, 25, 640, 200, 4, kB800, 0x1000, 0x2D, 0x30},
    {0x03, VideoKind::kText, 80, 25, 640, 200, 4, kB800, 0x1000, 0x29, 0x30},
    {0x04, VideoKind::kCga, 40, 25, 320, 200, 2, kB800, 0x4000, 0x2A, 0x30},
    {0x05, VideoKind::kCga, 40, 25, 320, 200, 2, kB800, 0x4000, 0x2E, 0x30},
    {0x06, VideoKind::kCga, 80, 25, 640, 200, 1, kB800, 0x4000, 0x1E, 0x3F},
    {0x07, VideoKind::kText, 80, 25, 720, 350, 1, kB000, 0x1000, 0x29, 0x30},
    {0x0D, VideoKind::kPlanar, 40, 25, 320, 200, 4, kA000, 0x2000, 0x29, 0x30},
    {0x0E, VideoKind::kPlanar, 80, 25, 640, 200, 4, kA000, 0x4000, 0x29, 0x30},
    {0x0F, VideoKind::kPlanar, 80, 25, 640, 350, 2, kA000, 0x8000, 0x29, 0x30},
    {0x10, VideoKind::kPlanar, 80, 25, 640, 350, 4, kA000, 0x8000, 0x29, 0x30},
    {0x11, VideoKind::kPlanar, 80, 30, 640, 480, 1, kA000, 0xA000, 0x29, 0x30},
    {0x12, VideoKind::kPlanar, 80, 30, 640, 480, 4, kA000, 0xA000, 0x29, 0x30},
    {0x13, VideoKind::kLinear256, 40, 25, 320, 200, 8, kA000, 0x2000, 0x29, 0x30},
}};
// Where each mode number stands in kModes (-1: no such mode).
constexpr auto kModeIndex = [] {
    std::array<std::int8_t, 0x80> index{};
    index.fill(-1);
    for (std::size_t k = 0; k < kModes.size(); ++k) index[kModes[k].number] = static_cast<std::int8_t>(k);
    return index;
}();

bool adapter_has(Adapter a, bool mono, std::uint8_t n) {
    switch (a) {
        case Adapter::kMda:
        case Adapter::kHercules:
            return n == 0x07;
        case Adapter::kCga:
            return n <= 0x06;
        case Adapter::kEga:
            // 640x350 monochrome graphics needs the monochrome display.
            if (mono) return n == 0x07 || n == 0x0F;
            return n <= 0x06 || n == 0x0D || n == 0x0E || n == 0x10;
        case Adapter::kVga:
            // Every mode on either display: a monochrome one shows the
            // colour modes as greys (the BIOS sums the DAC's colours).
            return true;
    }
    return false;
}

// EGA palette registers after a mode set (IBM EGA Technical Reference).
constexpr std::array<std::uint8_t, 16> kColourPalette{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                      0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr std::array<std::uint8_t, 16> kMonoPalette{0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                                    0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
// Mode 0Fh: planes 0 (video) and 2 (intensity); mode 11h: plane 0, white.
constexpr std::array<std::uint8_t, 16> kMonoGraphicsPalette{0x00, 0x08, 0x00, 0x08, 0x18, 0x18, 0x00, 0x00,
                                                            0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x18, 0x18};
constexpr std::array<std::uint8_t, 16> kTwoColourPalette{0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                                                         0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};
constexpr std::array<std::uint8_t, 16> kCgaPalette{0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07,
                                                   0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};

// The 64 EGA colours as 6-bit DAC values: bits 0-2 are the strong blue,
// green and red, bits 3-5 the weak ones; DAC entries 0-63.
void load_ega_dac(Machine& m, bool mono) {
    start_dac_write(m, 0);
    for (int i = 0; i < 64; ++i) {
        // A strong bit adds 2Ah and a weak one 15h, so both together give 3Fh, the 6-bit maximum.
        // Palette value 14h has bits 2 and 4 set: red 2Ah, green 15h, blue 0, which is brown.
        auto level = [i](int strong, int weak) {
            return static_cast<std::uint8_t>(((i >> strong) & 1) * 0x2A + ((i >> weak) & 1) * 0x15);
        };
        std::uint8_t r = level(2, 5), g = level(1, 4), b = level(0, 3);
        if (mono) {
            // The monochrome modes, whose palette registers give the
            // video (bit 3) and intensity (bit 4) signals of a monochrome
            // display: the grey of those bits.
            std::uint8_t grey = static_cast<std::uint8_t>(((i >> 3) & 1) * 0x2A + ((i >> 4) & 1) * 0x15);
            r = g = b = grey;
        }
        load_dac_colour(m, r, g, b);
    }
}

// Mode 13h: the 16 CGA colours, a grey ramp of 16, then hue rings; all 256
// entries.
void load_vga_dac(Machine& m) {
    // The write index is set once; the DAC steps on after each three bytes, so the loops below
    // must send exactly three per entry, in order and without gaps.
    start_dac_write(m, 0);
    for (int i = 0; i < 16; ++i) {
        std::uint8_t r = ((i >> 2) & 1) * 0x2A + (i >> 3) * 0x15;
        std::uint8_t g = ((i >> 1) & 1) * 0x2A + (i >> 3) * 0x15;
        std::uint8_t b = (i & 1) * 0x2A + (i >> 3) * 0x15;
        // Halves the green of dark yellow (2Ah, 2Ah, 0). Entry 14, the bright one, keeps its 3Fh,
        // 3Fh, 15h.
        if (i == 6) g = 0x15;  // brown
        load_dac_colour(m, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                        static_cast<std::uint8_t>(b));
    }
    for (int i = 0; i < 16; ++i) {
        // Scales 0-15 to 0-63, rounding down: step 1 gives 4, step 15 gives 63. These bytes go
        // straight to write_dac, since grey summing would leave equal components unchanged anyway.
        const std::uint8_t grey = static_cast<std::uint8_t>(i * 63 / 15);
        for (int c = 0; c < 3; ++c) write_dac(m, grey);
    }
    // The remaining 224 entries come from multiples taken modulo 64, which keeps each component
    // within 6 bits. Entry 33 is 7, 13, 29; the pattern repeats after 64 entries, so entry 96 is
    // black like entry 32.
    for (int i = 32; i < 256; ++i) {
        const int k = i - 32;
        load_dac_colour(m, static_cast<std::uint8_t>((k * 7) % 64), static_cast<std::uint8_t>((k * 13) % 64),
                        static_cast<std::uint8_t>((k * 29) % 64));
    }
}

// The EGA/VGA registers of a mode, through the card's ports: the
// miscellaneous output first, since it places the CRTC; then the sequencer,
// the graphics controller, the attribute controller and, on the VGA, the DAC.
void program_ega(Machine& m, devices::VideoDevice& v, const VideoMode& mode, bool mono_text) {
    namespace gc = devices::gc;
    namespace seq = devices::seq;
    namespace ac = devices::ac;
    const bool text = mode.kind == VideoKind::kText;
    set_misc_output(m, mono_text ? 0x62 : 0x63);
    set_sequencer(m, seq::kReset, 0x03);
    const bool vga = m.config().video.adapter == Adapter::kVga;
    // Clocking mode bit 0: 8-dot characters. The VGA's text modes and the
    // monochrome one have 9-dot cells; the EGA's colour text has 8.
    set_sequencer(m, seq::kClocking, text && (vga || mono_text) ? 0x00 : 0x01);
    set_sequencer(m, seq::kMapMask, text ? 0x03 : 0x0F);
    set_sequencer(m, seq::kCharMap, 0x00);
    set_sequencer(m, seq::kMemoryMode, mode.kind == VideoKind::kLinear256 ? 0x0E : (text ? 0x02 : 0x06));
    std::array<std::uint8_t, gc::kCount> graphics{};
    switch (mode.kind) {
        case VideoKind::kText:
            graphics[gc::kMode] = 0x10;
            graphics[gc::kMisc] = mono_text ? 0x0A : 0x0E;
            break;
        case VideoKind::kCga:
            graphics[gc::kMode] = mode.bits == 2 ? 0x30 : 0x00;
            graphics[gc::kMisc] = 0x0F;
            break;
        case VideoKind::kPlanar:
            graphics[gc::kMisc] = 0x05;
            break;
        case VideoKind::kLinear256:
            graphics[gc::kMode] = 0x40;
            graphics[gc::kMisc] = 0x05;
            break;
    }
    graphics[gc::kDontCare] = text ? 0x00 : 0x0F;
    graphics[gc::kBitMask] = 0xFF;
    for (int i = 0; i < gc::kCount; ++i) set_graphics(m, i, graphics[static_cast<std::size_t>(i)]);
    const auto& palette = mono_text                      ? kMonoPalette
                          : mode.kind == VideoKind::kCga ? kCgaPalette
                          : mode.number == 0x0F          ? kMonoGraphicsPalette
                          : mode.number == 0x11          ? kTwoColourPalette
                                                         : kColourPalette;
    // With the default palette loading off (int 10h 1231h) the VGA keeps
    // the palette registers and the DAC a program set.
    const bool load_palette = !vga || !(bda8(m, KEEL_BDA(vga_flags)) & vga_flags::kNoDefaultPalette);
    if (load_palette)
        for (int i = 0; i < ac::kPaletteCount; ++i)
            set_attribute(m, i,
                          mode.kind == VideoKind::kLinear256 ? static_cast<std::uint8_t>(i) : palette[i]);
    // Text: line graphics (bit 2) on the monochrome modes and the VGA's.
    const std::uint8_t text_control = mono_text ? 0x0E : (vga ? 0x0C : 0x08);
    set_attribute(m, ac::kModeControl,
                  text ? text_control : (mode.kind == VideoKind::kLinear256 ? 0x41 : 0x01));
    set_attribute(m, ac::kOverscan, 0x00);
    set_attribute(m, ac::kPlaneEnable, 0x0F);
    set_attribute(m, ac::kHorizontalPan, text && m.config().video.adapter == Adapter::kVga ? 0x08 : 0x00);
    set_attribute(m, ac::kColourSelect, 0x00);
    release_attribute_palette(m);
    v.clear_latches();
    if (vga) {
        if (load_palette) {
            if (mode.kind == VideoKind::kLinear256)
                load_vga_dac(m);
            else
                load_ega_dac(m, mode.number == 0x07 || mode.number == 0x0F);
        }
        set_dac_mask(m, 0xFF);
    }
}

// The scan lines a VGA text mode set uses, as function 1230h chose them:
// 400 with the 8x16 font, 350 with the 8x14, 200 with the 8x8 (the colour
// modes only; the monochrome mode takes 350 then).
int vga_text_scan_lines(Machine& m, bool mono_text) {
    const std::uint8_t flags = bda8(m, KEEL_BDA(vga_flags));
    // Tested first, so 400 lines win if both flags are set. With neither set the result is 350.
    if (flags & vga_flags::k400Lines) return 400;
    if ((flags & vga_flags::k200Lines) && !mono_text) return 200;
    return 350;
}
// Each pair yields 25 rows: 400 / 16, 350 / 14 and 200 / 8. That is why the row count in the mode
// table holds for all three choices.
std::uint8_t height_of_scan_lines(int lines) {
    return lines == 400 ? 16 : (lines == 350 ? 14 : 8);
}

// Must run after the card is programmed for the new mode, as the text and CGA cases write through
// the mode's segment.
void clear_memory(Machine& m, devices::VideoDevice& v, const VideoMode& mode) {
    Memory& mem = m.memory();
    switch (mode.kind) {
        case VideoKind::kText: {
            // Covers the whole text memory and not just page 0: on an EGA or VGA 8000h bytes are
            // eight 80-column pages, on a CGA 4000h bytes are four.
            const std::uint32_t bytes =
                v.adapter() == Adapter::kMda ? 0x1000 : (v.ega_class() ? 0x8000 : 0x4000);
            // Fills with spaces in attribute 07h. Plain zeros would leave black on black, and
            // characters written later without an attribute would not show.
            mem.modify(mode.segment, 0, bytes, [](std::span<std::uint8_t> s) {
                for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                    s[i] = 0x20;
                    s[i + 1] = 0x07;
                }
            });
            break;
        }
        case VideoKind::kCga:
            // The full 16 KB takes in both banks, the even scan lines at 0 and the odd ones at
            // 2000h.
            mem.fill(kB800, 0, 0x4000, 0);
            break;
        case VideoKind::kPlanar:
        case VideoKind::kLinear256:
            v.clear_planes();
            break;
    }
}

}  // namespace

namespace {

inline std::optional<VideoMode> mode_of(Adapter adapter, bool monochrome, std::uint8_t number) {
    if (!adapter_has(adapter, monochrome, number) || number >= kModeIndex.size() || kModeIndex[number] < 0)
        return std::nullopt;
    return kModes[static_cast<std::size_t>(kModeIndex[number])];
}

}  // namespace

std::optional<VideoMode> find_mode(Adapter adapter, bool monochrome, std::uint8_t number) {
    return mode_of(adapter, monochrome, number);
}

// The default cell height. Graphics modes derive it from the picture height, so 350 lines give 25
// rows of 14 and 480 give 30 rows of 16. For VGA text set_video_mode bypasses this and follows the
// chosen scan lines.
std::uint8_t mode_char_height(Adapter adapter, const VideoMode& mode) {
    if (mode.kind != VideoKind::kText) {
        if (mode.height == 350) return 14;
        if (mode.height == 480) return 16;
        return 8;
    }
    switch (adapter) {
        case Adapter::kCga:
            return 8;
        case Adapter::kMda:
        case Adapter::kHercules:
        case Adapter::kEga:
            return 14;
        case Adapter::kVga:
            return 16;
    }
    return 8;
}

// Text counts are fixed per adapter: a CGA's 16 KB holds eight 40-column pages of 0800h or four
// 80-column pages of 1000h. Only planar modes depend on the memory fitted.
std::uint8_t mode_pages(Adapter adapter, const VideoMode& mode, int memory_kib) {
    if (adapter == Adapter::kMda || adapter == Adapter::kHercules) return 1;
    if (mode.kind == VideoKind::kText) {
        if (adapter == Adapter::kCga) return mode.columns == 40 ? 8 : 4;
        return 8;
    }
    if (mode.kind != VideoKind::kPlanar) return 1;
    const std::uint32_t plane_bytes = static_cast<std::uint32_t>(memory_kib) * 1024 / 4;
    // A plane counts for at most 64 KB, the size of the A000h window. With 256 KB, mode 0Dh gets
    // 65536 / 2000h = 8 pages, mode 10h gets 2 and mode 12h gets 1.
    const std::uint32_t pages = std::min<std::uint32_t>(plane_bytes, 0x10000) / mode.page_size;
    // The lower limit matters on small cards: with 64 KB a plane has 16 KB, less than one 8000h
    // page of mode 10h, and the division gives 0.
    return static_cast<std::uint8_t>(std::max<std::uint32_t>(1, std::min<std::uint32_t>(pages, 8)));
}

int text_scan_lines(Machine& m) {
    const devices::VideoDevice& v = m.video();
    namespace crtc = devices::crtc;
    // Bits 8 and 9 of the last line sit in overflow bits 1 and 6. For 400 lines the register holds
    // 8Fh and overflow bit 1 adds 100h: 18Fh is 399, plus one gives 400. set_video_mode splits the
    // value the same way.
    const int end = v.crtc(crtc::kVerticalDisplayEnd) | ((v.crtc(crtc::kOverflow) & 0x02) << 7) |
                    ((v.crtc(crtc::kOverflow) & 0x40) << 3);
    return end + 1;
}

// Writes one entry at the current DAC position; the caller must have called start_dac_write first.
void load_dac_colour(Machine& m, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    if (bda8(m, KEEL_BDA(vga_flags)) & vga_flags::kGreySumming) {
        // The weights add up to 100, so a 6-bit input stays 6-bit, and the 50 rounds to nearest.
        // Brown (42, 21, 0) becomes 2549 / 100 = 25.
        const std::uint8_t grey = static_cast<std::uint8_t>((30 * red + 59 * green + 11 * blue + 50) / 100);
        red = green = blue = grey;
    }
    write_dac(m, red);
    write_dac(m, green);
    write_dac(m, blue);
}

std::optional<VideoMode> current_mode(Machine& m) {
    const std::uint8_t n = bda8(m, KEEL_BDA(video_mode));
    return mode_of(m.config().video.adapter, m.config().video.monochrome, n & 0x7F);
}

bool set_video_mode(Machine& m, std::uint8_t number, bool clear) {
    const MachineConfig::VideoSettings& cfg = m.config().video;
    std::optional<VideoMode> found = find_mode(cfg.adapter, cfg.monochrome, number);
    if (!found) return false;
    const VideoMode& mode = *found;
    devices::VideoDevice& v = m.video();
    Memory& mem = m.memory();
    const bool mono_text = mode.segment == kB000;
    const bool text = mode.kind == VideoKind::kText;
    const bool vga = cfg.adapter == Adapter::kVga;
    // The lines the display shows: a text mode's as the adapter (and on a
    // VGA function 1230h) gives them, a graphics mode's own.
    const int lines =
        text ? (vga ? vga_text_scan_lines(m, mono_text) : (v.ega_class() || mono_text ? 350 : 200))
             : mode.height;
    const std::uint8_t height =
        text && vga ? height_of_scan_lines(lines) : mode_char_height(cfg.adapter, mode);

    set_bda8(mem, KEEL_BDA(video_mode), number);
    set_bda16(mem, KEEL_BDA(video_columns), mode.columns);
    set_bda16(mem, KEEL_BDA(video_page_size), mode.page_size);
    set_bda16(mem, KEEL_BDA(video_page_start), 0);
    for (int p = 0; p < 8; ++p)
        set_bda16(mem, static_cast<std::uint16_t>(KEEL_BDA(cursor_position) + 2 * p), 0);
    const std::uint8_t cursor_start = mono_text ? 0x0B : 0x06;
    const std::uint8_t cursor_end = mono_text ? 0x0C : 0x07;
    set_bda8(mem, KEEL_BDA(cursor_start), cursor_start);
    set_bda8(mem, KEEL_BDA(cursor_end), cursor_end);
    set_bda8(mem, KEEL_BDA(active_page), 0);
    set_bda16(mem, KEEL_BDA(crt_port),
              mono_text ? devices::video_port::kMonoCrtc : devices::video_port::kColourCrtc);
    set_bda8(mem, KEEL_BDA(crt_mode_control), mode.mode_control);
    set_bda8(mem, KEEL_BDA(crt_palette), mode.colour_select);
    set_bda8(mem, KEEL_BDA(video_rows), static_cast<std::uint8_t>(mode.rows - 1));
    set_bda16(mem, KEEL_BDA(char_height), height);
    if (v.ega_class()) {
        std::uint8_t info = static_cast<std::uint8_t>(((cfg.memory_kib / 64 - 1) & 3) << 5);
        if (!clear) info |= 0x80;
        if (cfg.monochrome) info |= 0x02;
        info |= bda8(mem, KEEL_BDA(ega_info)) & 0x01;  // cursor emulation setting stays
        set_bda8(mem, KEEL_BDA(ega_info), info);
        program_ega(m, v, mode, mono_text);
        v.select_timing(lines);
    } else {
        set_mode_control(m, mode.mode_control);
        if (v.adapter() == Adapter::kCga) set_colour_select(m, mode.colour_select);
    }

    // The CRTC's registers: the character height and the cursor lines of
    // the mode; the timing, start address and cursor place from 0.
    namespace crtc = devices::crtc;
    std::array<std::uint8_t, crtc::kCount> registers{};
    registers[crtc::kMaxScanLine] = static_cast<std::uint8_t>(height - 1);
    registers[crtc::kVerticalDisplayEnd] = static_cast<std::uint8_t>(lines - 1);
    registers[crtc::kOverflow] =
        static_cast<std::uint8_t>((((lines - 1) >> 7) & 0x02) | (((lines - 1) >> 3) & 0x40));
    registers[crtc::kCursorStart] =
        text ? static_cast<std::uint8_t>(height > 8 ? height - 3 : cursor_start) : 0x20;
    registers[crtc::kCursorEnd] =
        text ? static_cast<std::uint8_t>(height > 8 ? height - 2 : cursor_end) : 0x00;
    for (int i = 0; i < crtc::kCount; ++i) set_crtc(m, i, registers[static_cast<std::size_t>(i)]);
    if (clear) clear_memory(m, v, mode);
    m.set_vector(kFontVector, font_address(m, height));
    return true;
}

}  // namespace keel::bios
