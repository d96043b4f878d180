// The front end's tables against the published ones: code page 437 as
// Unicode (the Unicode Consortium's CP437 mapping, with the graphic forms
// the PC's character generator draws for the control codes), the PC's
// sixteen colours (the CGA/EGA/VGA text palette) and their ANSI SGR
// numbers, and the xterm modifier parameter of a key sequence.

#include <gtest/gtest.h>

#include <string>

#include "front/keys.hpp"
#include "front/renderer.hpp"
#include "platform/cp437.hpp"

namespace keel::front {
namespace {

// Every code, as published.
constexpr char32_t kPublishedCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20h
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28h
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30h
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38h
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40h
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48h
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50h
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58h
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60h
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68h
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70h
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

TEST(FrontTables, CodePage437IsThePublishedTableAndRoundTrips) {
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(kCp437[c], kPublishedCp437[c]) << std::hex << c;
        if (c) {
            EXPECT_EQ(cp437_from_unicode(kPublishedCp437[c]), c) << std::hex << c;
        }
        std::string utf8;
        append_utf8(utf8, kPublishedCp437[c]);
        EXPECT_EQ(cp437_utf8(static_cast<std::uint8_t>(c)), utf8) << std::hex << c;
    }
}

// The sixteen text colours of the CGA, EGA and VGA, and the ANSI colour
// number of each (SGR 30-37 and 90-97 for the foreground, 40-47 and
// 100-107 for the background): ANSI orders red, green, blue by bit 0, 1, 2,
// the PC by bit 2, 1, 0.
struct PcColour {
    int r, g, b, ansi;
};
constexpr PcColour kPublishedColours[16] = {
    {0x00, 0x00, 0x00, 30}, {0x00, 0x00, 0xAA, 34}, {0x00, 0xAA, 0x00, 32}, {0x00, 0xAA, 0xAA, 36},
    {0xAA, 0x00, 0x00, 31}, {0xAA, 0x00, 0xAA, 35}, {0xAA, 0x55, 0x00, 33}, {0xAA, 0xAA, 0xAA, 37},
    {0x55, 0x55, 0x55, 90}, {0x55, 0x55, 0xFF, 94}, {0x55, 0xFF, 0x55, 92}, {0x55, 0xFF, 0xFF, 96},
    {0xFF, 0x55, 0x55, 91}, {0xFF, 0x55, 0xFF, 95}, {0xFF, 0xFF, 0x55, 93}, {0xFF, 0xFF, 0xFF, 97},
};

// The SGR a one-cell screen of this attribute is drawn with.
std::string sgr_of(std::uint8_t attribute, ColourDepth depth, bool blink) {
    TextScreen s;
    s.columns = 1;
    s.rows = 1;
    s.cells.assign(1, Cell{'A', attribute});
    s.cursor_start = 0x20;  // hidden
    s.blink = blink;
    const std::string out = TextRenderer(depth).frame(s, {1, 1});
    const std::size_t at = out.find("\x1b[0;");
    const std::size_t end = out.find('m', at);
    return at == std::string::npos || end == std::string::npos ? out : out.substr(at + 2, end - at - 2);
}

TEST(FrontTables, EveryAttributeTakesThePublishedColours) {
    for (int a = 0; a < 256; ++a) {
        const int fg = a & 0x0F, bg = a >> 4;
        const PcColour& f = kPublishedColours[fg];
        const PcColour& b = kPublishedColours[bg];  // bit 7 brightens: no blinking
        const std::string ansi = "0;" + std::to_string(f.ansi) + ";" + std::to_string(b.ansi + 10);
        EXPECT_EQ(sgr_of(static_cast<std::uint8_t>(a), ColourDepth::k16, false), ansi) << std::hex << a;
        const std::string rgb = "0;38;2;" + std::to_string(f.r) + ";" + std::to_string(f.g) + ";" +
                                std::to_string(f.b) + ";48;2;" + std::to_string(b.r) + ";" +
                                std::to_string(b.g) + ";" + std::to_string(b.b);
        EXPECT_EQ(sgr_of(static_cast<std::uint8_t>(a), ColourDepth::kTrue, false), rgb) << std::hex << a;
        // With blinking on, bit 7 blinks over the dark background.
        const std::string blinking = "0;" + std::string(a & 0x80 ? "5;" : "") + std::to_string(f.ansi) + ";" +
                                     std::to_string(kPublishedColours[bg & 7].ansi + 10);
        EXPECT_EQ(sgr_of(static_cast<std::uint8_t>(a), ColourDepth::k16, true), blinking) << std::hex << a;
    }
    for (int c = 0; c < 16; ++c) {
        const PcColour& p = kPublishedColours[c];
        EXPECT_EQ(nearest_pc_colour(Rgb{static_cast<std::uint8_t>(p.r), static_cast<std::uint8_t>(p.g),
                                        static_cast<std::uint8_t>(p.b)}),
                  c);
    }
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4), on the cursor
// keys, the editing keys and the function keys alike; each key sends its
// set 1 scan code (E0h before the grey keys') inside the makes and breaks
// of Ctrl (1Dh), Alt (38h) and Shift (2Ah).
TEST(FrontTables, EveryXtermModifierOnEveryKindOfKey) {
    const struct {
        const char* name;
        std::string plain, prefix, suffix;  // the modified form is prefix + m + suffix
        std::uint8_t code;
        bool extended;
    } keys[] = {
        {"Up", "\x1b[A", "\x1b[1;", "A", 0x48, true},      {"Down", "\x1b[B", "\x1b[1;", "B", 0x50, true},
        {"Right", "\x1b[C", "\x1b[1;", "C", 0x4D, true},   {"Left", "\x1b[D", "\x1b[1;", "D", 0x4B, true},
        {"Home", "\x1b[H", "\x1b[1;", "H", 0x47, true},    {"End", "\x1b[F", "\x1b[1;", "F", 0x4F, true},
        {"Ins", "\x1b[2~", "\x1b[2;", "~", 0x52, true},    {"Del", "\x1b[3~", "\x1b[3;", "~", 0x53, true},
        {"PgUp", "\x1b[5~", "\x1b[5;", "~", 0x49, true},   {"PgDn", "\x1b[6~", "\x1b[6;", "~", 0x51, true},
        {"F1", "\x1bOP", "\x1b[1;", "P", 0x3B, false},     {"F2", "\x1bOQ", "\x1b[1;", "Q", 0x3C, false},
        {"F3", "\x1bOR", "\x1b[1;", "R", 0x3D, false},     {"F4", "\x1bOS", "\x1b[1;", "S", 0x3E, false},
        {"F5", "\x1b[15~", "\x1b[15;", "~", 0x3F, false},  {"F6", "\x1b[17~", "\x1b[17;", "~", 0x40, false},
        {"F7", "\x1b[18~", "\x1b[18;", "~", 0x41, false},  {"F8", "\x1b[19~", "\x1b[19;", "~", 0x42, false},
        {"F9", "\x1b[20~", "\x1b[20;", "~", 0x43, false},  {"F10", "\x1b[21~", "\x1b[21;", "~", 0x44, false},
        {"F11", "\x1b[23~", "\x1b[23;", "~", 0x57, false}, {"F12", "\x1b[24~", "\x1b[24;", "~", 0x58, false},
    };
    for (const auto& k : keys) {
        for (int m = 1; m <= 8; ++m) {
            const bool shift = (m - 1) & 1, alt = (m - 1) & 2, ctrl = (m - 1) & 4;
            // Ctrl+F12 is the display's screenshot key, not the program's.
            if (std::string(k.name) == "F12" && ctrl && !alt && !shift) continue;
            std::vector<std::uint8_t> bytes;
            if (ctrl) bytes.push_back(0x1D);
            if (alt) bytes.push_back(0x38);
            if (shift) bytes.push_back(0x2A);
            for (std::uint8_t b : {k.code, static_cast<std::uint8_t>(k.code | 0x80)}) {
                if (k.extended) bytes.push_back(0xE0);
                bytes.push_back(b);
            }
            if (shift) bytes.push_back(0xAA);
            if (alt) bytes.push_back(0xB8);
            if (ctrl) bytes.push_back(0x9D);
            const std::string input = m == 1 ? k.plain : k.prefix + std::to_string(m) + k.suffix;
            KeyDecoder d;
            std::vector<InputEvent> events = d.feed(input);
            const std::vector<InputEvent> rest = d.timeout();
            events.insert(events.end(), rest.begin(), rest.end());
            ASSERT_EQ(events.size(), 1u) << k.name << " m=" << m;
            const auto* stroke = std::get_if<KeyStroke>(&events[0]);
            ASSERT_NE(stroke, nullptr) << k.name << " m=" << m;
            EXPECT_EQ(stroke->code, k.code) << k.name << " m=" << m;
            EXPECT_EQ(stroke->extended, k.extended) << k.name << " m=" << m;
            EXPECT_EQ(scan_bytes(*stroke), bytes) << k.name << " m=" << m;
        }
    }
}

}  // namespace
}  // namespace keel::front
