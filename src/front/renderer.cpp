/*
 * Turns a display snapshot into the escape sequences and UTF-8 text that update a terminal by
 * difference. frame() has layout() compute the wanted cells, compares them with those last sent,
 * and for each differing cell moves, sets the pen and writes the glyph; the cursor is placed last.
 * Text pages and pictures become the same grid of cells, so one sending loop serves both. The
 * recorded cells, pen, position and cursor state must mirror the terminal, so whatever is sent has
 * to be matched in that record.
 */
#include "front/renderer.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.hpp"

namespace keel::front {
namespace {

constexpr char32_t kUpperHalf = 0x2580;
constexpr char32_t kUntouched = 0;  // a terminal cell outside the picture
// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan,
// white) of the PC's colours 0-7 (black, blue, green, cyan, red, ...).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Levels of the xterm 6x6x6 colour cube.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int distance(Rgb a, int r, int g, int b) {
    const int dr = a.r - r, dg = a.g - g, db = a.b - b;
    return dr * dr + dg * dg + db * db;
}

void append_number(std::string& out, int n) {
    char buf[12];
    int len = std::snprintf(buf, sizeof buf, "%d", n);
    out.append(buf, static_cast<std::size_t>(len));
}

bool is_blank(const TextRenderer::Glyph& g) { return g.ch == U' ' && !g.look.underline; }

// A blank shows only its background: give it one canonical look, so that a
// change of foreground under a space is no change.
TextRenderer::Glyph canonical(TextRenderer::Glyph g) {
    if (is_blank(g)) {
        g.look.fg = g.look.bg;
        g.look.blink = false;
    }
    return g;
}

std::string hex_mode(std::uint8_t mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02Xh", mode);
    return buf;
}

}  // namespace

int xterm256_index(Rgb c) {
    int best = 16, best_d = 1 << 30;
    for (int i = 0; i < 216; ++i) {
        // The cube index is 16 + 36r + 6g + b in levels, so pure red is 16 + 180 = 196.
        int d = distance(c, kCubeLevels[i / 36], kCubeLevels[(i / 6) % 6], kCubeLevels[i % 6]);
        if (d < best_d) best_d = d, best = 16 + i;
    }
    for (int i = 0; i < 24; ++i) {
        // Greys run from 8 to 238 in steps of 10. The strict comparison lets the cube win a tie;
        // AAAAAAh goes to grey 168, index 248, at distance 12 against 75 for cube level 175.
        const int v = 8 + 10 * i;
        int d = distance(c, v, v, v);
        if (d < best_d) best_d = d, best = 232 + i;
    }
    return best;
}

int nearest_pc_colour(Rgb c) {
    int best = 0, best_d = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const Rgb p = kPcColours[static_cast<std::size_t>(i)];
        int d = distance(c, p.r, p.g, p.b);
        if (d < best_d) best_d = d, best = i;
    }
    return best;
}

int TextRenderer::first_row(const TextScreen& s, TerminalSize size) {
    if (s.rows <= size.rows) return 0;
    // A 25-row page on 24 rows with the cursor in row 24 starts at 24 - 24 + 1 = 1; with the
    // cursor in row 10 the negative result is clamped to 0.
    return std::clamp(s.cursor.row - size.rows + 1, 0, s.rows - size.rows);
}

TerminalSize TextRenderer::picture_cells(const PixelScreen& p, TerminalSize size) {
    // The PC's display is 4:3 whatever its pixel count; half-block pixels
    // are about square, so the picture is 4 wide for 3 high in them.
    const int rows = std::max(size.rows - 1, 1);
    // One row is kept for the status line. An 80 x 24 terminal leaves 23 rows, or 46 half-block
    // pixels, hence a width of 46 * 4 / 3 = 61.
    int width = std::min(size.columns, rows * 2 * 4 / 3);
    // A narrow terminal limits the width instead: 40 columns need 30 pixels of height, which is 15
    // cells.
    int height = std::min(rows, std::max((width * 3 + 4) / 8, 1));  // rounded
    // The picture is never made wider than its source; the height limit rounds up so that an odd
    // last line still gets a cell.
    width = std::min({width, p.width, size.columns});
    height = std::min(height, (p.height + 1) / 2);
    return {std::max(width, 1), std::max(height, 1)};
}

