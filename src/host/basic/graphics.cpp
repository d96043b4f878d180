/*
 * Draws BASIC's graphics straight into the emulated video memory, pixel by pixel. A screen number
 * is turned into a mode description, and reset() takes that description, the page and the BIOS's
 * page size before drawing starts. Everything then comes down to two routines that know how each
 * layout stores a pixel, one writing and one reading. These do not check coordinates, so the
 * shapes, the fill and image drawing hold to the clip rectangle themselves, while reading an image
 * leaves that to its caller. Colours are cut to the mode's range by masking before they are
 * written.
 */
#include "host/basic/graphics.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/bios/data_area_access.hpp"
#include "platform/devices/video.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::basic {
namespace {

constexpr std::uint16_t kHerculesPage0 = 0xB000, kHerculesPage1 = 0xB800;
constexpr int kHerculesBank = 0x2000, kHerculesRow = 90;
constexpr int kCgaBank = 0x2000, kCgaRow = 80;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Reads a 16-bit value, low byte first. The caller must make sure that i + 1 is inside the vector.
std::uint16_t word_at(const std::vector<std::uint8_t>& b, std::size_t i) {
    return static_cast<std::uint16_t>(b[i] | b[i + 1] << 8);
}

}  // namespace

// After the layout come width, height, bits per pixel, planes and colours. Colours must be a power
// of two in the graphics modes, because colours - 1 serves as a mask. An unknown screen number
// gives nullopt.
std::optional<GraphicsMode> graphics_mode(int screen) {
    using L = PixelLayout;
    switch (screen) {
        case 0:
            return GraphicsMode{0, 3, L::kNone, 0, 0, 0, 1, 0, 7};
        case 1:
            return GraphicsMode{1, 0x04, L::kCga, 320, 200, 2, 1, 4, 3};
        case 2:
            return GraphicsMode{2, 0x06, L::kCga, 640, 200, 1, 1, 2, 1};
        case 3:
            // Hercules graphics has no BIOS mode number, hence the -1.
            return GraphicsMode{3, -1, L::kHercules, 720, 348, 1, 1, 2, 1};
        case 7:
            return GraphicsMode{7, 0x0D, L::kPlanar, 320, 200, 4, 4, 16, 15};
        case 8:
            return GraphicsMode{8, 0x0E, L::kPlanar, 640, 200, 4, 4, 16, 15};
        case 9:
            return GraphicsMode{9, 0x10, L::kPlanar, 640, 350, 4, 4, 16, 15};
        case 10:
            return GraphicsMode{10, 0x0F, L::kPlanar, 640, 350, 2, 2, 4, 3};
        case 11:
            return GraphicsMode{11, 0x11, L::kPlanar, 640, 480, 1, 1, 2, 1};
        case 12:
            return GraphicsMode{12, 0x12, L::kPlanar, 640, 480, 4, 4, 16, 15};
        case 13:
            return GraphicsMode{13, 0x13, L::kLinear, 320, 200, 8, 1, 256, 15};
        default:
            return std::nullopt;
    }
}

Canvas::Canvas(Machine& m) : m_(m) {}

// Call this after the BIOS has set the mode, as the page size is read from its data area. The clip
// rectangle goes back to the whole screen; its corners are inclusive, hence the - 1.
void Canvas::reset(const GraphicsMode& mode, int page) {
    mode_ = mode;
    page_ = page;
    clip_ = Clip{0, 0, mode.width - 1, mode.height - 1};
    // The pages lie as the BIOS's mode set spaced them.
    page_size_ = bios::bda16(m_, KEEL_BDA(video_page_size));
}

// Used by the planar layout; Hercules chooses its page by segment, and the CGA and linear layouts
// ignore the page.
std::uint32_t Canvas::page_base() const {
    return static_cast<std::uint32_t>(page_) * page_size_;
}

