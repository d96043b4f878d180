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

namespace {

// Text on a monochrome display is mode 7: the MDA's and Hercules card's,
// and an EGA's or VGA's with a monochrome monitor, also after a graphics
// mode has put its CRTC at the colour ports.
bool mono_display(Machine& m) {
    return bios::bda16(m, KEEL_BDA(crt_port)) == devices::video_port::kMonoCrtc ||
           m.config().video.monochrome;
}

}  // namespace

// EGA or VGA, by the display combination (int 10h 1Ah, a VGA's) and the
// EGA's information (12h BL=10h).
int Interpreter::adapter() {
    Registers r = bios_registers();
    r.ax = int10::kDisplayCombination << 8 | int10::kReadCombination;
    m_.interrupt(int10::kVector, r);
    if (r.al() == int10::kDisplayCombination && (r.bl() == 7 || r.bl() == 8)) return kVgaAdapter;
    r = bios_registers();
    r.ax = int10::kAlternateSelect << 8;
    r.bx = int10::kEgaInformation;
    m_.interrupt(int10::kVector, r);
    return r.bl() != int10::kEgaInformation ? kEgaAdapter : kOtherAdapter;
}

void Interpreter::reset_view() {
    view_top_ = 1;
    view_bottom_ = 0;
    console_.set_view(1, 0);
    console_.cursor_moved();
    if (keys_shown_) show_keys(true);
}

TextCells Interpreter::text_cells() {
    return TextCells(m_, media_ && media_->canvas.mode().screen == 3 ? media_->canvas.page() : 0);
}

std::pair<int, int> Interpreter::cursor() {
    Registers r = bios_registers();
    r.ax = int10::kGetCursor << 8;
    r.bx = static_cast<std::uint16_t>(bios::bda8(m_, KEEL_BDA(active_page)) << 8);
    m_.interrupt(int10::kVector, r);
    return {r.dh() + 1, r.dl() + 1};
}

// SCREEN(row, column[, 1]): the character (or its attribute) there on the
// active page, read through the BIOS with the cursor put back.
int Interpreter::screen_cell(std::int32_t row, std::int32_t column, bool attribute) {
    const int columns =
        bios::bda16(m_, KEEL_BDA(video_columns)) ? bios::bda16(m_, KEEL_BDA(video_columns)) : 80;
    const int rows = bios::bda8(m_, KEEL_BDA(video_rows)) ? bios::bda8(m_, KEEL_BDA(video_rows)) + 1 : 25;
    if (row < 1 || row > rows || column < 1 || column > columns) fail(ErrorCode::kIllegalFunctionCall);
    const auto page = static_cast<std::uint16_t>(bios::bda8(m_, KEEL_BDA(active_page)) << 8);
    const auto [at_row, at_column] = cursor();
    Registers r = bios_registers();
    r.ax = int10::kSetCursor << 8;
    r.bx = page;
    r.dx = static_cast<std::uint16_t>((row - 1) << 8 | (column - 1));
    m_.interrupt(int10::kVector, r);
    const std::uint16_t cell = text_cells().read();
    const int value = attribute ? cell >> 8 : cell & 0xFF;
    r = bios_registers();
    r.ax = int10::kSetCursor << 8;
    r.bx = page;
    r.dx = static_cast<std::uint16_t>((at_row - 1) << 8 | (at_column - 1));
    m_.interrupt(int10::kVector, r);
    return value;
}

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
            // CLS 0 the screen, CLS 1 the graphics view, CLS 2 the text
            // view; CLS alone the graphics view where VIEW has set one, else
            // the text view where VIEW PRINT has. The cursor goes to the
            // text view's top, except where only the graphics view is cleared.
            std::optional<std::int32_t> asked;
            if (arg(0)) asked = value(0, 0, 2);
            if (graphics_cls(asked)) return;
            const std::int32_t what = asked.value_or(view_top_ > 1 || view_bottom_ ? 2 : 0);
            const int top = what == 2 ? view_top_ : 1;
            const int bottom = what == 2 && view_bottom_ ? std::min(view_bottom_, rows) : rows;
            // In a graphics mode the screen clears to the background,
            // colour 0; in text to the COLOR attribute.
            text_cells().scroll_up(0, attribute_, top - 1, 0, bottom - 1, columns - 1);
            r.ax = int10::kSetCursor << 8;
            r.bx = static_cast<std::uint16_t>(page << 8);
            r.dx = static_cast<std::uint16_t>((view_top_ - 1) << 8);
            m_.interrupt(int10::kVector, r);
            console_.cursor_moved();
            if (keys_shown_ && bottom == rows) show_keys(true);
            return;
        }
        case St::kViewPrint: {
            // VIEW PRINT [top TO bottom]: the rows PRINT scrolls.
            int top = 1, bottom = 0;
            if (arg(0)) {
                top = value(0, 1, rows);
                bottom = value(1, top, rows);
            }
            view_top_ = top;
            view_bottom_ = bottom;
            console_.set_view(top, bottom);
            r.ax = int10::kSetCursor << 8;
            r.bx = static_cast<std::uint16_t>(page << 8);
            r.dx = static_cast<std::uint16_t>((top - 1) << 8);
            m_.interrupt(int10::kVector, r);
            console_.cursor_moved();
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
            console_.cursor_moved();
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
            const bool mono = mono_display(m_);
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
            console_.set_hercules_page(mode == 3 ? active : 0);
            if (same) {
                media_->canvas.set_page(active);
                return;
            }
            graphics_screen(mode, active);
            attribute_ = mode == 0 ? 0x07 : static_cast<std::uint8_t>(gm->default_colour);
            reset_view();
            return;
        }
        case St::kWidth: {
            // WIDTH [columns][, rows]: 40 or 80 columns; 25 rows, 43 on an
            // EGA or a VGA (350 lines and the 8x8 font), 50 on a VGA (400).
            if (media_ && media_->canvas.graphics()) return graphics_width(arg(0), arg(1), columns, rows);
            const bool mono = mono_display(m_);
            std::int32_t w = columns, h = arg(0) ? 25 : rows;
            if (arg(0)) {
                w = value(0, 40, 80);
                if (w != 40 && w != 80) fail("Illegal function call");
            }
            if (arg(1)) {
                h = value(1, 25, 50);
                if (h != 25 && h != 43 && h != 50) fail("Illegal function call");
            }
            const int kind = adapter();
            if ((h != 25 && kind == kOtherAdapter) || (h == 50 && kind != kVgaAdapter))
                fail("Illegal function call");
            if (mono && w == 40) return;
            if (kind == kVgaAdapter) {
                r.ax = static_cast<std::uint16_t>(int10::kAlternateSelect << 8 | (h == 43 ? 1 : 2));
                r.bx = int10::kScanLines;
                m_.interrupt(int10::kVector, r);
            }
            r = bios_registers();
            r.ax = static_cast<std::uint16_t>(int10::kSetMode << 8 | (mono ? 7 : (w == 40 ? 1 : 3)));
            m_.interrupt(int10::kVector, r);
            if (h != 25) {
                r = bios_registers();
                r.ax = int10::kCharacterGenerator << 8 | int10::kLoadFont8;
                r.bx = 0;
                m_.interrupt(int10::kVector, r);
            }
            reset_view();
            return;
        }
        default:
            return;
    }
}

