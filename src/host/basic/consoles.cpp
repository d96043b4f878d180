// Where PRINT writes: the host's standard output as UTF-8, or the emulated
// screen through the video BIOS.

#include <algorithm>

#include "host/basic/interpreter_internal.hpp"
#include "host/basic/text.hpp"

namespace keel::basic {

namespace int10 = bios::int10;

// A lone CR LF becomes the host's newline; other text goes out as UTF-8. column_ counts from 1 and
// follows the PC's bytes, so a character that takes several UTF-8 bytes still moves it by one:
// from column 1, "AB" and a backspace leave it at 2. The attribute is ignored.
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

ScreenConsole::Place ScreenConsole::where() {
    Registers r;
    r.ds = m_.cpu().ds;
    r.ax = int10::kGetCursor << 8;
    r.bx = static_cast<std::uint16_t>(bios::bda8(m_, KEEL_BDA(active_page)) << 8);
    m_.interrupt(int10::kVector, r);
    return Place{r.dh(), r.dl()};
}

void ScreenConsole::go(Place p) {
    Registers r;
    r.ds = m_.cpu().ds;
    r.ax = int10::kSetCursor << 8;
    r.bx = static_cast<std::uint16_t>(bios::bda8(m_, KEEL_BDA(active_page)) << 8);
    r.dx = static_cast<std::uint16_t>(p.row << 8 | p.column);
    m_.interrupt(int10::kVector, r);
}

// The BIOS data area holds the number of the last row, so 24 gives 25 rows; a zero there also
// gives 25.
int ScreenConsole::rows() {
    const int n = bios::bda8(m_, KEEL_BDA(video_rows));
    return n ? n + 1 : 25;
}

// A wrap still waits where the last character went, unless something else
// has moved the cursor since.
bool ScreenConsole::pending() {
    if (!wrap_pending_) return false;
    // Once the cursor or the page differs the flag is dropped for good, so a cursor that later
    // returns to that cell does not revive the wrap.
    const Place p = where();
    if (p.row != wrap_at_.row || p.column != wrap_at_.column ||
        bios::bda8(m_, KEEL_BDA(active_page)) != wrap_page_)
        wrap_pending_ = false;
    return wrap_pending_;
}

void ScreenConsole::new_line(std::uint8_t attribute) {
    // Spends a waiting wrap, so 80 characters and a CR LF on an 80-column screen go down one row,
    // not two.
    wrap_pending_ = false;
    Place p = where();
    // top_ and bottom_ count from 1, and a zero bottom_ means the whole screen: bottom_ 24 of 25
    // rows makes last 23. Only the view's rows scroll.
    const int last = std::min(bottom_ ? bottom_ : rows(), rows()) - 1;
    if (p.row >= last) {
        cells().scroll_up(1, attribute, top_ - 1, 0, last, width() - 1);
        p.row = last;
    } else {
        ++p.row;
    }
    go(Place{p.row, 0});
}

void ScreenConsole::put(std::uint8_t c, std::uint8_t attribute) {
    if (pending()) new_line(attribute);
    const std::uint8_t page = bios::bda8(m_, KEEL_BDA(active_page));
    cells().write(c, attribute);
    const Place p = where();
    // At the right edge (column 79 of 80) the cursor stays and the wrap is only noted, so filling
    // the last row does not scroll until more text comes.
    if (p.column + 1 >= width()) {
        wrap_pending_ = true;
        wrap_at_ = p;
        wrap_page_ = page;
    } else {
        go(Place{p.row, p.column + 1});
    }
}

void ScreenConsole::write(std::string_view text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        switch (c) {
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                new_line(attribute);
                break;
            case '\n':
                new_line(attribute);
                break;
            case '\a': {
                Registers r;
                r.ds = m_.cpu().ds;
                r.ax = static_cast<std::uint16_t>(int10::kTeletype << 8 | c);
                m_.interrupt(int10::kVector, r);
                break;
            }
            case '\b': {
                wrap_pending_ = false;
                const Place p = where();
                if (p.column > 0) go(Place{p.row, p.column - 1});
                break;
            }
            case '\t': {
                // Stops lie every 8 columns: from column 1, eight spaces lead to column 9. A wrap
                // noted by put() ends the fill at the right edge.
                const int to = ((column() - 1) / 8 + 1) * 8;
                do put(' ', attribute);
                while (!wrap_pending_ && column() <= to);
                break;
            }
            default:
                put(c, attribute);
        }
    }
}

// Counts from 1, where the BIOS counts from 0; a waiting wrap reads as one past the width, 81 on
// 80 columns.
int ScreenConsole::column() {
    if (pending()) return width() + 1;
    return where().column + 1;
}

void ScreenConsole::begin_input() {
    // A line that filled its last column takes its wrap first.
    if (pending()) new_line(0x07);
    // show_input() draws from this start, so it has to be recorded before the first redraw; shown_
    // at 0 means no older text to blank.
    const Place p = where();
    input_row_ = p.row;
    input_column_ = p.column;
    shown_ = 0;
}

// The line is drawn in place, character by character from where it began,
// and what it no longer covers is blanked.
void ScreenConsole::show_input(std::string_view line, std::size_t cursor, bool done, std::uint8_t attribute) {
    const int columns = width();
    const int first = top_ - 1, last_row = std::min(bottom_ ? bottom_ : rows(), rows()) - 1;
    // A line that runs past the last row of PRINT's view scrolls the view
    // up, as typing at the bottom does.
    const std::size_t last = std::max({line.size(), cursor, shown_ ? shown_ - 1 : 0});
    // Each scroll moves the line's start up with the text: from row 24 (the last), column 70 of
    // 80, a 12-character line reaches 82 / 80 = 1 row further, so one scroll puts the start on row
    // 23. The loop ends at the view's top row; place() then holds what still does not fit at the
    // last cell.
    while (input_row_ > first && input_row_ + (input_column_ + static_cast<int>(last)) / columns > last_row) {
        cells().scroll_up(1, attribute, first, 0, last_row, columns - 1);
        --input_row_;
    }
    auto place = [&](std::size_t i) {
        const int at = input_column_ + static_cast<int>(i);
        Place p{input_row_ + at / columns, at % columns};
        if (p.row > last_row) p = Place{last_row, columns - 1};
        go(p);
    };
    // Covers the longer of the old and new lines: when 5 characters shrink to 3, the last two
    // cells get spaces.
    const std::size_t n = std::max(line.size(), shown_);
    for (std::size_t i = 0; i < n; ++i) {
        place(i);
        cells().write(i < line.size() ? static_cast<std::uint8_t>(line[i]) : ' ', attribute);
    }
    shown_ = line.size();
    place(done ? line.size() : cursor);
}

int ScreenConsole::width() {
    int w = bios::bda16(m_, KEEL_BDA(video_columns));
    return w ? w : 80;
}

}  // namespace keel::basic