// As the BIOS's dot service places a pixel in each layout.
void Canvas::raw_set(int x, int y, int colour) {
    Memory& mem = m_.memory();
    switch (mode_.layout) {
        case PixelLayout::kCga: {
            // Even rows lie in the first bank and odd rows 2000h above, 80 bytes a row in each. In
            // the four-colour mode, x = 5, y = 3 gives 2000h + 80 + 1 = 2051h with a shift of 4,
            // as the leftmost pixel has the highest bits.
            const int bits = mode_.bits;
            const auto off =
                static_cast<std::uint16_t>((y & 1) * kCgaBank + (y >> 1) * kCgaRow + x * bits / 8);
            const int shift = 8 - bits - (x * bits) % 8;
            const int mask = ((1 << bits) - 1) << shift;
            const std::uint8_t b = mem.read8(layout::kColourTextSegment, off);
            // The byte is shared with neighbouring pixels, so just this pixel's bits are replaced.
            mem.write8(layout::kColourTextSegment, off,
                       static_cast<std::uint8_t>((b & ~mask) | ((colour << shift) & mask)));
            return;
        }
        case PixelLayout::kHercules: {
            const std::uint16_t seg = page_ ? kHerculesPage1 : kHerculesPage0;
            // Rows are spread over four banks by y & 3. For x = 10, y = 5 the offset is 2000h + 90
            // + 1 = 205Bh and the bit is 20h.
            const auto off =
                static_cast<std::uint16_t>((y & 3) * kHerculesBank + (y >> 2) * kHerculesRow + x / 8);
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
            const std::uint8_t b = mem.read8(seg, off);
            mem.write8(seg, off, static_cast<std::uint8_t>(colour & 1 ? b | bit : b & ~bit));
            return;
        }
        case PixelLayout::kPlanar: {
            devices::VideoDevice& v = m_.video();
            const auto off = static_cast<std::uint16_t>(
                page_base() + static_cast<std::uint32_t>(y * (mode_.width / 8) + x / 8));
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
            // Mode 0Fh keeps colour bit 1 in plane 2.
            const bool two_plane = mode_.bits == 2;
            // All four planes are written, and those that carry no colour bit in this mode are
            // cleared, so nothing from earlier drawing stays behind in them.
            for (int p = 0; p < 4; ++p) {
                const int colour_bit = two_plane ? (p == 0 ? 0 : p == 2 ? 1 : -1) : p;
                const bool on = colour_bit >= 0 && ((colour >> colour_bit) & 1);
                const std::uint8_t b = v.plane_byte(p, off);
                v.set_plane_byte(p, off, static_cast<std::uint8_t>(on ? b | bit : b & ~bit));
            }
            return;
        }
        case PixelLayout::kLinear: {
            const auto off = static_cast<std::uint16_t>(y * 320 + x);
            // The four planes take the pixels in turn: offset 5 is plane 1 at address 4.
            m_.video().set_plane_byte(off & 3, static_cast<std::uint16_t>(off & ~3u),
                                      static_cast<std::uint8_t>(colour));
            return;
        }
        case PixelLayout::kNone:
            return;
    }
}

// The reverse of raw_set, with the same address sums; a change to one must be made in the other.
// Gives -1 where the layout has no pixels.
int Canvas::raw_get(int x, int y) const {
    const Memory& mem = m_.memory();
    switch (mode_.layout) {
        case PixelLayout::kCga: {
            const int bits = mode_.bits;
            const auto off =
                static_cast<std::uint16_t>((y & 1) * kCgaBank + (y >> 1) * kCgaRow + x * bits / 8);
            const int shift = 8 - bits - (x * bits) % 8;
            return (mem.peek8(keel::linear(layout::kColourTextSegment, off)) >> shift) & ((1 << bits) - 1);
        }
        case PixelLayout::kHercules: {
            const std::uint16_t seg = page_ ? kHerculesPage1 : kHerculesPage0;
            const auto off =
                static_cast<std::uint16_t>((y & 3) * kHerculesBank + (y >> 2) * kHerculesRow + x / 8);
            return (mem.peek8(keel::linear(seg, off)) >> (7 - (x & 7))) & 1;
        }
        case PixelLayout::kPlanar: {
            const devices::VideoDevice& v = m_.video();
            const auto off = static_cast<std::uint16_t>(
                page_base() + static_cast<std::uint32_t>(y * (mode_.width / 8) + x / 8));
            const int shift = 7 - (x & 7);
            // The second colour bit comes from plane 2, to match where raw_set puts it.
            if (mode_.bits == 2)
                return ((v.plane_byte(0, off) >> shift) & 1) | ((v.plane_byte(2, off) >> shift) & 1) << 1;
            int c = 0;
            for (int p = 0; p < mode_.bits; ++p) c |= ((v.plane_byte(p, off) >> shift) & 1) << p;
            return c;
        }
        case PixelLayout::kLinear: {
            const auto off = static_cast<std::uint16_t>(y * 320 + x);
            return m_.video().plane_byte(off & 3, static_cast<std::uint16_t>(off & ~3u));
        }
        case PixelLayout::kNone:
            return -1;
    }
    return -1;
}

