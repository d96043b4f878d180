// The screen statements CLS, LOCATE, COLOR, SCREEN and WIDTH, carried out
// through the video BIOS (int 10h) as the BASIC run time does (and, for
// Hercules graphics, the card's own registers).

#include "host/basic/interpreter_internal.hpp"
#include "host/basic/media_internal.hpp"
#include "platform/bios/video_modes.hpp"
#include "platform/devices/video_ports.hpp"

namespace keel::basic {

namespace int10 = bios::int10;
using Adapter = MachineConfig::VideoSettings::Adapter;

// The Hercules card's graphics page: its CRTC for 720 x 348, the mode
// control and configuration switch values (Hercules Graphics Card manual).
constexpr std::uint8_t kHerculesCrtc[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                            0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
constexpr std::uint16_t kHerculesModePort = 0x3B8, kHerculesConfigPort = 0x3BF, kMonoCrtcPort = 0x3B4;
constexpr std::uint8_t kHerculesGraphicsOn = 0x0A, kHerculesPage1 = 0x80, kHerculesFull = 0x03;

void Interpreter::screen_statement(const Stmt& s) {
    auto arg = [&](std::size_t i) -> const Node* {
        const Node* n = i < s.count ? &nodes_[s.first + i] : nullptr;
        return n && !n->omitted() ? n : nullptr;
    };
    auto value = [&](std::size_t i, std::int32_t lo, std::int32_t hi) {
        const std::int32_t v = integer(*arg(i), Ty::kLng);
        if (v < lo || v > hi) fail("Illegal function call");
        return v;
    };
    const std::uint8_t page = bios::bda8(m_, KEEL_BDA(active_page));
    const int columns =
        bios::bda16(m_, KEEL_BDA(video_columns)) ? bios::bda16(m_, KEEL_BDA(video_columns)) : 80;
    const int rows = bios::bda8(m_, KEEL_BDA(video_rows)) ? bios::bda8(m_, KEEL_BDA(video_rows)) + 1 : 25;
    Registers r = bios_registers();
    switch (s.op) {
        case St::kCls: {
            if (arg(0)) value(0, 0, 2);
            r.ax = int10::kScrollUp << 8;  // AL 0: the whole window
            // In a graphics mode the screen clears to the background,
            // colour 0; in text to the COLOR attribute.
            const bool graphics = media_ && media_->canvas.graphics();
            r.bx = static_cast<std::uint16_t>((graphics ? 0 : attribute_) << 8);
            r.cx = 0;
            r.dx = static_cast<std::uint16_t>(((rows - 1) << 8) | (columns - 1));
            m_.interrupt(int10::kVector, r);
            r = bios_registers();
            r.ax = int10::kSetCursor << 8;
            r.bx = static_cast<std::uint16_t>(page << 8);
            r.dx = 0;
            m_.interrupt(int10::kVector, r);
            return;
        }
        case St::kLocate: {
            r.ax = int10::kGetCursor << 8;
            r.bx = static_cast<std::uint16_t>(page << 8);
            m_.interrupt(int10::kVector, r);
            int row = r.dh(), col = r.dl();
            if (arg(0)) row = value(0, 1, rows) - 1;
            if (arg(1)) col = value(1, 1, columns) - 1;
            r = bios_registers();
            r.ax = int10::kSetCursor << 8;
            r.bx = static_cast<std::uint16_t>(page << 8);
            r.dx = static_cast<std::uint16_t>((row << 8) | col);
            m_.interrupt(int10::kVector, r);
            if (arg(2) || arg(3) || arg(4)) {
                const bool visible = arg(2) ? value(2, 0, 1) != 0 : true;
                int start = bios::bda8(m_, KEEL_BDA(cursor_start)),
                    end = bios::bda8(m_, KEEL_BDA(cursor_end));
                if (arg(3)) start = value(3, 0, 31);
                if (arg(4)) end = value(4, 0, 31);
                r = bios_registers();
                r.ax = int10::kSetCursorShape << 8;
                r.cx =
                    static_cast<std::uint16_t>(((start & 0x1F) | (visible ? 0 : 0x20)) << 8 | (end & 0x1F));
                m_.interrupt(int10::kVector, r);
            }
            return;
        }
        case St::kColor: {
            if (graphics_color(s)) return;
            std::uint8_t fg = attribute_ & 0x0F, bg = (attribute_ >> 4) & 0x07;
            bool blink = (attribute_ & 0x80) != 0;
            if (arg(0)) {
                const std::int32_t v = value(0, 0, 31);
                fg = static_cast<std::uint8_t>(v & 0x0F);
                blink = v >= 16;
            }
            if (arg(1)) bg = static_cast<std::uint8_t>(value(1, 0, 15) & 0x07);
            attribute_ = static_cast<std::uint8_t>((blink ? 0x80 : 0) | (bg << 4) | fg);
            if (arg(2)) {
                r.ax = int10::kSetCgaPalette << 8;
                r.bx = static_cast<std::uint16_t>(value(2, 0, 15));
                m_.interrupt(int10::kVector, r);
            }
            return;
        }
        case St::kScreen: {
            const std::int32_t mode = value(0, 0, 13);
            const std::optional<GraphicsMode> gm = graphics_mode(mode);
            if (!gm) fail(ErrorCode::kIllegalFunctionCall);
            const Adapter adapter = m_.config().video.adapter;
            int bios_mode = gm->bios;
            const bool mono = bios::bda16(m_, KEEL_BDA(crt_port)) == devices::video_port::kMonoCrtc;
            if (mode == 0 && mono) bios_mode = 7;
            // The pages: Hercules graphics has two; the BIOS's modes as many
            // as the adapter's memory holds.
            int pages = 1;
            if (mode == 3) {
                if (adapter != Adapter::kHercules) fail(ErrorCode::kIllegalFunctionCall);
                pages = 2;
            } else {
                const auto found = bios::find_mode(adapter, m_.config().video.monochrome,
                                                   static_cast<std::uint8_t>(bios_mode));
                if (!found) fail(ErrorCode::kIllegalFunctionCall);
                pages = bios::mode_pages(adapter, *found, m_.config().video.memory_kib);
            }
            const int active = arg(2) ? value(2, 0, 7) : 0;
            const int visual = arg(3) ? value(3, 0, 7) : active;
            if (active >= pages || visual >= pages) fail(ErrorCode::kIllegalFunctionCall);
            const bool same = media_ && media_->canvas.mode().screen == mode &&
                              bios::bda8(m_, KEEL_BDA(video_mode)) == (mode == 3 ? 7 : bios_mode);
            if (mode == 3) {
                // The card's graphics page through its registers, as
                // the Hercules manual gives them.
                if (!same) {
                    r.ax = static_cast<std::uint16_t>(int10::kSetMode << 8 | 7);
                    m_.interrupt(int10::kVector, r);
                    m_.out8(kHerculesConfigPort, kHerculesFull);
                    m_.out8(kHerculesModePort, 0);
                    for (int i = 0; i < 12; ++i) {
                        m_.out8(kMonoCrtcPort, static_cast<std::uint8_t>(i));
                        m_.out8(kMonoCrtcPort + 1, kHerculesCrtc[i]);
                    }
                    m_.memory().fill(0xB000, 0, 0x8000, 0);
                    m_.memory().fill(0xB800, 0, 0x8000, 0);
                }
                m_.out8(kHerculesModePort,
                        static_cast<std::uint8_t>(kHerculesGraphicsOn | (visual ? kHerculesPage1 : 0)));
            } else {
                if (!same) {
                    r.ax = static_cast<std::uint16_t>(int10::kSetMode << 8 | bios_mode);
                    m_.interrupt(int10::kVector, r);
                }
                r = bios_registers();
                r.ax = static_cast<std::uint16_t>(int10::kSelectPage << 8 | visual);
                m_.interrupt(int10::kVector, r);
            }
            if (same) {
                media_->canvas.set_page(active);
                return;
            }
            graphics_screen(mode, active);
            attribute_ = mode == 0 ? 0x07 : static_cast<std::uint8_t>(gm->default_colour);
            return;
        }
        case St::kWidth: {
            if (arg(0)) {
                const std::int32_t w = value(0, 40, 80);
                if (w != 40 && w != 80) fail("Illegal function call");
                const bool mono = bios::bda16(m_, KEEL_BDA(crt_port)) == devices::video_port::kMonoCrtc;
                r.ax = static_cast<std::uint16_t>(int10::kSetMode << 8 | (mono ? 7 : (w == 40 ? 1 : 3)));
                if (!(mono && w == 40)) m_.interrupt(int10::kVector, r);
            }
            if (arg(1)) {
                const std::int32_t h = value(1, 25, 50);
                if (h != 25 && h != 43 && h != 50) fail("Illegal function call");
                if (h != 25) {
                    r = bios_registers();
                    // The 8x8 font: 43 rows on EGA, 50 on VGA.
                    r.ax = int10::kCharacterGenerator << 8 | int10::kLoadFont8;
                    r.bx = 0;
                    m_.interrupt(int10::kVector, r);
                }
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace keel::basic
