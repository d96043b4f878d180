#pragma once
// Turns snapshots of the machine's display into bytes for a terminal of the
// xterm family (ECMA-48 cursor addressing and SGR colours), sending after the
// first frame only the cells that changed. Text pages come out as their code
// page 437 glyphs; graphics screens as a downscaled picture of upper half
// blocks (two pixels a cell) with a status line beneath.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "front/screen.hpp"

namespace keel::front {

// How many colours the terminal can show, from its capabilities.
enum class ColourDepth { k16, k256, kTrue };

struct TerminalSize {
    int columns = 80, rows = 24;
    friend constexpr bool operator==(TerminalSize, TerminalSize) = default;
};

// The xterm colour (16-231 cube, 232-255 grey ramp) nearest to a colour.
int xterm256_index(Rgb c);
// The PC colour number (0-15) nearest to a colour.
int nearest_pc_colour(Rgb c);

class TextRenderer {
public:
    explicit TextRenderer(ColourDepth depth) : depth_(depth) {}

    // The bytes that bring the terminal from the previous frame to this
    // screen; the first frame (and the first after invalidate() or a change
    // of size) clears the terminal and draws every cell.
    std::string frame(const Screen& screen, TerminalSize size);
    // Forget what the terminal shows (after a resize, or when something else
    // wrote to it).
    void invalidate() { valid_ = false; }
    // The text of the status line under a graphics picture, after the mode.
    void set_graphics_hint(std::string hint) { hint_ = std::move(hint); }
    ColourDepth depth() const { return depth_; }

    // What a terminal cell shows.
    struct Glyph {
        char32_t ch = U' ';
        CellLook look;
        friend bool operator==(const Glyph&, const Glyph&) = default;
    };
    // The terminal cells a screen becomes at a terminal size (exposed for
    // tests and for the mouse mapping of graphics pictures).
    std::vector<Glyph> layout(const Screen& screen, TerminalSize size) const;
    // The first text row shown when the terminal has fewer rows than the
    // page: the rows are scrolled just enough to keep the cursor's in view.
    static int first_row(const TextScreen& s, TerminalSize size);
    // The size in cells of the graphics picture inside a terminal.
    static TerminalSize picture_cells(const PixelScreen& p, TerminalSize size);

private:
    struct Pen {
        CellLook look;
        bool known = false;
    };
    void set_pen(std::string& out, const CellLook& want, bool fg_matters);
    void move_to(std::string& out, int row, int column);
    void colour(std::string& out, Rgb c, bool background) const;
    void place_cursor(std::string& out, const Screen& screen, TerminalSize size);

    ColourDepth depth_;
    bool valid_ = false;
    TerminalSize size_;
    std::vector<Glyph> shown_;
    Pen pen_;
    // Where the terminal's cursor is; unknown after a write in the last
    // column (the terminal's pending wrap).
    std::optional<CellPosition> at_;
    std::uint64_t geometry_ = 0;
    CursorKind cursor_shown_ = CursorKind::kBlock;
    bool cursor_known_ = false;
    std::string hint_ = "Ctrl+F12 saves a full screenshot";
};

}  // namespace keel::front