// KEY n, text$ (15 characters at most; n 1-10, 30 and 31 for F11 and
// F12), KEY LIST, and KEY ON and OFF: the keys' line at the foot of the
// screen, outside the rows PRINT scrolls.
void Interpreter::key_statement(const Stmt& s) {
    switch (s.fn) {
        case 0:
        case 1:
            return show_keys(s.fn == 0);
        case 2:
            for (int k = 0; k < 10; ++k) {
                std::string text = soft_keys_[k];
                for (char& c : text)
                    if (static_cast<std::uint8_t>(c) < 32) c = ' ';
                console_.write("F" + std::to_string(k + 1) + " " + text, attribute_);
                console_.write("\r\n", attribute_);
            }
            return;
        default: {
            const std::int32_t n = integer(arg(s, 0), Ty::kLng);
            const int k = n >= 1 && n <= 10 ? n - 1 : n == 30 ? 10 : n == 31 ? 11 : -1;
            if (n >= 15 && n <= 25) return define_trap_key(n, arg(s, 1));
            if (k < 0) fail(ErrorCode::kIllegalFunctionCall);
            soft_keys_[k] = str(arg(s, 1)).substr(0, 15);
            if (keys_shown_) show_keys(true);
            return;
        }
    }
}

void Interpreter::show_keys(bool on) {
    const int columns =
        bios::bda16(m_, KEEL_BDA(video_columns)) ? bios::bda16(m_, KEEL_BDA(video_columns)) : 80;
    const int rows = bios::bda8(m_, KEEL_BDA(video_rows)) ? bios::bda8(m_, KEEL_BDA(video_rows)) + 1 : 25;
    const auto page = static_cast<std::uint16_t>(bios::bda8(m_, KEEL_BDA(active_page)) << 8);
    keys_shown_ = on;
    const int bottom = view_bottom_ ? view_bottom_ : rows;
    console_.set_view(view_top_, on && bottom == rows ? rows - 1 : view_bottom_);
    // Each key a field of 8 columns: its number, then 6 characters of its text.
    std::string line(static_cast<std::size_t>(columns), ' ');
    if (on) {
        for (int k = 0; k < columns / 8 && k < 10; ++k) {
            std::string field = std::to_string(k + 1) + soft_keys_[k].substr(0, 6);
            for (char& c : field)
                if (static_cast<std::uint8_t>(c) < 32) c = ' ';
            line.replace(static_cast<std::size_t>(k * 8), field.size(), field);
        }
    }
    const auto [row, column] = cursor();
    for (int c = 0; c < columns; ++c) {
        Registers r = bios_registers();
        r.ax = int10::kSetCursor << 8;
        r.bx = page;
        r.dx = static_cast<std::uint16_t>((rows - 1) << 8 | c);
        m_.interrupt(int10::kVector, r);
        text_cells().write(static_cast<std::uint8_t>(line[static_cast<std::size_t>(c)]), attribute_);
    }
    Registers r = bios_registers();
    r.ax = int10::kSetCursor << 8;
    r.bx = page;
    r.dx = static_cast<std::uint16_t>((row - 1) << 8 | (column - 1));
    m_.interrupt(int10::kVector, r);
}

}  // namespace keel::basic