std::vector<TextRenderer::Glyph> TextRenderer::layout(const Screen& screen, TerminalSize size) const {
    std::vector<Glyph> cells(static_cast<std::size_t>(size.columns * size.rows), Glyph{kUntouched, {}});
    auto put = [&](int row, int column, const Glyph& g) {
        cells[static_cast<std::size_t>(row * size.columns + column)] = canonical(g);
    };
    if (const auto* text = std::get_if<TextScreen>(&screen)) {
        const int rows = std::min(text->rows, size.rows);
        const int columns = std::min(text->columns, size.columns);
        const int top = first_row(*text, size);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                put(r, c, Glyph{kCp437[text->at(top + r, c).ch], cell_look(*text, top + r, c)});
        return cells;
    }
    const auto& pic = std::get<PixelScreen>(screen);
    if (pic.width <= 0 || pic.height <= 0) return cells;
    const TerminalSize cells_size = picture_cells(pic, size);
    const int out_w = cells_size.columns, out_h = cells_size.rows * 2;
    // Area average of the source pixels that fall into each picture pixel.
    auto sample = [&](int x, int y) {
        // Each range holds at least one source pixel, even where the picture has more rows than
        // the source. At 320 pixels over 61 columns, column 0 averages pixels 0 to 4 and column 1
        // pixels 5 to 9.
        const int x0 = x * pic.width / out_w, x1 = std::max((x + 1) * pic.width / out_w, x0 + 1);
        const int y0 = y * pic.height / out_h, y1 = std::max((y + 1) * pic.height / out_h, y0 + 1);
        unsigned r = 0, g = 0, b = 0, n = 0;
        for (int sy = y0; sy < std::min(y1, pic.height); ++sy)
            for (int sx = x0; sx < std::min(x1, pic.width); ++sx) {
                const Rgb c = pic.palette[pic.at(sx, sy)];
                r += c.r, g += c.g, b += c.b, ++n;
            }
        if (n == 0) return Rgb{};
        return Rgb{static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n),
                   static_cast<std::uint8_t>(b / n)};
    };
    for (int r = 0; r < cells_size.rows; ++r)
        for (int c = 0; c < out_w; ++c) {
            const Rgb top = sample(c, 2 * r), bottom = sample(c, 2 * r + 1);
            CellLook look{top, bottom};
            // The foreground paints the upper pixel and the background the lower; two equal pixels
            // become a space, which needs no foreground change.
            put(r, c, Glyph{top == bottom ? U' ' : kUpperHalf, look});
        }
    if (cells_size.rows < size.rows) {
        std::string status = "Graphics mode " + hex_mode(pic.mode);
        if (!pic.name.empty()) status += " (" + pic.name + ")";
        if (!hint_.empty()) status += ": " + hint_;
        const CellLook look{kPcColours[7], kPcColours[0]};
        // The row is filled to its full width, so a shorter text overwrites the rest of a longer
        // one, and text past the last column is cut off.
        for (int c = 0; c < size.columns; ++c) {
            const char ch = c < static_cast<int>(status.size()) ? status[static_cast<std::size_t>(c)] : ' ';
            put(cells_size.rows, c, Glyph{static_cast<char32_t>(static_cast<unsigned char>(ch)), look});
        }
    }
    return cells;
}

void TextRenderer::colour(std::string& out, Rgb c, bool background) const {
    switch (depth_) {
        case ColourDepth::kTrue:
            out += background ? "48;2;" : "38;2;";
            append_number(out, c.r);
            out += ';';
            append_number(out, c.g);
            out += ';';
            append_number(out, c.b);
            break;
        case ColourDepth::k256:
            out += background ? "48;5;" : "38;5;";
            append_number(out, xterm256_index(c));
            break;
        case ColourDepth::k16: {
            const int pc = nearest_pc_colour(c);
            // Numbers 8 to 15 use the bright SGR ranges 90-97 and 100-107. Bright blue, 9, as
            // foreground gives 90 + 4 = 94.
            const int base = background ? (pc >= 8 ? 100 : 40) : (pc >= 8 ? 90 : 30);
            append_number(out, base + kAnsiOfPc[pc & 7]);
            break;
        }
    }
}

