// The video BIOS's EGA and VGA functions, int 10h AH = 10h-12h, 1Ah and
// 1Bh (IBM EGA and VGA Technical References).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "platform/bios/adapter_ports.hpp"
#include "platform/bios/bios.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/bios/fonts.hpp"
#include "platform/bios/video_internal.hpp"
#include "platform/devices/video.hpp"
#include "platform/layout.hpp"
#include "platform/service_table.hpp"

namespace keel::bios::video_bios {

// AH = 10h: palette registers (EGA) and the DAC (VGA). The 17-byte tables
// of 02h and 09h hold the 16 palette registers, then the overscan.
void palette(Machine& m, Registers& r) {
    namespace ac = devices::ac;
    // On other adapters the call returns with the registers as they came in.
    if (!ega_class(m)) return;
    Memory& mem = m.memory();
    const bool vga = is_vga(m);
    // Maps table index 0-15 to the palette register of that number and index 16 to the overscan.
    // The set and the get of the whole table share it, so a table read with 09h can be written
    // back with 02h.
    auto table_register = [](int i) { return i < ac::kPaletteCount ? i : ac::kOverscan; };
    constexpr int kTableBytes = ac::kPaletteCount + 1;
    switch (r.al()) {
        case int10::kSetPaletteRegister:
            // The limit keeps a bad BL from reaching the attribute controller's other registers,
            // such as the mode control.
            if (r.bl() < ac::kPaletteCount) set_attribute(m, r.bl(), r.bh());
            return;
        case int10::kSetOverscan:
            set_attribute(m, ac::kOverscan, r.bh());
            return;
        case int10::kSetAllPalette:
            // The offset is cut to 16 bits, so a table near the end of the segment wraps: with DX
            // = FFF8h, entry 8 comes from offset 0.
            for (int i = 0; i < kTableBytes; ++i)
                set_attribute(m, table_register(i), mem.read8(r.es, static_cast<std::uint16_t>(r.dx + i)));
            return;
        case int10::kSetBlink: {
            // The blink bit lives in the attribute controller and in the data area's copy of the
            // mode control. Both are read, changed in that one bit and written back, so that
            // functionality_state, which takes its blink flag from the device and its mode control
            // from the data area, gives answers that agree.
            std::uint8_t mode = attribute(m, ac::kModeControl);
            std::uint8_t mc = bda8(m, KEEL_BDA(crt_mode_control));
            if (r.bl() & 1) {
                mode |= devices::kAttrBlink;
                mc |= devices::kModeBlink;
            } else {
                mode &= static_cast<std::uint8_t>(~devices::kAttrBlink);
                mc &= static_cast<std::uint8_t>(~devices::kModeBlink);
            }
            set_attribute(m, ac::kModeControl, mode);
            set_bda8(m, KEEL_BDA(crt_mode_control), mc);
            return;
        }
        default:
            break;
    }
    // The setters above returned already; what follows reads registers back or uses the DAC, which
    // an EGA lacks.
    if (!vga) return;
    switch (r.al()) {
        case int10::kGetPaletteRegister:
            // The limit here is wider than for the set: the attribute controller's further
            // registers can be read as well as the palette.
            if (r.bl() < ac::kCount) r.set_bh(attribute(m, r.bl()));
            return;
        case int10::kGetOverscan:
            r.set_bh(attribute(m, ac::kOverscan));
            return;
        case int10::kGetAllPalette:
            for (int i = 0; i < kTableBytes; ++i)
                mem.write8(r.es, static_cast<std::uint16_t>(r.dx + i), attribute(m, table_register(i)));
            return;
        case int10::kSetDacEntry:
            start_dac_write(m, r.bl());
            // Red is in DH, green in CH and blue in CL. load_dac_colour turns them into one grey
            // first if summing is on: 42, 0, 0 becomes (30 * 42 + 50) / 100 = 13 in all three.
            load_dac_colour(m, r.dh(), r.ch(), r.cl());
            return;
        case int10::kSetDacBlock:
            start_dac_write(m, r.bl());
            // k counts bytes, three to a colour, in 32 bits: CX = 256 gives 768 bytes, and a large
            // CX does not overflow the product. CX = 0 loads nothing.
            for (std::uint32_t k = 0; k < r.cx * 3u; k += 3) {
                auto at = [&](std::uint32_t i) {
                    return mem.read8(r.es, static_cast<std::uint16_t>(r.dx + k + i));
                };
                load_dac_colour(m, at(0), at(1), at(2));
            }
            return;
        case int10::kGetDacEntry:
            start_dac_read(m, r.bl());
            // The DAC hands out red, green and blue in that order, one per read, so these three
            // lines must not be swapped.
            r.set_dh(read_dac(m));
            r.set_ch(read_dac(m));
            r.set_cl(read_dac(m));
            return;
        case int10::kGetDacBlock:
            start_dac_read(m, r.bl());
            // Plain bytes in the DAC's own order, with no summing on the way out; colours summed
            // when loaded come back as greys.
            for (std::uint32_t k = 0; k < r.cx * 3u; ++k)
                mem.write8(r.es, static_cast<std::uint16_t>(r.dx + k), read_dac(m));
            return;
        case 0x13:  // colour page state
        case 0x18:  // DAC mask
        case 0x19:
        case 0x1A:
        case 0x1B:  // grey-scale summing of a block
            m.unimplemented(int10::kVector, function_name(int10::kPalette, r.al()));
            return;
        default:
            return;
    }
}

// Rows that a font of this height gives in the current text mode.
void load_text_font(Machine& m, int height) {
    // No screen means that the data area's mode is not one of this adapter's. Graphics modes are
    // left alone too, since the row count below rests on the scan lines of a text mode.
    auto s = screen(m);
    if (!s || s->mode.kind != VideoKind::kText) return;
    // The scan lines come from the CRTC and stay as they are; the font height alone decides the
    // rows. 400 lines give 25 rows of 16, 28 of 14 or 50 of 8; 350 lines give 25 of 14 or 43 of 8.
    // At least one row keeps the stored rows - 1 from going below 0.
    const int rows = std::max(1, text_scan_lines(m) / height);
    set_bda8(m, KEEL_BDA(video_rows), static_cast<std::uint8_t>(rows - 1));
    set_bda16(m, KEEL_BDA(char_height), static_cast<std::uint16_t>(height));
    // The BIOS keeps one spare row in the page length: 7040 bytes for 43
    // rows and 8160 for 50 in 80 columns.
    const std::uint16_t page =
        rows == 25 ? s->mode.page_size : static_cast<std::uint16_t>((rows + 1) * s->columns * 2);
    // With 25 rows the mode's own size stands, 4096 bytes in 80 columns, where the spare-row
    // formula would give 26 * 160 = 4160.
    set_bda16(m, KEEL_BDA(video_page_size), page);
    set_crtc(m, devices::crtc::kMaxScanLine, static_cast<std::uint8_t>(height - 1));
    // The vector follows the height, so that font_info with BH = 01h and the data area's character
    // height describe the same font.
    m.set_vector(kFontVector, font_address(m, height));
}

// BH picks the font whose address goes to ES:BP. CX and DL describe the current screen whichever
// font was asked for, so CX may differ from the height of the font at ES:BP. An unknown BH changes
// no register.
void font_info(Machine& m, Registers& r) {
    FarAddress at{};
    switch (r.bh()) {
        case 0x00:
            // Cases 00h and 01h read the live vectors, so a program that has pointed one at its
            // own font gets that address back.
            at = m.vector(kGraphicsCharsVector);
            break;
        case 0x01:
            at = m.vector(kFontVector);
            break;
        case 0x02:
        case 0x05:
            at = font_address(m, 14);
            break;
        case 0x03:
            at = font_address(m, 8);
            break;
        case 0x04:
            at = font_address(m, 8);
            // The second half of the 8x8 font, from character 128: 128 characters of 8 bytes are
            // 400h bytes.
            at.offset = static_cast<std::uint16_t>(at.offset + 0x400);
            break;
        case 0x06:
        case 0x07:
            at = font_address(m, 16);
            break;
        default:
            return;
    }
    r.es = at.segment;
    r.bp = at.offset;
    r.cx = bda16(m, KEEL_BDA(char_height));
    // The data area holds the rows less one, and DL returns it in that form: 24 for 25 rows.
    r.set_dl(bda8(m, KEEL_BDA(video_rows)));
}

// AH = 11h: character generator.
void character_generator(Machine& m, Registers& r) {
    if (!ega_class(m)) return;
    switch (r.al()) {
        case int10::kLoadFont14:
            load_text_font(m, 14);
            return;
        case int10::kLoadFont8:
            load_text_font(m, 8);
            return;
        case int10::kLoadFont16:
            // The 16-line font belongs to the VGA; on an EGA the call does nothing.
            if (is_vga(m)) load_text_font(m, 16);
            return;
        case int10::kFontInformation:
            font_info(m, r);
            return;
        case 0x00:  // user fonts, and the ROM fonts without the mode's recalculation
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x10:
        case 0x20:  // the graphics modes' fonts
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x24:
            m.unimplemented(int10::kVector, function_name(int10::kCharacterGenerator, r.al()));
            return;
        default:
            return;
    }
}

// A VGA switch of function 12h: AL 0 turns it on, 1 off; the answer AL =
// 12h tells it was done. Another AL changes nothing.
bool vga_switch(Machine& m, Registers& r, bool& on) {
    // On a refusal neither AL nor the caller's on is touched, and callers act only on true.
    if (!is_vga(m) || r.al() > 1) return false;
    // AL must be read here, before the next line overwrites it with the answer.
    on = r.al() == 0;
    r.set_al(int10::kAlternateSelect);
    return true;
}

// Changes the given bits and keeps the rest, since the same byte also holds the scan line choice
// of BL = 30h.
void set_vga_flag(Machine& m, std::uint8_t flag, bool set) {
    const std::uint8_t flags = bda8(m, KEEL_BDA(vga_flags));
    set_bda8(m, KEEL_BDA(vga_flags), static_cast<std::uint8_t>(set ? flags | flag : flags & ~flag));
}

// AH = 12h: alternate select, by BL.
void alternate_select(Machine& m, Registers& r) {
    if (!ega_class(m)) return;  // no EGA BIOS: BL comes back as it went in
    const MachineConfig::VideoSettings& cfg = m.config().video;
    bool on = false;
    switch (r.bl()) {
        case int10::kEgaInformation:
            r.set_bh(cfg.monochrome ? 1 : 0);
            // Memory in 64 KiB steps, counted from 0: 64 gives 0, 128 gives 1 and 256 gives 3.
            r.set_bl(static_cast<std::uint8_t>(cfg.memory_kib / 64 - 1));
            r.set_ch(0);
            r.set_cl(static_cast<std::uint8_t>(bda8(m, KEEL_BDA(ega_switches)) & 0x0F));
            return;
        case int10::kAlternatePrintScreen:
            // The print screen that knows the rows of the screen: this BIOS's
            // int 05h always counts them from the data area.
            return;
        case int10::kScanLines: {  // AL 0 200, 1 350, 2 400, from the next mode set
            if (!is_vga(m) || r.al() > 2) return;
            // Indexed by AL, which the test above holds to 0-2. 350 lines has no bit of its own:
            // it is what the mode set takes when neither bit is set.
            constexpr std::uint8_t kBits[] = {vga_flags::k200Lines, 0, vga_flags::k400Lines};
            const std::uint8_t flags = bda8(m, KEEL_BDA(vga_flags));
            // Both scan line bits are cleared before the new one goes in. The mode set looks at
            // the 400-line bit first, so a stale one would override a choice of 200.
            set_bda8(m, KEEL_BDA(vga_flags),
                     static_cast<std::uint8_t>((flags & ~vga_flags::kScanLineBits) | kBits[r.al()]));
            r.set_al(int10::kAlternateSelect);
            return;
        }
        case int10::kPaletteLoading:
            // The flag means "do not load", so switching on clears it. While it is set, a mode set
            // leaves the palette registers and the DAC as the program set them.
            if (vga_switch(m, r, on)) set_vga_flag(m, vga_flags::kNoDefaultPalette, !on);
            return;
        case int10::kVideoAddressing:
            // The processor's access to display memory, through the
            // miscellaneous output register's RAM enable.
            if (vga_switch(m, r, on)) {
                // The register also places the CRTC's ports, so it is read back and just the RAM
                // enable bit is changed.
                const std::uint8_t misc = m.video().misc_output();
                set_misc_output(m, static_cast<std::uint8_t>(on ? misc | devices::kMiscRamEnable
                                                                : misc & ~devices::kMiscRamEnable));
            }
            return;
        case int10::kGreySumming:
            // Nothing in the DAC changes now; the flag acts on colours that load_dac_colour loads
            // later.
            if (vga_switch(m, r, on)) set_vga_flag(m, vga_flags::kGreySumming, on);
            return;
        case int10::kCursorEmulation:
            // Bit 0 is 1 when the emulation is off. The mode set rebuilds the rest of this byte
            // but carries that bit over.
            if (vga_switch(m, r, on))
                set_bda8(m, KEEL_BDA(ega_info),
                         static_cast<std::uint8_t>((bda8(m, KEEL_BDA(ega_info)) & ~0x01) | (on ? 0 : 1)));
            return;
        case int10::kDisplaySwitch:
            if (is_vga(m)) m.unimplemented(int10::kVector, "12h BL=35h");
            return;
        case int10::kVideoRefresh:  // the screen on or off, through the sequencer
            if (vga_switch(m, r, on)) {
                // The bit blanks the screen when set, hence the reversed sense. The other clocking
                // bits, among them the 8-dot or 9-dot cell, must survive.
                const std::uint8_t clocking = m.video().sequencer(devices::seq::kClocking);
                set_sequencer(m, devices::seq::kClocking,
                              static_cast<std::uint8_t>(on ? clocking & ~devices::kClockingScreenOff
                                                           : clocking | devices::kClockingScreenOff));
            }
            return;
        default:
            return;
    }
}

// AH = 1Ah: display combination code (VGA only).
void display_combination(Machine& m, Registers& r) {
    if (!is_vga(m) || r.al() > int10::kWriteCombination) return;
    // The low byte is the active display, 8 for colour and 7 for monochrome; a high byte of 0
    // means no second display. AL is tested here before the answer replaces it.
    if (r.al() == int10::kReadCombination) r.bx = m.config().video.monochrome ? 0x0007 : 0x0008;
    r.set_al(int10::kDisplayCombination);
}

// --- Functionality and state (AH = 1Bh, the VGA's) ---------------------------

#pragma pack(push, 1)
// The static functionality table in the video ROM (IBM VGA Technical
// Reference, "Return Functionality/State Information").
struct StaticFunctionality {
    std::uint8_t modes[3];  // bit n: mode 8k + n
    std::uint8_t reserved_03[4];
    std::uint8_t scan_lines;  // bit 0 200, bit 1 350, bit 2 400
    std::uint8_t character_blocks;
    std::uint8_t active_blocks;
    std::uint16_t functions;
    std::uint16_t reserved_0c;
    std::uint8_t save_functions;
    std::uint8_t reserved_0f;
};
// The 64-byte state record function 1Bh fills.
struct FunctionalityState {
    FarAddress static_table;
    std::uint8_t mode;
    std::uint16_t columns;
    std::uint16_t page_size;
    std::uint16_t page_start;
    // One word per page for eight pages, whatever number the mode really has.
    std::uint16_t cursor[8];
    std::uint8_t cursor_end;
    std::uint8_t cursor_start;
    std::uint8_t active_page;
    std::uint16_t crt_port;
    std::uint8_t mode_control;
    std::uint8_t colour_select;
    // The row count itself, while the data area keeps one less.
    std::uint8_t rows;
    std::uint16_t char_height;
    std::uint8_t active_display;
    std::uint8_t inactive_display;
    // A word, because mode 13h's 256 would not fit a byte. 0 stands for monochrome.
    std::uint16_t colours;
    std::uint8_t pages;
    std::uint8_t scan_lines;  // 0 200, 1 350, 2 400, 3 480
    std::uint8_t primary_block;
    std::uint8_t secondary_block;
    // 02h grey summing, 04h monochrome display, 08h no default palette loading, 10h cursor
    // emulation, 20h blinking.
    std::uint8_t flags;
    std::uint8_t reserved_2e[3];
    std::uint8_t memory;  // 0 64 KiB ... 3 256 KiB
    std::uint8_t save_flags;
    std::uint8_t reserved_33[13];
};
#pragma pack(pop)
// Both records go to the machine's memory as raw bytes, so padding or a changed field size would
// shift what programs read. These checks stop the build when that happens.
static_assert(sizeof(StaticFunctionality) == 16);
static_assert(sizeof(FunctionalityState) == 64);
static_assert(offsetof(FunctionalityState, rows) == 0x22);
static_assert(offsetof(FunctionalityState, flags) == 0x2D);
static_assert(offsetof(FunctionalityState, memory) == 0x31);

// Offset first, then segment. write_static_functionality stores the table here and the state
// record points here, so both must use this constant.
constexpr FarAddress kStaticFunctionality{0x0F00, kVideoRomSegment};
constexpr std::uint8_t kDisplayVgaColour = 0x08, kDisplayVgaMono = 0x07;

// What this video BIOS offers: grey-scale summing, font loading, default
// palette loading, cursor emulation, the EGA palette, the DAC, the
// intensity/blink switch and the display combination code.
constexpr std::uint16_t kFunctionSumming = 0x0002, kFunctionFonts = 0x0004, kFunctionPaletteLoading = 0x0008,
                        kFunctionCursorEmulation = 0x0010, kFunctionEgaPalette = 0x0020,
                        kFunctionDac = 0x0040, kFunctionBlink = 0x0400, kFunctionCombination = 0x0800;

// Builds the table from the configured adapter and copies it into the video ROM. It has to run
// before a program follows the pointer that function 1Bh hands out.
void write_static_functionality(Machine& m) {
    const MachineConfig::VideoSettings& cfg = m.config().video;
    StaticFunctionality t{};
    // Three bytes of eight modes make 24. Mode 13h is 19, so it sets bit 3 of byte 2. On a VGA the
    // bytes come to FFh, E0h and 0Fh, as find_mode knows no modes 08h-0Ch or 14h-17h.
    for (int n = 0; n < 24; ++n)
        if (find_mode(cfg.adapter, cfg.monochrome, static_cast<std::uint8_t>(n)))
            t.modes[n / 8] |= static_cast<std::uint8_t>(1 << (n % 8));
    t.scan_lines = 0x07;
    t.character_blocks = 8;
    t.active_blocks = 2;
    // The bits add up to 0C7Eh.
    t.functions = kFunctionSumming | kFunctionFonts | kFunctionPaletteLoading | kFunctionCursorEmulation |
                  kFunctionEgaPalette | kFunctionDac | kFunctionBlink | kFunctionCombination;
    std::memcpy(m.memory().storage(kStaticFunctionality.linear()), &t, sizeof t);
}

// Colours are 2 to the power of the mode's bits per pixel, such as 4 for mode 04h and 16 for 12h.
// Monochrome modes give 0; 0Fh needs its own test because its 2 bits would give 4.
std::uint16_t mode_colours(const VideoMode& mode, bool mono) {
    switch (mode.kind) {
        case VideoKind::kText:
            return mono ? 0 : 16;
        case VideoKind::kCga:
            return static_cast<std::uint16_t>(1u << mode.bits);
        case VideoKind::kPlanar:
            // 0Fh is a monochrome mode; 11h has two colours.
            return mode.number == 0x0F ? 0 : static_cast<std::uint16_t>(1u << mode.bits);
        case VideoKind::kLinear256:
            return 256;
    }
    return 0;
}

// 480 falls under the default, as does a line count outside the listed ones.
std::uint8_t scan_line_code(int lines) {
    switch (lines) {
        case 200:
            return 0;
        case 350:
            return 1;
        case 400:
            return 2;
        default:
            return 3;
    }
}

// BX = 0: the state record at ES:DI, AL = 1Bh.
void functionality_state(Machine& m, Registers& r) {
    // AL changes only at the very end, so a refused call returns it as it was and the caller can
    // tell that no record was written.
    if (!is_vga(m) || r.bx != 0) return;
    auto s = screen(m);
    if (!s) return;
    const MachineConfig::VideoSettings& cfg = m.config().video;
    const devices::VideoDevice& v = m.video();
    // This tells the mode, not the display: mode 07h on a colour display reports 0 colours, while
    // active_display still says colour.
    const bool mono = s->mode.segment == layout::kMonoTextSegment;
    // Starts as zeros, so fields not set below, such as inactive_display and the reserved bytes,
    // read 0.
    FunctionalityState t{};
    t.static_table = kStaticFunctionality;
    t.mode = bda8(m, KEEL_BDA(video_mode));
    t.columns = bda16(m, KEEL_BDA(video_columns));
    t.page_size = bda16(m, KEEL_BDA(video_page_size));
    t.page_start = bda16(m, KEEL_BDA(video_page_start));
    for (int p = 0; p < 8; ++p) t.cursor[p] = cursor_of(m, p);
    t.cursor_end = bda8(m, KEEL_BDA(cursor_end));
    t.cursor_start = bda8(m, KEEL_BDA(cursor_start));
    t.active_page = bda8(m, KEEL_BDA(active_page));
    t.crt_port = bda16(m, KEEL_BDA(crt_port));
    t.mode_control = bda8(m, KEEL_BDA(crt_mode_control));
    t.colour_select = bda8(m, KEEL_BDA(crt_palette));
    // Taken from screen(), which adds the one back and assumes 25 when the data area gives fewer
    // than two rows.
    t.rows = static_cast<std::uint8_t>(s->rows);
    t.char_height = bda16(m, KEEL_BDA(char_height));
    t.active_display = cfg.monochrome ? kDisplayVgaMono : kDisplayVgaColour;
    t.colours = mode_colours(s->mode, mono);
    t.pages = static_cast<std::uint8_t>(s->pages);
    // A text mode's lines depend on the last mode set, so they are read from the CRTC; a graphics
    // mode has its fixed height.
    t.scan_lines = scan_line_code(s->mode.kind == VideoKind::kText ? text_scan_lines(m) : s->mode.height);
    const std::uint8_t map = v.sequencer(devices::seq::kCharMap);
    // The block numbers are split in the register: the primary has its low bits in 0-1 and its
    // high bit in 4, the secondary in 2-3 and 5. A value of 34h gives primary 4 and secondary 5.
    t.primary_block = static_cast<std::uint8_t>((map & 0x03) | ((map >> 2) & 0x04));
    t.secondary_block = static_cast<std::uint8_t>(((map >> 2) & 0x03) | ((map >> 3) & 0x04));
    const std::uint8_t flags = bda8(m, KEEL_BDA(vga_flags));
    if (flags & vga_flags::kGreySumming) t.flags |= 0x02;
    if (cfg.monochrome) t.flags |= 0x04;
    if (flags & vga_flags::kNoDefaultPalette) t.flags |= 0x08;
    // Bit 0 of ega_info means emulation off, so the record's flag is its opposite.
    if (!(bda8(m, KEEL_BDA(ega_info)) & 0x01)) t.flags |= 0x10;
    if (v.blink_enabled()) t.flags |= 0x20;
    // 256 KiB gives 3; the mask keeps the code within 0-3.
    t.memory = static_cast<std::uint8_t>((cfg.memory_kib / 64 - 1) & 3);
    std::uint8_t bytes[sizeof t];
    std::memcpy(bytes, &t, sizeof t);
    m.memory().write_block(r.es, r.di, bytes);
    r.set_al(int10::kFunctionality);
}

}  // namespace keel::bios::video_bios
