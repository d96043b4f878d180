#pragma once
// BASIC's graphics screen: the pixels of the screen mode in the adapter's
// own memory (CGA and Hercules banks, the EGA/VGA planes, mode 13h's
// chained bytes), written as the BIOS's dot service writes them, so that
// the library's routines and the displays see what BASIC drew; and the
// drawing on them: lines with styles, boxes, ellipses and arcs, the flood
// fill with colours and tiles, the DRAW language, and the images of GET
// and PUT in QuickBASIC's array layout. Coordinates here are the screen's
// pixels; views and windows are mapped onto them by the caller's
// Viewport.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keel {
class Machine;
}

namespace keel::basic {

// How a screen mode keeps its pixels.
enum class PixelLayout : std::uint8_t { kNone, kCga, kHercules, kPlanar, kLinear };

// A screen mode as BASIC has it.
struct GraphicsMode {
    int screen = 0;  // BASIC's number (0 text)
    int bios = 3;    // the BIOS mode set for it (-1: Hercules graphics)
    PixelLayout layout = PixelLayout::kNone;
    int width = 0, height = 0;
    int bits = 0;    // bits of colour a pixel, all planes together
    int planes = 1;  // planes of GET's image rows
    int colours = 0;
    int default_colour = 7;
    // What a unit of x is worth in y for a round circle (4:3 screen).
    double aspect() const { return width ? 4.0 / 3.0 * height / width : 1; }
};
// The mode BASIC's SCREEN n names, without looking at the adapter.
std::optional<GraphicsMode> graphics_mode(int screen);

// PUT's ways of putting an image's pixels onto the screen's.
enum class PutAction : std::uint8_t { kPset, kPreset, kAnd, kOr, kXor };

// The clip rectangle (VIEW) in screen pixels, inclusive.
struct Clip {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

class Canvas {
  public:
    explicit Canvas(Machine& m);

    // A new screen mode (its BIOS mode already set) and the page drawn on.
    void reset(const GraphicsMode& mode, int page);
    void set_page(int page) { page_ = page; }
    const GraphicsMode& mode() const { return mode_; }
    int page() const { return page_; }
    bool graphics() const { return mode_.layout != PixelLayout::kNone; }
    const Clip& clip() const { return clip_; }
    void set_clip(const Clip& c) { clip_ = c; }

    // One pixel; outside the clip nothing is drawn and -1 is read.
    void set(int x, int y, int colour);
    int get(int x, int y) const;

    // A line from one point to the other, both drawn; `style`'s bits from
    // bit 15 on say which pixels are drawn (0xFFFF all).
    void line(int x1, int y1, int x2, int y2, int colour, std::uint16_t style = 0xFFFF);
    void box(int x1, int y1, int x2, int y2, int colour, std::uint16_t style = 0xFFFF);
    void fill_box(int x1, int y1, int x2, int y2, int colour);
    // An ellipse of radii rx, ry around (cx, cy); with angles (radians,
    // from 0 to 2 pi, anticlockwise from the right) the arc from start to
    // end; radius lines to the ends whose angle was given negative.
    void ellipse(int cx, int cy, double rx, double ry, int colour, std::optional<double> start = {},
                 std::optional<double> end = {});
    // Fills the region around (x, y) up to the border colour, with a
    // colour or a tile (rows of bytes as GraphicsMode::planes has them).
    // False when the point is outside the clip.
    bool paint(int x, int y, int colour, int border, std::string_view tile = {});

    // GET's image of a rectangle: two words (width in bits of a plane's
    // row, height), then each row's planes, each plane's bits packed from
    // bit 7 and padded to a byte.
    std::vector<std::uint8_t> get_image(int x1, int y1, int x2, int y2) const;
    // The size such an image takes.
    std::uint32_t image_bytes(int width, int height) const;
    // Puts an image at (x, y); false when it does not fit in the clip.
    bool put_image(int x, int y, const std::vector<std::uint8_t>& image, PutAction action);

  private:
    void raw_set(int x, int y, int colour);
    int raw_get(int x, int y) const;
    std::uint32_t page_base() const;

    Machine& m_;
    GraphicsMode mode_;
    int page_ = 0;
    std::uint32_t page_size_ = 0;
    Clip clip_;
};

}  // namespace keel::basic