// Points outside the clip rectangle are dropped without an error. The mask wraps large colours: 17
// becomes 1 in a 16-colour mode.
void Canvas::set(int x, int y, int colour) {
    if (!clip_.contains(x, y)) return;
    raw_set(x, y, colour & (mode_.colours - 1));
}

// Gives -1 for a point outside the clip rectangle or when no graphics mode is set.
int Canvas::get(int x, int y) const {
    if (!clip_.contains(x, y) || !graphics()) return -1;
    return raw_get(x, y);
}

// Bresenham's algorithm in whole numbers for all directions, with both end points included. dy is
// kept negative so that one error term serves both axes. From 0,0 to 4,2 it visits 0,0; 1,1; 2,1;
// 3,2 and 4,2.
void Canvas::line(int x1, int y1, int x2, int y2, int colour, std::uint16_t style) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (style & 0x8000) set(x1, y1, colour);
        // The style turns by one bit at every step, drawn or not, so the dashes keep their place
        // where part of the line is clipped. F0F0h gives four pixels on, four off.
        style = static_cast<std::uint16_t>(style << 1 | style >> 15);
        if (x1 == x2 && y1 == y2) return;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
}

// Each side starts the style again from its top bit, as line() works on its own copy.
void Canvas::box(int x1, int y1, int x2, int y2, int colour, std::uint16_t style) {
    line(x1, y1, x2, y1, colour, style);
    line(x1, y2, x2, y2, colour, style);
    line(x1, y1, x1, y2, colour, style);
    line(x2, y1, x2, y2, colour, style);
}

void Canvas::fill_box(int x1, int y1, int x2, int y2, int colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // After the swap and this clipping, a box wholly outside has its first edge beyond its last
    // and the loops do nothing. All remaining points are inside, so raw_set needs no further test.
    x1 = std::max(x1, clip_.x1), x2 = std::min(x2, clip_.x2);
    y1 = std::max(y1, clip_.y1), y2 = std::min(y2, clip_.y2);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) raw_set(x, y, colour & (mode_.colours - 1));
}

// Plots one quadrant and mirrors it into the other three, testing each point against the arc if
// there is one. A negative angle is used by its size, and its sign asks for a line from the centre
// to that end.
void Canvas::ellipse(int cx, int cy, double rx, double ry, int colour, std::optional<double> start,
                     std::optional<double> end) {
    rx = std::abs(rx), ry = std::abs(ry);
    const bool arc = start || end;
    double a0 = start ? std::abs(*start) : 0, a1 = end ? std::abs(*end) : kTwoPi;
    auto on_arc = [&](int x, int y) {
        if (!arc) return true;
        // Screen y grows downwards, so it is negated to make angles run anticlockwise. Dividing by
        // the radii measures the angle as on a circle, and the 0.5 floor prevents division by
        // zero.
        double a = std::atan2(-(y - cy) / std::max(ry, 0.5), (x - cx) / std::max(rx, 0.5));
        if (a < 0) a += kTwoPi;
        // A start above the end means the arc passes through angle 0: from 3*pi/2 to pi/2 is the
        // right half. The small margin keeps end points that rounding would lose.
        return a0 <= a1 ? (a >= a0 - 1e-9 && a <= a1 + 1e-9) : (a >= a0 - 1e-9 || a <= a1 + 1e-9);
    };
    auto plot4 = [&](int x, int y) {
        const int pts[4][2] = {{cx + x, cy + y}, {cx - x, cy + y}, {cx + x, cy - y}, {cx - x, cy - y}};
        for (int i = 0; i < 4; ++i) {
            // A point on an axis is one point, not two.
            if ((x == 0 && (i & 1)) || (y == 0 && (i & 2))) continue;
            if (on_arc(pts[i][0], pts[i][1])) set(pts[i][0], pts[i][1], colour);
        }
    };
    // The midpoint algorithm over the two regions of the quadrant.
    const double a2 = rx * rx, b2 = ry * ry;
    int x = 0, y = static_cast<int>(std::lround(ry));
    // The sign of d1 tells whether the midpoint between the two candidate pixels lies inside the
    // ellipse. This region is the flat part, where x moves at every step.
    double d1 = b2 - a2 * ry + 0.25 * a2;
    while (b2 * x < a2 * y) {
        plot4(x, y);
        if (d1 < 0) {
            d1 += b2 * (2 * x + 3);
        } else {
            d1 += b2 * (2 * x + 3) + a2 * (-2 * y + 2);
            --y;
        }
        ++x;
    }
    // In the steep part y moves at every step, so the test value is worked out afresh from the
    // last x and y. With both radii 2, the first loop plots 0,2 and 1,2, and this one 2,1 and 2,0.
    double d2 = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
    while (y >= 0) {
        plot4(x, y);
        if (d2 > 0) {
            d2 += a2 * (-2 * y + 3);
        } else {
            d2 += b2 * (2 * x + 2) + a2 * (-2 * y + 3);
            ++x;
        }
        --y;
    }
    auto radius_line = [&](double a) {
        const int ex = cx + static_cast<int>(std::lround(rx * std::cos(a)));
        const int ey = cy - static_cast<int>(std::lround(ry * std::sin(a)));
        line(cx, cy, ex, ey, colour);
    };
    if (start && *start < 0) radius_line(a0);
    if (end && *end < 0) radius_line(a1);
}

