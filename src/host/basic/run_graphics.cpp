// The graphics statements and functions: SCREEN's graphics modes and
// pages, COLOR and PALETTE in them, points through VIEW and WINDOW, PSET,
// PRESET, LINE, CIRCLE, PAINT, DRAW, GET, PUT, PCOPY, BSAVE and BLOAD, and
// POINT and PMAP. The pixels go into the adapter's memory (graphics.cpp);
// modes, palettes and pages through the video BIOS.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "host/basic/interpreter_internal.hpp"
#include "host/basic/media_internal.hpp"
#include "platform/bios/video_modes.hpp"
#include "platform/devices/video.hpp"
#include "platform/dos/codes.hpp"

namespace keel::basic {
namespace {

namespace gf = graphics_flags;
namespace int10 = bios::int10;

constexpr double kTwoPi = 2 * std::numbers::pi;
// The EGA's colours 0-15 as palette register values.
constexpr std::uint8_t kEgaColours[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                          0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
// BSAVE's file: FDh, then segment, offset and length words.
constexpr std::uint8_t kBsaveMark = 0xFD;
// One mark byte and three words of two bytes: 1 + 3 * 2 = 7.
constexpr std::size_t kBsaveHeader = 7;
// The longest file name in characters. The buffer in the data segment has room for one byte more,
// the zero that ends the name, and then for the header.
constexpr std::uint16_t kFileNameRoom = 127;
constexpr int kMinPixel = -32768, kMaxPixel = 32767;

// Rounds halves upwards, so 2.5 gives 3 and -2.5 gives -2. Values of 1e9 and more, and NaN, are
// replaced by plus or minus 1000000000, because casting them to int could be undefined; pixel() in
// graphics_statement then reports such a result as an overflow. The test is written with a
// negation so that NaN takes this path too.
int round_pixel(double v) {
    if (!(std::abs(v) < 1e9)) return v < 0 ? -1000000000 : 1000000000;
    return static_cast<int>(std::floor(v + 0.5));
}

}  // namespace

// Puts the drawing state back to a mode's defaults. The result of graphics_mode() is dereferenced
// without a test, so the caller must pass the number of a graphics mode. The last point starts at
// the centre, (160, 100) in a mode of 320 by 200.
void Interpreter::graphics_screen(int mode, int active_page) {
    Media& md = media();
    const GraphicsMode gm = *graphics_mode(mode);
    md.canvas.reset(gm, active_page);
    md.view_relative = md.window = md.window_screen = false;
    md.foreground = gm.default_colour;
    md.last_x = gm.width / 2, md.last_y = gm.height / 2;
    // The scale counts quarters of a pixel, so 4 makes one DRAW unit one pixel.
    md.draw_angle = 0, md.draw_scale = 4;
}

// Clears the view alone when CLS should do that and returns true; false means nothing was cleared
// and the caller has to do it. media_ is tested for null first, as this can be called before there
// is any graphics state.
bool Interpreter::graphics_cls(std::optional<std::int32_t> what) {
    if (!media_ || !media_->canvas.graphics()) return false;
    Canvas& cv = media_->canvas;
    const GraphicsMode& gm = cv.mode();
    const Clip& c = cv.clip();
    // A view is recognised by its clip rectangle and not by a flag, so a VIEW as large as the
    // screen counts as none.
    const bool view = c.x1 != 0 || c.y1 != 0 || c.x2 != gm.width - 1 || c.y2 != gm.height - 1;
    // CLS 1 with no view set clears the whole screen, as CLS 0 does.
    if (!view || (what && *what != 1)) return false;
    // Reached with a view set and either CLS 1 or CLS without an argument. Pixels outside the clip
    // rectangle keep their colour.
    cv.fill_box(c.x1, c.y1, c.x2, c.y2, 0);
    return true;
}

// Each graphics mode has one number of text columns; the EGA's and the
// VGA's high-resolution modes a second number of rows, from the 8x8 font
// (SCREEN 9 and 10 43 rows, 11 and 12 60), which is not built here. WIDTH
// may name the size the mode has; any other is an illegal function call.
void Interpreter::graphics_width(const Node* columns_arg, const Node* rows_arg, int columns, int rows) {
    const int screen = media().canvas.mode().screen;
    // An omitted argument takes the current size, so it passes the tests below; WIDTH , 25 on a
    // screen of 25 rows does nothing.
    const std::int32_t w = columns_arg ? integer(*columns_arg, Ty::kLng) : columns;
    const std::int32_t h = rows_arg ? integer(*rows_arg, Ty::kLng) : rows;
    if (w != columns) fail(ErrorCode::kIllegalFunctionCall);
    if (h == rows) return;
    // The row counts that belong to the mode but need the smaller font are told apart here, so
    // that they end in the message naming the feature and not in an illegal function call. The
    // code relies on fail() not returning.
    const bool small_font_rows =
        ((screen == 9 || screen == 10) && h == 43) || ((screen == 11 || screen == 12) && h == 60);
    if (!small_font_rows) fail(ErrorCode::kIllegalFunctionCall);
    fail("Feature not supported: WIDTH " + std::to_string(w) + ", " + std::to_string(h) + " in SCREEN " +
         std::to_string(screen));
}

// COLOR in a graphics mode: the drawing colour, and the background or
// CGA palette where the mode has them. False in a text mode.
bool Interpreter::graphics_color(const Stmt& s) {
    // The false result leaves COLOR to the caller's text handling.
    if (!media_ || !media_->canvas.graphics()) return false;
    Media& md = *media_;
    const int mode = md.canvas.mode().screen;
    // An argument counts as given when the statement is long enough to hold it and its place
    // wasn't left empty, so COLOR , 2 has argument 1 but not argument 0.
    auto given = [&](std::size_t i) { return i < s.count && !arg(s, i).omitted(); };
    auto value = [&](std::size_t i, std::int32_t hi) {
        const std::int32_t v = integer(arg(s, i), Ty::kLng);
        if (v < 0 || v > hi) fail(ErrorCode::kIllegalFunctionCall);
        return v;
    };
    Registers r = bios_registers();
    switch (mode) {
        case 1:
            // SCREEN 1 takes the background first: BH is 0 and BL holds the colour 0-15.
            // md.foreground stays as it is in this mode's branch.
            if (given(0)) {
                r.ax = int10::kSetCgaPalette << 8;
                r.bx = static_cast<std::uint16_t>(value(0, 15));
                m_.interrupt(int10::kVector, r);
            }
            if (given(1)) {
                // The interrupt call may have changed r, so the second call starts from a fresh
                // set of registers.
                r = bios_registers();
                r.ax = int10::kSetCgaPalette << 8;
                // BH is 1 to choose the palette, and only the lowest bit of the argument counts:
                // COLOR , 3 gives BX = 0101h, the same as COLOR , 1.
                r.bx = static_cast<std::uint16_t>(0x100 | (integer(arg(s, 1), Ty::kLng) & 1));
                m_.interrupt(int10::kVector, r);
            }
            return true;
        case 2:
        case 3:
            fail(ErrorCode::kIllegalFunctionCall);
        default:
            break;
    }
    // The limit follows the mode: with 16 colours, 15 is accepted and 16 is an illegal function
    // call.
    if (given(0)) md.foreground = value(0, md.canvas.mode().colours - 1);
    if (given(1)) {
        if (mode != 7 && mode != 8 && mode != 9) fail(ErrorCode::kIllegalFunctionCall);
        // The background is changed by loading palette register 0 (BL = 0), so pixels of colour 0
        // change on the screen without being redrawn. SCREEN 9 takes the register value 0-63
        // directly, while 7 and 8 take a colour 0-15 that goes through the table: colour 6 becomes
        // 14h, and BX is 1400h.
        const std::int32_t bg = value(1, mode == 9 ? 63 : 15);
        r.ax = int10::kPalette << 8 | int10::kSetPaletteRegister;
        r.bx = static_cast<std::uint16_t>((mode == 9 ? bg : kEgaColours[bg]) << 8);
        m_.interrupt(int10::kVector, r);
    }
    attribute_ = static_cast<std::uint8_t>(md.foreground);
    return true;
}

// Carries out one graphics statement. s.fn picks the operation, s.index holds its flags, and the
// arguments sit at fixed positions that may be empty. The helpers below turn logical coordinates
// into pixels for the canvas; md.last_x and md.last_y stay in logical coordinates, unrounded, and
// are stored after the drawing call, so a statement that fails in the drawing leaves the last
// point alone.
void Interpreter::graphics_statement(const Stmt& s) {
    Media& md = media();
    Canvas& cv = md.canvas;
    const auto op = static_cast<GraphicsOp>(s.fn);
    const std::uint16_t flags = s.index;
    // BSAVE, BLOAD and PCOPY work on memory and pages and need no canvas, so they are allowed in a
    // text mode as well.
    if (op != GraphicsOp::kBsave && op != GraphicsOp::kBload && op != GraphicsOp::kPcopy && !cv.graphics())
        fail(ErrorCode::kIllegalFunctionCall);
    auto given = [&](std::size_t i) { return i < s.count && !arg(s, i).omitted(); };
    auto number = [&](std::size_t i) { return num(arg(s, i)); };
    auto colour = [&](std::size_t i, int fallback) {
        if (!given(i)) return fallback;
        const std::int32_t c = integer(arg(s, i), Ty::kLng);
        if (c < 0) fail(ErrorCode::kIllegalFunctionCall);
        return static_cast<int>(c);
    };
    // clip refers to the canvas's own rectangle, while the two extents are taken once at the
    // start. They are one less than the size, 319 for a view 320 pixels wide, so that the two
    // edges of a WINDOW fall exactly on the first and last pixel.
    const Clip& clip = cv.clip();
    const double view_w = clip.x2 - clip.x1, view_h = clip.y2 - clip.y1;
    // Logical coordinates to the screen's pixels, and back.
    auto to_view_x = [&](double x) { return md.window ? (x - md.wx1) * view_w / (md.wx2 - md.wx1) : x; };
    // WINDOW without SCREEN has y growing upwards, so wy2 is the top. With WINDOW (0, 0)-(100,
    // 100) and view_h = 199, y = 100 gives 0 and y = 0 gives 199; with SCREEN the two are the
    // other way round.
    auto to_view_y = [&](double y) {
        if (!md.window) return y;
        return md.window_screen ? (y - md.wy1) * view_h / (md.wy2 - md.wy1)
                                : (md.wy2 - y) * view_h / (md.wy2 - md.wy1);
    };
    // The view's corner is added to coordinates after VIEW or when a WINDOW is set. After VIEW
    // SCREEN without a WINDOW they count from the corner of the screen, and the view just clips.
    const bool offset = md.view_relative || md.window;
    // A pixel coordinate is an INTEGER, as in QuickBASIC: one past it
    // overflows (and no line or circle is longer than the INTEGER range).
    auto pixel = [&](double v) {
        // round_pixel() turns huge values and NaN into plus or minus 1000000000, which is outside
        // the range, so they fail here too.
        const int p = round_pixel(v);
        if (p < kMinPixel || p > kMaxPixel) fail(ErrorCode::kOverflow);
        return p;
    };
    // The corner is added before rounding: with a relative view starting at column 10, x = 5.4
    // becomes 15.4 and then pixel 15.
    auto px = [&](double x) { return pixel(to_view_x(x) + (offset ? clip.x1 : 0)); };
    auto py = [&](double y) { return pixel(to_view_y(y) + (offset ? clip.y1 : 0)); };
    // The inverse of px() and py() apart from the rounding. DRAW needs it, as its pen moves in
    // pixels but the last point is kept in logical coordinates.
    auto from_px = [&](int x) {
        const double v = x - (offset ? clip.x1 : 0);
        return md.window ? md.wx1 + v * (md.wx2 - md.wx1) / view_w : v;
    };
    auto from_py = [&](int y) {
        const double v = y - (offset ? clip.y1 : 0);
        if (!md.window) return v;
        return md.window_screen ? md.wy1 + v * (md.wy2 - md.wy1) / view_h
                                : md.wy2 - v * (md.wy2 - md.wy1) / view_h;
    };
    // A point of the statement: (x, y) or STEP (dx, dy) from `from`.
    auto point = [&](std::size_t i, bool step, double fx, double fy) {
        const double x = number(i), y = number(i + 1);
        return step ? std::pair{fx + x, fy + y} : std::pair{x, y};
    };
    switch (op) {
        case GraphicsOp::kPset:
        case GraphicsOp::kPreset: {
            auto [x, y] = point(0, flags & gf::kStep, md.last_x, md.last_y);
            // PSET and PRESET differ in the default colour alone: the foreground for one, 0 for
            // the other.
            const int c = colour(2, op == GraphicsOp::kPset ? md.foreground : 0);
            cv.set(px(x), py(y), c);
            md.last_x = x, md.last_y = y;
            return;
        }
        case GraphicsOp::kLine: {
            // LINE -(x, y) without a first point starts at the last point.
            double x1 = md.last_x, y1 = md.last_y;
            if (given(0)) std::tie(x1, y1) = point(0, flags & gf::kStep, md.last_x, md.last_y);
            // STEP in the second pair counts from the line's first point, not from the last point:
            // LINE (10, 10)-STEP (5, 0) ends at (15, 10).
            auto [x2, y2] = point(2, flags & gf::kStep2, x1, y1);
            const int c = colour(4, md.foreground);
            // The style is a pattern of 16 bits. Narrowing the argument lets a negative INTEGER
            // stand for a pattern with the top bit set, and all bits set gives a solid line.
            const auto style = static_cast<std::uint16_t>(given(5) ? integer(arg(s, 5), Ty::kLng) : 0xFFFF);
            // Fill is tested before box, and a filled box takes no style.
            if (flags & gf::kFill)
                cv.fill_box(px(x1), py(y1), px(x2), py(y2), c);
            else if (flags & gf::kBox)
                cv.box(px(x1), py(y1), px(x2), py(y2), c, style);
            else
                cv.line(px(x1), py(y1), px(x2), py(y2), c, style);
            md.last_x = x2, md.last_y = y2;
            return;
        }
        case GraphicsOp::kCircle: {
            // The arguments are the centre, the radius, the colour, the start and end angles and
            // the aspect.
            auto [x, y] = point(0, flags & gf::kStep, md.last_x, md.last_y);
            const double r = number(2);
            const int c = colour(3, md.foreground);
            std::optional<double> start, end;
            if (given(4)) start = number(4);
            if (given(5)) end = number(5);
            // The small tolerance admits two pi held as a SINGLE, which is about 1.7e-7 larger
            // than the DOUBLE value. Negative angles are let through with their sign for ellipse()
            // to handle.
            for (auto a : {start, end})
                if (a && (*a < -kTwoPi - 1e-6 || *a > kTwoPi + 1e-6)) fail(ErrorCode::kIllegalFunctionCall);
            const double aspect = given(6) ? number(6) : cv.mode().aspect();
            // The radius is a logical length along x, so it is scaled by the window's width alone:
            // across a window 10 units wide with view_w = 319, a radius of 1 is 31.9 pixels. A
            // negative radius loses its sign.
            const double radius = std::abs(md.window ? r * view_w / (md.wx2 - md.wx1) : r);
            // The longer half axis is the one that keeps the given radius. Radius 100 with aspect
            // 0.5 gives rx = 100 and ry = 50; with aspect 2 it gives rx = 50 and ry = 100.
            double rx = radius, ry = radius * aspect;
            if (aspect > 1) rx = radius / aspect, ry = radius;
            // Written with a negation so that a NaN radius is an overflow too and never reaches
            // the canvas.
            if (!(rx <= kMaxPixel && ry <= kMaxPixel)) fail(ErrorCode::kOverflow);
            cv.ellipse(px(x), py(y), rx, ry, c, start, end);
            md.last_x = x, md.last_y = y;
            return;
        }
        case GraphicsOp::kPaint: {
            auto [x, y] = point(0, flags & gf::kStep, md.last_x, md.last_y);
            std::string tile;
            int c = md.foreground;
            if (given(2)) {
                // A string argument is a tile pattern of 1 to 256 bytes, a number a plain colour.
                if (arg(s, 2).type().string()) {
                    tile = str(arg(s, 2));
                    if (tile.empty() || tile.size() > 256) fail(ErrorCode::kIllegalFunctionCall);
                } else {
                    c = colour(2, md.foreground);
                }
            }
            // The border defaults to the fill colour. With a tile, c is still the foreground, so
            // that becomes the default border.
            const int border = colour(3, c);
            cv.paint(px(x), py(y), c, border, tile);
            md.last_x = x, md.last_y = y;
            return;
        }
        case GraphicsOp::kDraw: {
            Scratch text(*this);
            append_text(arg(s, 0), *text);
            // The loop below knows neither the X command nor = before a variable and would refuse
            // both, so the text is expanded before it is read.
            if ((*text).find_first_of("Xx=") != std::string::npos) *text = expand_varptr(*text, true);
            // From here the pen is in pixels, kept as fractions, so that a run of scaled or turned
            // moves doesn't add up rounding errors. The text must stay unchanged during the loop,
            // as d is a view into it.
            double x = px(md.last_x), y = py(md.last_y);
            std::string_view d = *text;
            std::size_t i = 0;
            auto skip = [&] {
                while (i < d.size() && (d[i] == ' ' || d[i] == ';' || d[i] == '\t')) ++i;
            };
            // Reads an unsigned number, or a signed one where the command allows it, and returns
            // nothing when there are no digits; each caller decides whether that is a default or
            // an error. The value is capped at 1e6, so the casts to int below can't overflow
            // however many digits there are.
            auto number_arg = [&](bool sign) -> std::optional<double> {
                skip();
                bool neg = false, any = false;
                if (sign && i < d.size() && (d[i] == '+' || d[i] == '-')) neg = d[i++] == '-';
                double v = 0;
                while (i < d.size() && std::isdigit(static_cast<unsigned char>(d[i]))) {
                    v = std::min(v * 10 + (d[i++] - '0'), 1e6);
                    any = true;
                }
                if (!any) return std::nullopt;
                return neg ? -v : v;
            };
            // Set by B (move without drawing) and N (draw and return). They last for one move,
            // which clears both, and may be combined in front of it.
            bool blank = false, back = false;
            auto move = [&](double nx, double ny) {
                // Called for the range check alone, and the results are dropped. A blank move is
                // checked too, so the pen can't leave the INTEGER range.
                pixel(nx), pixel(ny);
                if (!blank)
                    cv.line(round_pixel(x), round_pixel(y), round_pixel(nx), round_pixel(ny), md.foreground);
                if (!back) x = nx, y = ny;
                blank = back = false;
            };
            while (true) {
                skip();
                if (i >= d.size()) break;
                const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(d[i++])));
                // The order of the letters is the index into the two tables below, so all three
                // must change together. y grows downwards on the screen: U is (0, -1) and E, up
                // and to the right, is (1, -1).
                static constexpr std::string_view kDirections = "UDLREFGH";
                static constexpr int kDx[8] = {0, 0, -1, 1, 1, 1, -1, -1},
                                     kDy[8] = {-1, 1, 0, 0, -1, 1, 1, -1};
                if (const auto k = kDirections.find(c); k != std::string_view::npos) {
                    // A direction without a number moves one unit. With S8, U10 moves 10 * 8 / 4 =
                    // 20 pixels.
                    const double n = number_arg(false).value_or(1) * md.draw_scale / 4.0;
                    const double a = md.draw_angle * std::numbers::pi / 180;
                    const double dx = kDx[k] * n, dy = kDy[k] * n;
                    // Turns the step counterclockwise as seen on the screen. At 90 degrees U10 has
                    // dx = 0 and dy = -10, so x falls by 10 and y stays the same: up has become
                    // left.
                    move(x + dx * std::cos(a) + dy * std::sin(a), y - dx * std::sin(a) + dy * std::cos(a));
                    continue;
                }
                switch (c) {
                    case 'M': {
                        skip();
                        // The sign has to be looked at before number_arg() consumes it. The sign
                        // of x decides for both numbers: M+5,3 is relative, M5,+3 is absolute.
                        const bool relative = i < d.size() && (d[i] == '+' || d[i] == '-');
                        const auto mx = number_arg(true);
                        skip();
                        if (!mx || i >= d.size() || d[i] != ',') fail(ErrorCode::kIllegalFunctionCall);
                        ++i;
                        const auto my = number_arg(true);
                        if (!my) fail(ErrorCode::kIllegalFunctionCall);
                        // A relative move is scaled as the directions are. An absolute one is in
                        // pixels from the view's corner when offset is set, and passes through
                        // neither the scale nor the WINDOW.
                        if (relative)
                            move(x + *mx * md.draw_scale / 4.0, y + *my * md.draw_scale / 4.0);
                        else
                            move(*mx + (offset ? clip.x1 : 0), *my + (offset ? clip.y1 : 0));
                        break;
                    }
                    case 'B':
                        blank = true;
                        break;
                    case 'N':
                        back = true;
                        break;
                    case 'A': {
                        const auto n = number_arg(false);
                        if (!n || *n > 3) fail(ErrorCode::kIllegalFunctionCall);
                        // A counts quarter turns, so A3 is 270 degrees. TA stores whole degrees in
                        // the same field, so whichever came last holds, also for later DRAW
                        // statements until the mode is set again.
                        md.draw_angle = static_cast<int>(*n) * 90;
                        break;
                    }
                    case 'T': {
                        skip();
                        if (i >= d.size() || std::toupper(static_cast<unsigned char>(d[i])) != 'A')
                            fail(ErrorCode::kIllegalFunctionCall);
                        ++i;
                        const auto n = number_arg(true);
                        if (!n || *n < -360 || *n > 360) fail(ErrorCode::kIllegalFunctionCall);
                        md.draw_angle = static_cast<int>(*n);
                        break;
                    }
                    case 'C': {
                        const auto n = number_arg(false);
                        if (!n) fail(ErrorCode::kIllegalFunctionCall);
                        // Out of range colours wrap instead of failing as in COLOR; the mask needs
                        // the number of colours to be a power of two. With 16 colours C17 gives 1.
                        // The colour stays the foreground after DRAW has ended.
                        md.foreground = static_cast<int>(*n) & (cv.mode().colours - 1);
                        break;
                    }
                    case 'S': {
                        const auto n = number_arg(false);
                        if (!n || *n < 1 || *n > 255) fail(ErrorCode::kIllegalFunctionCall);
                        md.draw_scale = static_cast<int>(*n);
                        break;
                    }
                    case 'P': {
                        const auto fill = number_arg(false);
                        skip();
                        if (!fill || i >= d.size() || d[i] != ',') fail(ErrorCode::kIllegalFunctionCall);
                        ++i;
                        const auto border = number_arg(false);
                        if (!border) fail(ErrorCode::kIllegalFunctionCall);
                        // The paint starts at the pen, which is already in pixels, so px() and
                        // py() must not be applied again.
                        cv.paint(round_pixel(x), round_pixel(y), static_cast<int>(*fill),
                                 static_cast<int>(*border));
                        break;
                    }
                    default:
                        fail(ErrorCode::kIllegalFunctionCall);
                }
            }
            // The pen is rounded to its pixel before it goes back to logical coordinates, so the
            // last point matches the pixel reached. A string that fails part way doesn't get here,
            // and the last point stays where it was.
            md.last_x = from_px(round_pixel(x)), md.last_y = from_py(round_pixel(y));
            return;
        }
        case GraphicsOp::kView: {
            const GraphicsMode& gm = cv.mode();
            // VIEW without arguments makes the whole screen the view again.
            if (s.count == 0) {
                cv.set_clip(Clip{0, 0, gm.width - 1, gm.height - 1});
                md.view_relative = false;
                return;
            }
            // The corners are screen pixels and pass through neither the old view nor the WINDOW.
            // They may come in any order and are sorted before the bounds are tested.
            int x1 = round_pixel(number(0)), y1 = round_pixel(number(1)), x2 = round_pixel(number(2)),
                y2 = round_pixel(number(3));
            if (x1 > x2) std::swap(x1, x2);
            if (y1 > y2) std::swap(y1, y2);
            if (x1 < 0 || y1 < 0 || x2 >= gm.width || y2 >= gm.height) fail(ErrorCode::kIllegalFunctionCall);
            // The clip is opened to the whole screen first, because the border lies one pixel
            // outside the new view and the old view could cut it off. At the edge of the screen
            // that part of the border falls outside the picture.
            cv.set_clip(Clip{0, 0, gm.width - 1, gm.height - 1});
            if (given(5)) cv.box(x1 - 1, y1 - 1, x2 + 1, y2 + 1, colour(5, 0));
            // The new view must be in force before it is filled, and clip follows it, being a
            // reference.
            cv.set_clip(Clip{x1, y1, x2, y2});
            if (given(4)) cv.fill_box(x1, y1, x2, y2, colour(4, 0));
            md.view_relative = !(flags & gf::kScreen);
            return;
        }
        case GraphicsOp::kWindow: {
            if (s.count == 0) {
                md.window = false;
                return;
            }
            double x1 = number(0), y1 = number(1), x2 = number(2), y2 = number(3);
            // Equal edges would make the conversions divide by zero.
            if (x1 == x2 || y1 == y2) fail(ErrorCode::kIllegalFunctionCall);
            // The conversions need the smaller edge first. Which way y grows depends on the SCREEN
            // flag alone, not on the order in which the corners were given.
            if (x1 > x2) std::swap(x1, x2);
            if (y1 > y2) std::swap(y1, y2);
            md.window = true;
            md.window_screen = (flags & gf::kScreen) != 0;
            md.wx1 = x1, md.wy1 = y1, md.wx2 = x2, md.wy2 = y2;
            return;
        }
        case GraphicsOp::kPalette:
        case GraphicsOp::kPaletteUsing: {
            const int mode = cv.mode().screen;
            if (mode == 1 || mode == 2 || mode == 3) fail(ErrorCode::kIllegalFunctionCall);
            const bool vga = mode == 11 || mode == 12 || mode == 13;
            const int attributes = mode == 13 ? 256 : 16;
            // Sets one attribute, for both PALETTE and PALETTE USING. The attribute is checked
            // before -1 is looked at, so a bad attribute fails even when no change is asked for.
            auto set = [&](std::int64_t attribute, std::int64_t c) {
                if (attribute < 0 || attribute >= attributes) fail(ErrorCode::kIllegalFunctionCall);
                if (c == -1) return;  // PALETTE USING: -1 leaves the attribute as it is
                Registers r = bios_registers();
                if (vga) {
                    // 65536 * blue + 256 * green + red, each 0-63.
                    if (c < 0 || (c & ~0x3F3F3FLL)) fail(ErrorCode::kIllegalFunctionCall);
                    // In SCREEN 11 and 12 an attribute reaches the DAC through its palette
                    // register. Loading register n with n makes DAC entry n the one that shows;
                    // SCREEN 13 skips this step.
                    if (mode != 13) {
                        r.ax = int10::kPalette << 8 | int10::kSetPaletteRegister;
                        r.bx = static_cast<std::uint16_t>(attribute << 8 | attribute);
                        m_.interrupt(int10::kVector, r);
                        r = bios_registers();
                    }
                    r.ax = int10::kPalette << 8 | int10::kSetDacEntry;
                    r.bx = static_cast<std::uint16_t>(attribute);
                    // BASIC has red in the low byte, the BIOS wants red in DH, green in CH and
                    // blue in CL. For 65536 * 10 + 256 * 20 + 30, DX is 1E00h and CX is 140Ah.
                    r.dx = static_cast<std::uint16_t>((c & 0x3F) << 8);
                    r.cx = static_cast<std::uint16_t>(((c >> 8) & 0x3F) << 8 | ((c >> 16) & 0x3F));
                    m_.interrupt(int10::kVector, r);
                    return;
                }
                if (c < 0 || c > 63) fail(ErrorCode::kIllegalFunctionCall);
                r.ax = int10::kPalette << 8 | int10::kSetPaletteRegister;
                r.bx = static_cast<std::uint16_t>(c << 8 | attribute);
                m_.interrupt(int10::kVector, r);
            };
            if (op == GraphicsOp::kPalette) {
                if (s.count == 0) {
                    // The mode's own palette again, the picture kept.
                    Registers r = bios_registers();
                    // Bit 7 of the mode number tells the BIOS to leave the video memory alone.
                    r.ax = static_cast<std::uint16_t>(int10::kSetMode << 8 | 0x80 | cv.mode().bios);
                    // A copy, not a reference, so that the view can be put back after the mode has
                    // been set.
                    const Clip keep = cv.clip();
                    m_.interrupt(int10::kVector, r);
                    cv.set_clip(keep);
                    return;
                }
                set(integer(arg(s, 0), Ty::kLng), integer(arg(s, 1), Ty::kLng));
                return;
            }
            const Node& a = arg(s, 0);
            ArrayInfo& info = array(a.slot());
            // The colours start at the array's first element, or at the element named in the
            // statement.
            const FarAddress from = a.op == Op::kWholeArray ? info.data : place(a);
            if (!info.allocated) fail(ErrorCode::kIllegalFunctionCall);
            const std::uint32_t end = info.data.linear() + info.count * info.element.size;
            for (int i = 0; i < attributes; ++i) {
                // There must be an element for each attribute, 16 or in SCREEN 13 256, counted
                // from the starting element to the array's end.
                const std::uint32_t at = from.linear() + static_cast<std::uint32_t>(i) * info.element.size;
                if (at + info.element.size > end) fail(ErrorCode::kIllegalFunctionCall);
                // The linear address is split so that the offset is 0-15: 12345h becomes segment
                // 1234h, offset 5. An element can then be reached however far into a large array
                // it lies.
                const FarAddress p{static_cast<std::uint16_t>(at & 0x0F),
                                   static_cast<std::uint16_t>(at >> 4)};
                set(i, read_integer(p, info.element.ty));
            }
            return;
        }
        case GraphicsOp::kGet:
        case GraphicsOp::kPut: {
            const Node& a = arg(s, op == GraphicsOp::kGet ? 4 : 2);
            ArrayInfo& info = array(a.slot());
            if (!info.allocated || info.element.string()) fail(ErrorCode::kIllegalFunctionCall);
            const FarAddress from = a.op == Op::kWholeArray ? info.data : place(a);
            const std::uint32_t end = info.data.linear() + info.count * info.element.size;
            // The bytes from the starting element to the array's end, which neither GET nor PUT
            // may pass; 0 if the start is at or beyond the end.
            const std::uint32_t room = end > from.linear() ? end - from.linear() : 0;
            auto at = [&](std::uint32_t k) {
                const std::uint32_t l = from.linear() + k;
                return FarAddress{static_cast<std::uint16_t>(l & 0x0F), static_cast<std::uint16_t>(l >> 4)};
            };
            Memory& mem = m_.memory();
            if (op == GraphicsOp::kGet) {
                auto [x1, y1] = point(0, flags & gf::kStep, md.last_x, md.last_y);
                auto [x2, y2] = point(2, flags & gf::kStep2, x1, y1);
                int a1 = px(x1), b1 = py(y1), a2 = px(x2), b2 = py(y2);
                if (a1 > a2) std::swap(a1, a2);
                if (b1 > b2) std::swap(b1, b2);
                // With the corners sorted, two opposite ones inside the view mean that the whole
                // rectangle is inside.
                if (!clip.contains(a1, b1) || !clip.contains(a2, b2)) fail(ErrorCode::kIllegalFunctionCall);
                const std::vector<std::uint8_t> image = cv.get_image(a1, b1, a2, b2);
                // Tested before the first byte is written, so an array that is too small keeps its
                // contents.
                if (image.size() > room) fail(ErrorCode::kIllegalFunctionCall);
                for (std::uint32_t k = 0; k < image.size(); ++k) {
                    const FarAddress p = at(k);
                    mem.write8(p.segment, p.offset, image[k]);
                }
                md.last_x = x2, md.last_y = y2;
                return;
            }
            auto [x, y] = point(0, flags & gf::kStep, md.last_x, md.last_y);
            // The image begins with two words, width and height, and these must fit before they
            // can be read.
            if (room < 4) fail(ErrorCode::kIllegalFunctionCall);
            std::vector<std::uint8_t> head(4);
            for (std::uint32_t k = 0; k < 4; ++k) head[k] = mem.read8(at(k).segment, at(k).offset);
            // The stored width counts bits in one plane, so it is divided by the bits per pixel
            // where the mode has a single plane. A width word of 32 means 16 pixels at 2 bits
            // each, but 32 pixels in a mode with several planes.
            const int per_plane = cv.mode().planes == 1 ? cv.mode().bits : 1;
            const int w = (head[0] | head[1] << 8) / per_plane, h = head[2] | head[3] << 8;
            const std::uint32_t size = cv.image_bytes(w, h);
            // The size follows from the header, which is ordinary array data and may hold
            // anything, so it is held against the room before the image is read.
            if (w <= 0 || h <= 0 || size > room) fail(ErrorCode::kIllegalFunctionCall);
            std::vector<std::uint8_t> image(size);
            for (std::uint32_t k = 0; k < size; ++k) image[k] = mem.read8(at(k).segment, at(k).offset);
            const auto action = static_cast<PutAction>(flags >> gf::kActionShift);
            // When the canvas refuses the image, the statement fails and the last point stays as
            // it was.
            if (!cv.put_image(px(x), py(y), image, action)) fail(ErrorCode::kIllegalFunctionCall);
            md.last_x = x, md.last_y = y;
            return;
        }
        case GraphicsOp::kPcopy: {
            const std::int32_t from = integer(arg(s, 0), Ty::kLng), to = integer(arg(s, 1), Ty::kLng);
            // The mode comes from the BIOS and not from the canvas, so that the pages of text
            // modes can be copied too.
            const auto bios_mode = bios::current_mode(m_);
            if (!bios_mode) fail(ErrorCode::kIllegalFunctionCall);
            const int pages =
                bios::mode_pages(m_.config().video.adapter, *bios_mode, m_.config().video.memory_kib);
            if (from < 0 || to < 0 || from >= pages || to >= pages) fail(ErrorCode::kIllegalFunctionCall);
            const std::uint16_t size = bios::bda16(m_, KEEL_BDA(video_page_size));
            // In a planar mode the four planes share the same addresses, so each is copied through
            // the device; a copy through the processor's memory would depend on the adapter's
            // plane settings.
            if (bios_mode->kind == bios::VideoKind::kPlanar) {
                devices::VideoDevice& v = m_.video();
                for (int p = 0; p < 4; ++p)
                    for (std::uint32_t k = 0; k < size; ++k)
                        v.set_plane_byte(p, static_cast<std::uint16_t>(to * size + k),
                                         v.plane_byte(p, static_cast<std::uint16_t>(from * size + k)));
                return;
            }
            // The other modes have their pages one after another in the mode's segment, so page n
            // starts at n times the page size.
            std::vector<std::uint8_t> bytes(size);
            m_.memory().read_block(bios_mode->segment, static_cast<std::uint16_t>(from * size), bytes);
            m_.memory().write_block(bios_mode->segment, static_cast<std::uint16_t>(to * size), bytes);
            return;
        }
        case GraphicsOp::kBsave:
        case GraphicsOp::kBload: {
            // Through DOS, as the run time does: the name, then the header
            // and the bytes at DEF SEG.
            const std::string name = str(arg(s, 0));
            // A zero byte would end the name early for DOS, which takes it as a zero-terminated
            // string.
            if (name.empty() || name.size() > kFileNameRoom || name.find('\0') != std::string::npos)
                fail(ErrorCode::kBadFileName);
            Memory& mem = m_.memory();
            // Allocated on first use and kept for later statements. The size is for the longest
            // name, so any name that passed the test above fits with its zero and the header.
            if (!md.file_buffer) md.file_buffer = data_.allocate(kFileNameRoom + 1 + kBsaveHeader);
            const std::uint16_t buffer = md.file_buffer;
            // The header follows the name's zero: a name of 5 characters puts it at buffer + 6.
            const std::uint16_t header = static_cast<std::uint16_t>(buffer + name.size() + 1);
            for (std::size_t k = 0; k < name.size(); ++k)
                mem.write8(ds(), static_cast<std::uint16_t>(buffer + k), static_cast<std::uint8_t>(name[k]));
            mem.write8(ds(), static_cast<std::uint16_t>(buffer + name.size()), 0);
            // Calls INT 21h with DS set to the given segment, since DOS takes its buffers at
            // DS:DX. The program's own DS serves for the name and header, DEF SEG or the saved
            // segment for the data.
            auto dos = [&](std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx,
                           std::uint16_t seg) {
                Registers r = bios_registers();
                r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx, r.ds = seg;
                m_.interrupt(0x21, r);
                return r;
            };
            auto failed = [](const Registers& r) { return r.flag(flag::kCarry); };
            if (op == GraphicsOp::kBsave) {
                // Offset and length are kept as 16 bits, so a negative INTEGER stands for the
                // upper half: -1 is FFFFh.
                const auto at = static_cast<std::uint16_t>(integer(arg(s, 1), Ty::kLng));
                const auto length = static_cast<std::uint16_t>(integer(arg(s, 2), Ty::kLng));
                const std::uint8_t head[kBsaveHeader] = {kBsaveMark,
                                                         static_cast<std::uint8_t>(def_seg_),
                                                         static_cast<std::uint8_t>(def_seg_ >> 8),
                                                         static_cast<std::uint8_t>(at),
                                                         static_cast<std::uint8_t>(at >> 8),
                                                         static_cast<std::uint8_t>(length),
                                                         static_cast<std::uint8_t>(length >> 8)};
                for (std::size_t k = 0; k < kBsaveHeader; ++k)
                    mem.write8(ds(), static_cast<std::uint16_t>(header + k), head[k]);
                Registers r = dos(0x3C00, 0, 0, buffer, ds());
                if (failed(r)) fail(ErrorCode::kPathFileAccessError);
                const std::uint16_t handle = r.ax;
                // The data is written only if the header went through. The file is closed in both
                // cases before the error is raised, because fail() doesn't return.
                const bool ok = !failed(dos(0x4000, handle, kBsaveHeader, header, ds())) &&
                                !failed(dos(0x4000, handle, length, at, def_seg_));
                dos(0x3E00, handle, 0, 0, ds());
                if (!ok) fail(ErrorCode::kDiskFull);
                return;
            }
            Registers r = dos(0x3D00, 0, 0, buffer, ds());
            if (failed(r)) fail(ErrorCode::kFileNotFound);
            const std::uint16_t handle = r.ax;
            r = dos(0x3F00, handle, kBsaveHeader, header, ds());
            // A read shorter than the header or a wrong mark means this is no BSAVE file. The
            // handle has to be closed before failing.
            if (failed(r) || r.ax != kBsaveHeader || mem.read8(ds(), header) != kBsaveMark) {
                dos(0x3E00, handle, 0, 0, ds());
                fail(ErrorCode::kBadFileMode);
            }
            std::uint16_t seg = mem.read16(ds(), static_cast<std::uint16_t>(header + 1));
            std::uint16_t at = mem.read16(ds(), static_cast<std::uint16_t>(header + 3));
            const std::uint16_t length = mem.read16(ds(), static_cast<std::uint16_t>(header + 5));
            // An offset in the statement replaces both saved values, the segment by DEF SEG.
            // Without it the bytes go back to where they were saved from.
            if (given(1)) {
                seg = def_seg_;
                at = static_cast<std::uint16_t>(integer(arg(s, 1), Ty::kLng));
            }
            // The result is kept in r and the one from closing is dropped, so a failed read is
            // still seen after the handle has been closed.
            r = dos(0x3F00, handle, length, at, seg);
            dos(0x3E00, handle, 0, 0, ds());
            if (failed(r)) fail(ErrorCode::kDeviceIoError);
            return;
        }
    }
}

