// Where PRINT writes: the host's standard output as UTF-8, or the emulated
// screen through the video BIOS.

#include "host/basic/interpreter_internal.hpp"
#include "host/basic/text.hpp"
#include "platform/bios/data_area.hpp"

namespace keel::basic {

void StreamConsole::write(std::string_view text, std::uint8_t) {
    if (text == "\r\n") {
        out_ << '\n';
        column_ = 1;
        return;
    }
    out_ << cp437_to_utf8(text, true);
    for (char c : text) {
        if (c == '\r' || c == '\n')
            column_ = 1;
        else if (c == '\b')
            column_ = column_ > 1 ? column_ - 1 : 1;
        else if (c != '\a')
            ++column_;
    }
}

void ScreenConsole::write(std::string_view text, std::uint8_t attribute) {
    const std::uint8_t page = bda8(m_, KEEL_BDA(active_page));
    for (char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        Registers r;
        r.ds = m_.cpu().ds;
        if (c != 7 && c != 8 && c != 10 && c != 13) {
            r.ax = static_cast<std::uint16_t>(0x0900 | c);
            r.bx = static_cast<std::uint16_t>((page << 8) | attribute);
            r.cx = 1;
            m_.interrupt(0x10, r);
        }
        r.ax = static_cast<std::uint16_t>(0x0E00 | c);
        r.bx = static_cast<std::uint16_t>((page << 8) | attribute);
        m_.interrupt(0x10, r);
    }
}

int ScreenConsole::column() {
    Registers r;
    r.ds = m_.cpu().ds;
    r.ax = 0x0300;
    r.bx = static_cast<std::uint16_t>(bda8(m_, KEEL_BDA(active_page)) << 8);
    m_.interrupt(0x10, r);
    return r.dl() + 1;
}

int ScreenConsole::width() {
    int w = bda16(m_, KEEL_BDA(video_columns));
    return w ? w : 80;
}

}  // namespace keel::basic