// Fills whole horizontal runs outwards from the start until it meets the border colour; other
// colours are painted over. False means that the start is outside the clip rectangle; a start on
// the border draws nothing and gives true.
bool Canvas::paint(int x, int y, int colour, int border, std::string_view tile) {
    if (!clip_.contains(x, y)) return false;
    const int w = clip_.x2 - clip_.x1 + 1, h = clip_.y2 - clip_.y1 + 1;
    // One flag for each point of the clip rectangle. Painted pixels need not have the border
    // colour, so without the flags they would look fillable again and the loop would not end.
    std::vector<bool> seen(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    auto index = [&](int px, int py) {
        return static_cast<std::size_t>(py - clip_.y1) * w + (px - clip_.x1);
    };
    // A tile's row is a byte for each of the image planes; its pixels the
    // bits of those bytes from bit 7 (packed as the mode packs them).
    const int row_bytes = mode_.layout == PixelLayout::kLinear ? 8 : mode_.planes;
    // Eight bytes in a four-plane mode make two rows. A tile shorter than one row still counts as
    // one, with its absent bytes read as 0; an empty tile gives 0 rows, and tile_colour must then
    // not be called, as it divides by that count.
    const int tile_rows = tile.empty() ? 0 : std::max<int>(1, static_cast<int>(tile.size()) / row_bytes);
    auto tile_colour = [&](int px, int py) {
        // The pattern is fixed to screen coordinates, not to the start point, so areas filled
        // separately with one tile join up.
        const std::size_t row = static_cast<std::size_t>(py % tile_rows) * row_bytes;
        auto byte = [&](std::size_t i) { return i < tile.size() ? static_cast<std::uint8_t>(tile[i]) : 0; };
        if (mode_.layout == PixelLayout::kLinear) return static_cast<int>(byte(row + px % 8));
        if (mode_.planes == 1 && mode_.bits > 1) {  // CGA's two bits a pixel
            // Four pixels to the byte, leftmost in the top bits: px = 5 is the second of its byte,
            // with a shift of 8 - 2 * 2 = 4.
            const int per = 8 / mode_.bits, shift = 8 - mode_.bits * (px % per + 1);
            return (byte(row) >> shift) & ((1 << mode_.bits) - 1);
        }
        int c = 0;
        for (int p = 0; p < mode_.planes; ++p) c |= ((byte(row + p) >> (7 - px % 8)) & 1) << p;
        return c;
    };
    auto fillable = [&](int px, int py) { return !seen[index(px, py)] && raw_get(px, py) != border; };
    if (!fillable(x, y)) return true;
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        // A point may have been filled through another run after it was pushed, so it is tested
        // again here.
        if (!fillable(sx, sy)) continue;
        int l = sx, r = sx;
        while (l > clip_.x1 && fillable(l - 1, sy)) --l;
        while (r < clip_.x2 && fillable(r + 1, sy)) ++r;
        for (int px = l; px <= r; ++px) {
            seen[index(px, sy)] = true;
            raw_set(px, sy, (tile_rows ? tile_colour(px, sy) : colour) & (mode_.colours - 1));
        }
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < clip_.y1 || ny > clip_.y2) continue;
            bool run = false;
            for (int px = l; px <= r; ++px) {
                const bool f = fillable(px, ny);
                // Pushing just the first point of each fillable run keeps the stack small; the run
                // is widened both ways when it is popped.
                if (f && !run) stack.emplace_back(px, ny);
                run = f;
            }
        }
    }
    return true;
}