// Evaluates POINT and PMAP, with the same conversions as graphics_statement but without its
// overflow check, as here the results are values or a pixel to look up.
double Interpreter::graphics_function(const Node& e) {
    const auto id = static_cast<Builtin>(e.index);
    Media& md = media();
    Canvas& cv = md.canvas;
    const Clip& clip = cv.clip();
    const double view_w = clip.x2 - clip.x1, view_h = clip.y2 - clip.y1;
    const bool offset = md.view_relative || md.window;
    auto to_view_x = [&](double x) { return md.window ? (x - md.wx1) * view_w / (md.wx2 - md.wx1) : x; };
    auto to_view_y = [&](double y) {
        if (!md.window) return y;
        return md.window_screen ? (y - md.wy1) * view_h / (md.wy2 - md.wy1)
                                : (md.wy2 - y) * view_h / (md.wy2 - md.wy1);
    };
    if (id == Builtin::kPoint) {
        // With one argument POINT reports the last point, and does so before the test for a
        // graphics mode. The pixel forms count from the view's corner, which is not added.
        if (e.count == 1) {
            // POINT(0), (1): the last point in pixels; (2), (3): logical.
            const std::int32_t n = integer(arg(e, 0), Ty::kLng);
            switch (n) {
                case 0:
                    return round_pixel(to_view_x(md.last_x));
                case 1:
                    return round_pixel(to_view_y(md.last_y));
                case 2:
                    return md.last_x;
                case 3:
                    return md.last_y;
                default:
                    fail(ErrorCode::kIllegalFunctionCall);
            }
        }
        if (!cv.graphics()) fail(ErrorCode::kIllegalFunctionCall);
        const double x = num(arg(e, 0)), y = num(arg(e, 1));
        // Points far outside are held to plus or minus 1000000000 by round_pixel(), which leaves
        // room in an int for adding the view's corner.
        return cv.get(round_pixel(to_view_x(x)) + (offset ? clip.x1 : 0),
                      round_pixel(to_view_y(y)) + (offset ? clip.y1 : 0));
    }
    if (!cv.graphics()) fail(ErrorCode::kIllegalFunctionCall);
    const double v = num(arg(e, 0));
    // PMAP's second argument gives the direction: 0 and 1 turn logical x and y into pixels, 2 and
    // 3 go back. Without a WINDOW, 2 and 3 return the value unchanged, while 0 and 1 still round
    // it.
    switch (integer(arg(e, 1), Ty::kLng)) {
        case 0:
            return round_pixel(to_view_x(v));
        case 1:
            return round_pixel(to_view_y(v));
        case 2:
            // With a window from 0 to 100 and view_w = 319, pixel 319 gives 0 + 319 * 100 / 319 =
            // 100, the right edge.
            return md.window ? md.wx1 + v * (md.wx2 - md.wx1) / view_w : v;
        case 3:
            if (!md.window) return v;
            return md.window_screen ? md.wy1 + v * (md.wy2 - md.wy1) / view_h
                                    : md.wy2 - v * (md.wy2 - md.wy1) / view_h;
        default:
            fail(ErrorCode::kIllegalFunctionCall);
    }
}

}  // namespace keel::basic
