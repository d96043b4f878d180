/*
 * Turns text and graphics screens into RGB pictures in memory and writes RGB or grey pictures to
 * disk through libpng. The drawing functions fill an Image row by row and touch no file; the two
 * write_png overloads differ only in colour type and bytes per pixel and share write_rows, which
 * owns the file and libpng's structures. No state is kept between calls, and failures to write
 * come out as exceptions.
 */
#include "front/png.hpp"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace keel::front {
namespace {

constexpr int kGlyphWidth = 8;
// The characters whose 9th dot repeats the 8th when line graphics are on.
constexpr std::uint8_t kLineGraphicsFirst = 0xC0, kLineGraphicsLast = 0xDF;

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace

Image draw_text(const TextScreen& s, const Font& font, BlinkPhase phase) {
    if (font.height < 1 || font.glyphs.size() < static_cast<std::size_t>(256 * font.height))
        throw std::invalid_argument("the font does not hold 256 glyphs of its height");
    // A 40-column mode fills the same monitor as an 80-column one: each dot
    // is twice as wide.
    const int dot = s.columns <= 40 ? 2 : 1;
    const int dots = s.dot_width == 9 ? 9 : kGlyphWidth;
    // 80 columns of 9 dots give a picture 720 wide; 40 columns of 8 dots, doubled, give 640.
    const int cell_width = dots * dot;
    Image img;
    img.width = s.columns * cell_width;
    img.height = s.rows * font.height;
    img.pixels.resize(static_cast<std::size_t>(img.width * img.height));
    const CursorKind cursor = cursor_kind(s);
    // A scale of zero or less falls back to 8 lines, which also keeps the divisions below from
    // dividing by zero.
    const int bios_height = s.cursor_scale > 0 ? s.cursor_scale : 8;
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
            CellLook look = cell_look(s, r, c);
            if (look.blink && !phase.characters) {
                look.fg = look.bg;
                look.underline = false;
            }
            const std::uint8_t ch = s.at(r, c).ch;
            const std::uint8_t* glyph = font.glyphs.data() + ch * font.height;
            const bool repeat_ninth = s.line_graphics && ch >= kLineGraphicsFirst && ch <= kLineGraphicsLast;
            const bool has_cursor =
                phase.cursor && cursor != CursorKind::kHidden && s.cursor == CellPosition{r, c};
            const int first = (s.cursor_start & 0x1F) * font.height / bios_height;
            const int last = ((s.cursor_end & 0x1F) + 1) * font.height / bios_height - 1;
            for (int y = 0; y < font.height; ++y) {
                // Bit 8 (past the glyph's byte) is the 9th dot.
                unsigned bits = static_cast<unsigned>(glyph[y]) << 1;
                // After the shift the 8th dot is in bit 1 and the 9th in bit 0, which stays
                // background unless it is copied here.
                if (repeat_ninth) bits |= (bits >> 1) & 1;
                const bool underline = look.underline && y == font.height - 1;
                if (underline || (has_cursor && y >= first && y <= last)) bits = 0x1FF;
                Rgb* row = img.pixels.data() + (r * font.height + y) * img.width + c * cell_width;
                // Dividing by dot makes neighbouring pixels test the same bit in 40-column modes.
                // In 8-dot cells the mask stops at bit 1, so the 9th dot is not drawn.
                for (int x = 0; x < cell_width; ++x)
                    row[x] = (bits & (0x100u >> (x / dot))) ? look.fg : look.bg;
            }
        }
    return img;
}

// The pixels must number width * height, as the picture takes its size from the one and its data
// from the other.
Image draw_pixels(const PixelScreen& p) {
    Image img;
    img.width = p.width;
    img.height = p.height;
    img.pixels.reserve(p.pixels.size());
    for (std::uint8_t v : p.pixels) img.pixels.push_back(p.palette[v]);
    return img;
}

namespace {

// Writes 8-bit rows of one colour type: bytes_per_pixel bytes a pixel,
// row by row from data.
void write_rows(const std::filesystem::path& path, int width, int height, int colour_type, int bytes_per_pixel,
                const std::uint8_t* data) {
    // Checked before the file is opened, so that an empty picture does not truncate an existing
    // file.
    if (width <= 0 || height <= 0) throw std::runtime_error("cannot write " + path.string() + ": empty picture");
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) throw std::runtime_error("cannot write " + path.string() + ": libpng failed to start");
    png_infop info = png_create_info_struct(png);
    // Allocated before setjmp, so that a longjmp does not pass over the vector's construction.
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    // libpng reports errors by longjmp; nothing with a destructor is created
    // between here and the end of the writing.
    if (!info || setjmp(png_jmpbuf(png))) {
        // Reached without an info structure or by a jump out of any libpng call below; the file
        // closes itself when the exception unwinds.
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path.string() + ": libpng failed");
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes_per_pixel);
    // The rows point into the caller's data without copying; the cast is there because libpng
    // takes non-const row pointers, though writing only reads them.
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(data + static_cast<std::size_t>(y) * stride);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The stream's error flag has to be read before fclose ends the stream.
    const bool failed = std::ferror(file.get()) != 0;
    // Closing flushes the last buffered bytes, so a full disk may show only here. release() keeps
    // the unique_ptr from closing the file a second time.
    if (std::fclose(file.release()) != 0 || failed)
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

void write_png(const std::filesystem::path& path, const Image& image) {
    static_assert(sizeof(Rgb) == 3, "Rgb rows are handed to libpng as they are");
    write_rows(path, image.width, image.height, PNG_COLOR_TYPE_RGB, 3,
               reinterpret_cast<const std::uint8_t*>(image.pixels.data()));
}

void write_png(const std::filesystem::path& path, const GrayImage& image) {
    write_rows(path, image.width, image.height, PNG_COLOR_TYPE_GRAY, 1, image.pixels.data());
}

// The extension is saved before it is stripped, so the number lands between stem and extension:
// "a.png" with 7 gives "a-007.png", as does plain "a". Numbers above 999 simply grow wider.
std::filesystem::path numbered_screenshot(const std::filesystem::path& base, int n) {
    char number[16];
    std::snprintf(number, sizeof number, "-%03d", n);
    std::filesystem::path p = base;
    const std::string ext = base.has_extension() ? base.extension().string() : ".png";
    p.replace_extension();
    p += number;
    p += ext;
    return p;
}

}  // namespace keel::front