// Four header bytes, then each row rounded up to whole bytes for each plane. A 10 by 5 image takes
// 4 + 3 * 5 = 19 bytes at two bits a pixel in one plane, and 4 + 2 * 4 * 5 = 44 in four planes.
std::uint32_t Canvas::image_bytes(int width, int height) const {
    const int per_plane = mode_.planes == 1 ? mode_.bits : 1;
    const auto row = static_cast<std::uint32_t>((width * per_plane + 7) / 8);
    return 4 + row * static_cast<std::uint32_t>(mode_.planes) * static_cast<std::uint32_t>(height);
}

// The corners must be in order and on the screen, because they are neither swapped nor clipped
// here.
std::vector<std::uint8_t> Canvas::get_image(int x1, int y1, int x2, int y2) const {
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    const int per_plane = mode_.planes == 1 ? mode_.bits : 1;
    const int row = (width * per_plane + 7) / 8;
    std::vector<std::uint8_t> out(image_bytes(width, height));
    // The header holds the width in bits for one plane, not in pixels: 10 pixels at two bits are
    // stored as 20. put_image divides it back.
    const int bits_word = width * per_plane;
    out[0] = static_cast<std::uint8_t>(bits_word), out[1] = static_cast<std::uint8_t>(bits_word >> 8);
    out[2] = static_cast<std::uint8_t>(height), out[3] = static_cast<std::uint8_t>(height >> 8);
    std::size_t at = 4;
    for (int y = 0; y < height; ++y)
        for (int p = 0; p < mode_.planes; ++p, at += static_cast<std::size_t>(row))
            for (int x = 0; x < width; ++x) {
                const int c = raw_get(x1 + x, y1 + y);
                const int v = mode_.planes == 1 ? c : (c >> p) & 1;
                const int bit = x * per_plane;
                // Pixels are merged in with OR, which relies on the vector starting out as zeros.
                out[at + static_cast<std::size_t>(bit / 8)] |=
                    static_cast<std::uint8_t>(v << (8 - per_plane - bit % 8));
            }
    return out;
}

// All checks come before the first pixel, so false means that the screen is unchanged. An image
// that does not fit wholly inside the clip rectangle is refused, not cut.
bool Canvas::put_image(int x, int y, const std::vector<std::uint8_t>& image, PutAction action) {
    if (image.size() < 4) return false;
    const int per_plane = mode_.planes == 1 ? mode_.bits : 1;
    // The width depends on the current mode's depth: a stored 20 is 10 pixels at two bits each but
    // 20 at one bit.
    const int width = word_at(image, 0) / per_plane, height = word_at(image, 2);
    if (width <= 0 || height <= 0) return false;
    if (!clip_.contains(x, y) || !clip_.contains(x + width - 1, y + height - 1)) return false;
    const int row = (width * per_plane + 7) / 8;
    // The size comes from the header, so the data must be at least that long before the loops
    // index into it; extra bytes are ignored.
    if (image.size() < image_bytes(width, height)) return false;
    const int all = mode_.colours - 1;
    std::size_t at = 4;
    for (int iy = 0; iy < height; ++iy, at += static_cast<std::size_t>(row * mode_.planes))
        for (int ix = 0; ix < width; ++ix) {
            const int bit = ix * per_plane;
            int c = 0;
            for (int p = 0; p < mode_.planes; ++p) {
                const int v =
                    (image[at + static_cast<std::size_t>(p * row + bit / 8)] >> (8 - per_plane - bit % 8)) &
                    ((1 << per_plane) - 1);
                c |= mode_.planes == 1 ? v : v << p;
            }
            const int old = raw_get(x + ix, y + iy);
            int now = c;
            switch (action) {
                case PutAction::kPset:
                    break;
                case PutAction::kPreset:
                    // Inverts within the mode's colours: 3 becomes 12 when there are 16.
                    now = ~c & all;
                    break;
                case PutAction::kAnd:
                    now = old & c;
                    break;
                case PutAction::kOr:
                    now = old | c;
                    break;
                case PutAction::kXor:
                    // Drawing the same image twice at one place this way brings the old picture
                    // back.
                    now = old ^ c;
                    break;
            }
            raw_set(x + ix, y + iy, now & all);
        }
    return true;
}

}  // namespace keel::basic
