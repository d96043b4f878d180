// Where PRINT writes: the host's standard output as UTF-8, or the emulated
// screen through the video BIOS.

#include <algorithm>

#include "host/basic/interpreter_internal.hpp"
#include "host/basic/text.hpp"

namespace keel::basic {

namespace int10 = bios::int10;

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
    const std::uint8_t page = bios::bda8(m_, KEEL_BDA(active_page));
    for (char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        Registers r;
        r.ds = m_.cpu().ds;
        if (c != 7 && c != 8 && c != 10 && c != 13) {
            r.ax = static_cast<std::uint16_t>(int10::kWriteCharAttr << 8 | c);
            r.bx = static_cast<std::uint16_t>((page << 8) | attribute);
            r.cx = 1;
            m_.interrupt(int10::kVector, r);
        }
        r.ax = static_cast<std::uint16_t>(int10::kTeletype << 8 | c);
        r.bx = static_cast<std::uint16_t>((page << 8) | attribute);
        m_.interrupt(int10::kVector, r);
    }
}

int ScreenConsole::column() {
    Registers r;
    r.ds = m_.cpu().ds;
    r.ax = int10::kGetCursor << 8;
    r.bx = static_cast<std::uint16_t>(bios::bda8(m_, KEEL_BDA(active_page)) << 8);
    m_.interrupt(int10::kVector, r);
    return r.dl() + 1;
}

void ScreenConsole::begin_input() {
    Registers r;
    r.ds = m_.cpu().ds;
    r.ax = int10::kGetCursor << 8;
    r.bx = static_cast<std::uint16_t>(bios::bda8(m_, KEEL_BDA(active_page)) << 8);
    m_.interrupt(int10::kVector, r);
    input_row_ = r.dh();
    input_column_ = r.dl();
    shown_ = 0;
}

// The line is drawn in place, character by character from where it began,
// and what it no longer covers is blanked.
void ScreenConsole::show_input(std::string_view line, std::size_t cursor, bool done, std::uint8_t attribute) {
    const std::uint8_t page = bios::bda8(m_, KEEL_BDA(active_page));
    const int columns = width();
    const int rows = bios::bda8(m_, KEEL_BDA(video_rows)) + 1;
    // A line that runs past the last row scrolls the screen up, as typing
    // at the bottom does.
    const std::size_t last = std::max({line.size(), cursor, shown_ ? shown_ - 1 : 0});
    while (input_row_ > 0 && input_row_ + (input_column_ + static_cast<int>(last)) / columns >= rows) {
        Registers r;
        r.ds = m_.cpu().ds;
        r.ax = static_cast<std::uint16_t>(int10::kScrollUp << 8 | 1);
        r.bx = static_cast<std::uint16_t>(attribute << 8);
        r.cx = 0;
        r.dx = static_cast<std::uint16_t>((rows - 1) << 8 | (columns - 1));
        m_.interrupt(int10::kVector, r);
        --input_row_;
    }
    auto place = [&](std::size_t i) {
        const int at = input_column_ + static_cast<int>(i);
        int row = input_row_ + at / columns, col = at % columns;
        if (row >= rows) row = rows - 1, col = columns - 1;
        Registers r;
        r.ds = m_.cpu().ds;
        r.ax = int10::kSetCursor << 8;
        r.bx = static_cast<std::uint16_t>(page << 8);
        r.dx = static_cast<std::uint16_t>(row << 8 | col);
        m_.interrupt(int10::kVector, r);
    };
    const std::size_t n = std::max(line.size(), shown_);
    for (std::size_t i = 0; i < n; ++i) {
        place(i);
        Registers r;
        r.ds = m_.cpu().ds;
        r.ax = static_cast<std::uint16_t>(int10::kWriteCharAttr << 8 |
                                          (i < line.size() ? static_cast<std::uint8_t>(line[i]) : ' '));
        r.bx = static_cast<std::uint16_t>((page << 8) | attribute);
        r.cx = 1;
        m_.interrupt(int10::kVector, r);
    }
    shown_ = line.size();
    place(done ? line.size() : cursor);
}

int ScreenConsole::width() {
    int w = bios::bda16(m_, KEEL_BDA(video_columns));
    return w ? w : 80;
}

}  // namespace keel::basic