void TextRenderer::set_pen(std::string& out, const CellLook& want, bool fg_matters) {
    std::string params;
    auto add = [&](const char* p) {
        if (!params.empty()) params += ';';
        params += p;
    };
    // With the terminal's state unknown, reset first and then state everything; the 0 has to lead,
    // as it would cancel whatever stood before it.
    if (!pen_.known) {
        add("0");
        if (want.blink) add("5");
        if (want.underline) add("4");
        params += ';';
        colour(params, want.fg, false);
        params += ';';
        colour(params, want.bg, true);
        pen_.look = want;
        pen_.known = true;
    } else {
        CellLook& have = pen_.look;
        if (want.blink != have.blink) add(want.blink ? "5" : "25");
        if (want.underline != have.underline) add(want.underline ? "4" : "24");
        // For a blank the foreground is neither sent nor recorded, so the pen keeps the colour the
        // terminal really has and the next visible glyph is compared with that.
        if (fg_matters && want.fg != have.fg) {
            if (!params.empty()) params += ';';
            colour(params, want.fg, false);
            have.fg = want.fg;
        }
        if (want.bg != have.bg) {
            if (!params.empty()) params += ';';
            colour(params, want.bg, true);
        }
        have.blink = want.blink;
        have.underline = want.underline;
        have.bg = want.bg;
    }
    if (params.empty()) return;
    out += "\x1b[";
    out += params;
    out += 'm';
}

void TextRenderer::move_to(std::string& out, int row, int column) {
    if (at_ && at_->row == row && at_->column == column) return;
    out += "\x1b[";
    // Within a row the shorter column-only sequence will do. Terminal positions count from 1 and
    // default to 1, so row 4, column 0 is sent as 5H.
    if (at_ && at_->row == row) {
        append_number(out, column + 1);
        out += 'G';
    } else if (row != 0 || column != 0) {
        append_number(out, row + 1);
        if (column != 0) {
            out += ';';
            append_number(out, column + 1);
        }
        out += 'H';
    } else {
        out += 'H';
    }
    at_ = CellPosition{row, column};
}

void TextRenderer::place_cursor(std::string& out, const Screen& screen, TerminalSize size) {
    CursorKind kind = CursorKind::kHidden;
    CellPosition where;
    if (const auto* text = std::get_if<TextScreen>(&screen)) {
        kind = cursor_kind(*text);
        where = text->cursor;
        where.row -= first_row(*text, size);
        // The page's cursor may lie right of a narrower terminal's last column; it is then hidden
        // rather than shown in a wrong place.
        if (where.row >= size.rows || where.column >= size.columns) kind = CursorKind::kHidden;
    }
    if (kind == CursorKind::kHidden) {
        if (!cursor_known_ || cursor_shown_ != CursorKind::kHidden) out += "\x1b[?25l";
    } else {
        move_to(out, where.row, where.column);
        // Coming from hidden, both tests hold, so the shape is set before the cursor appears.
        if (!cursor_known_ || cursor_shown_ != kind)
            out += kind == CursorKind::kBlock ? "\x1b[1 q" : "\x1b[3 q";  // DECSCUSR, blinking
        if (!cursor_known_ || cursor_shown_ == CursorKind::kHidden) out += "\x1b[?25h";
    }
    cursor_shown_ = kind;
    cursor_known_ = true;
}

std::string TextRenderer::frame(const Screen& screen, TerminalSize size) {
    std::string out;
    std::vector<Glyph> next = layout(screen, size);
    // A change of mode or page geometry redraws everything, so that cells
    // the new picture does not cover are cleared.
    std::uint64_t geometry = 0;
    if (const auto* text = std::get_if<TextScreen>(&screen))
        geometry = (static_cast<std::uint64_t>(text->columns) << 16) | static_cast<std::uint64_t>(text->rows);
    else {
        const auto& pic = std::get<PixelScreen>(screen);
        // Bit 63 keeps a picture from matching a text page of equal numbers.
        geometry = (1ull << 63) | (static_cast<std::uint64_t>(pic.width) << 16) | static_cast<std::uint64_t>(pic.height);
    }
    if (!valid_ || size != size_ || geometry != geometry_) {
        // Attributes are reset before clearing because many terminals erase with the current
        // background colour. The records are then set to what these sequences leave: position at
        // home, pen and cursor shape to be sent anew.
        out += "\x1b[0m\x1b[H\x1b[2J";
        pen_.known = false;
        at_ = CellPosition{0, 0};
        cursor_known_ = false;
        shown_.assign(next.size(), Glyph{kUntouched, {}});
        size_ = size;
        geometry_ = geometry;
        valid_ = true;
    }
    for (int r = 0; r < size.rows; ++r)
        for (int c = 0; c < size.columns; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * size.columns + c);
            const Glyph& g = next[i];
            if (g.ch == kUntouched || g == shown_[i]) continue;
            move_to(out, r, c);
            set_pen(out, g.look, !is_blank(g));
            append_utf8(out, g.ch);
            if (c + 1 >= size.columns)
                at_.reset();
            else
                at_->column = c + 1;
            shown_[i] = g;
        }
    place_cursor(out, screen, size);
    return out;
}

}  // namespace keel::front
