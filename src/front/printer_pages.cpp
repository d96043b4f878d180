// The 9-pin ESC/P printer (Epson FX and LX families, "ESC/P Reference
// Manual") on continuous paper. Positions are kept in the printer's own
// units, 1/720 inch across (every column density is a whole number of
// them) and 1/216 inch down (the line-spacing unit), and turned into dots
// of the 360-dpi raster only where ink falls, so that no spacing or density
// gathers rounding errors.
//
// The paper is one long strip: a page is its stretch of kHeight dots, made
// when ink first falls on it and handed to the sink once the print head has
// passed its end, so that at most the page under the head and the next are
// held. Ink that runs past the foot of a page (a band across the
// perforation) lands on the next page, as on the real forms.

#include "front/printer_pages.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace keel::front {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::int64_t kUnitsX = 720;  // across, per inch
constexpr std::int64_t kUnitsY = 216;  // down, per inch
constexpr std::int64_t kCharWidth = kUnitsX / 10;        // 10 characters per inch
constexpr std::int64_t kRightMargin = 80 * kCharWidth;   // 80 columns
constexpr std::int64_t kTabWidth = 8 * kCharWidth;       // a tab stop every 8 columns
constexpr std::int64_t kPinPitch = kUnitsY / 72;         // 1/72 inch between pins
constexpr std::int64_t kGlyphHeight = kUnitsY / 6;       // a glyph fills a 1/6-inch line
constexpr std::int64_t kDefaultSpacing = kUnitsY / 6;
constexpr int kGlyphWidth = 8;

// The control codes that move the print position.
constexpr std::uint8_t kNul = 0x00, kBackspace = 0x08, kTab = 0x09, kLineFeed = 0x0A, kVerticalTab = 0x0B,
                       kFormFeed = 0x0C, kReturn = 0x0D, kEscape = 0x1B, kDelete = 0x7F;

// The bit-image densities of ESC * m (and of K, L, Y and Z, which stand for
// modes 0 to 3 until ESC ? reassigns them), in columns per inch; 0 for a
// mode the 9-pin printer does not print.
constexpr std::array<int, 7> kDensity = {60, 120, 120, 240, 80, 72, 90};

// What a command does once its bytes are in.
enum class Effect : std::uint8_t {
    kNone,           // skipped: no effect on the picture
    kSpacing,        // line spacing = value / 216 inch
    kSpacingN216,    // line spacing = n / 216 inch
    kSpacingN72,     // line spacing = n / 72 inch
    kFeedN216,       // the paper moves up n / 216 inch now
    kImage,          // a bit image in the density of mode `value` (K, L, Y, Z)
    kImageMode,      // ESC * m: a bit image in mode m
    kImage9Pin,      // ESC ^ m: two bytes a column, the ninth pin in the second
    kReassign,       // ESC ? c m: K, L, Y or Z prints in mode m from now on
    kAbsoluteX,      // ESC $: the print position n / 60 inch from the margin
    kRelativeX,      // ESC \: the print position moves n / 120 inch (signed)
    kReset,          // ESC @: the settings of power-on
};

// How long a command is after ESC and its letter.
enum class Length : std::uint8_t {
    kFixed,       // `params` bytes
    kImage,       // `params` bytes, then nL nH, then that many columns of data
    kUntilNul,    // `params` bytes, then bytes up to and with a 0
    kFormLength,  // n, and when n is 0 one more byte (ESC C 0 n: inches)
    kExtended,    // c nL nH, then nL + 256 nH bytes (ESC ( c)
    kDefineChars, // 0 n m, then for each character n..m an attribute and 11 bytes
};

struct Command {
    std::uint8_t code;
    Length length;
    std::uint8_t params;
    Effect effect = Effect::kNone;
    std::uint8_t value = 0;
};

// Every command of the 9-pin ESC/P family with its length; those that
// change what reaches the paper with their effect. A command missing here
// is taken as ESC and its letter alone.
constexpr Command kCommands[] = {
    {'0', Length::kFixed, 0, Effect::kSpacing, 27},  // 1/8 inch
    {'1', Length::kFixed, 0, Effect::kSpacing, 21},  // 7/72 inch
    {'2', Length::kFixed, 0, Effect::kSpacing, 36},  // 1/6 inch
    {'3', Length::kFixed, 1, Effect::kSpacingN216},
    {'A', Length::kFixed, 1, Effect::kSpacingN72},
    {'J', Length::kFixed, 1, Effect::kFeedN216},
    {'K', Length::kImage, 0, Effect::kImage, 0},
    {'L', Length::kImage, 0, Effect::kImage, 1},
    {'Y', Length::kImage, 0, Effect::kImage, 2},
    {'Z', Length::kImage, 0, Effect::kImage, 3},
    {'*', Length::kImage, 1, Effect::kImageMode},
    {'^', Length::kImage, 1, Effect::kImage9Pin},
    {'?', Length::kFixed, 2, Effect::kReassign},
    {'$', Length::kFixed, 2, Effect::kAbsoluteX},
    {'\\', Length::kFixed, 2, Effect::kRelativeX},
    {'@', Length::kFixed, 0, Effect::kReset},
    // Skipped by their length: print modes, margins, tabs, character sets.
    {'4', Length::kFixed, 0}, {'5', Length::kFixed, 0}, {'6', Length::kFixed, 0}, {'7', Length::kFixed, 0},
    {'8', Length::kFixed, 0}, {'9', Length::kFixed, 0}, {'<', Length::kFixed, 0}, {'=', Length::kFixed, 0},
    {'>', Length::kFixed, 0}, {'#', Length::kFixed, 0}, {'E', Length::kFixed, 0}, {'F', Length::kFixed, 0},
    {'G', Length::kFixed, 0}, {'H', Length::kFixed, 0}, {'M', Length::kFixed, 0}, {'O', Length::kFixed, 0},
    {'P', Length::kFixed, 0}, {'T', Length::kFixed, 0}, {'g', Length::kFixed, 0}, {0x0E, Length::kFixed, 0},
    {0x0F, Length::kFixed, 0}, {'j', Length::kFixed, 1}, {'N', Length::kFixed, 1}, {'Q', Length::kFixed, 1},
    {'l', Length::kFixed, 1}, {'-', Length::kFixed, 1}, {'W', Length::kFixed, 1}, {'S', Length::kFixed, 1},
    {'x', Length::kFixed, 1}, {'k', Length::kFixed, 1}, {'!', Length::kFixed, 1}, {'U', Length::kFixed, 1},
    {'p', Length::kFixed, 1}, {'R', Length::kFixed, 1}, {'t', Length::kFixed, 1}, {'a', Length::kFixed, 1},
    {'s', Length::kFixed, 1}, {'i', Length::kFixed, 1}, {'I', Length::kFixed, 1}, {'q', Length::kFixed, 1},
    {'w', Length::kFixed, 1}, {'r', Length::kFixed, 1}, {'/', Length::kFixed, 1}, {'%', Length::kFixed, 1},
    {'+', Length::kFixed, 1}, {0x19, Length::kFixed, 1}, {' ', Length::kFixed, 1}, {'e', Length::kFixed, 2},
    {'f', Length::kFixed, 2}, {':', Length::kFixed, 3}, {'D', Length::kUntilNul, 0}, {'B', Length::kUntilNul, 0},
    {'b', Length::kUntilNul, 1}, {'C', Length::kFormLength, 0}, {'(', Length::kExtended, 0},
    {'&', Length::kDefineChars, 0},
};

const Command* find_command(std::uint8_t code) {
    for (const Command& c : kCommands)
        if (c.code == code) return &c;
    return nullptr;
}

// Bytes of data per column of a bit image in mode m: 9-pin modes one, the
// 24-pin modes of the family three (32-40) or six (71-73), which a 9-pin
// printer skips.
int bytes_per_column(int mode) {
    if (mode >= 32 && mode <= 40) return 3;
    if (mode >= 71 && mode <= 73) return 6;
    return 1;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Dots of the raster for positions in the printer's units.
std::int64_t dot_x(std::int64_t x) { return paper::kLeft + floor_div(x * paper::kDpi, kUnitsX); }
std::int64_t dot_y(std::int64_t y) { return paper::kTop + floor_div(y * paper::kDpi, kUnitsY); }

// Dots [x0, x1) of a row.
struct Span {
    std::int64_t x0, x1;
};

// The strip of paper, page by page.
class Paper {
public:
    explicit Paper(const PageSink& sink) : sink_(sink) {}

    // Ink over dots [x0, x1) x [y0, y1), measured down from the first page's top.
    void ink(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1) {
        const Span one{x0, x1};
        ink(std::span(&one, 1), y0, y1);
    }
    // Ink over the same spans across each dot row of [y0, y1).
    void ink(std::span<const Span> spans, std::int64_t y0, std::int64_t y1) {
        for (std::int64_t y = std::max<std::int64_t>(y0, 0); y < y1;) {
            const std::int64_t page = y / paper::kHeight;
            const std::int64_t end = std::min(y1, (page + 1) * paper::kHeight);
            if (page >= next_) {  // a page handed out is behind the head for good
                std::uint8_t* row = page_at(page).pixels.data() + (y - page * paper::kHeight) * paper::kWidth;
                for (std::int64_t n = y; n < end; ++n, row += paper::kWidth)
                    for (const Span& s : spans) {
                        const std::int64_t a = std::max<std::int64_t>(s.x0, 0), b = std::min<std::int64_t>(s.x1, paper::kWidth);
                        if (a < b) std::fill(row + a, row + b, paper::kInk);
                    }
            }
            y = end;
        }
    }
    // A form feed ends the page that dot row y is on.
    void eject(std::int64_t y) { last_ = std::max(last_, std::max<std::int64_t>(y, 0) / paper::kHeight); }
    // The head is at dot row y: every page above it is done.
    void head_at(std::int64_t y) {
        const std::int64_t done = std::max<std::int64_t>(y, 0) / paper::kHeight;
        while (next_ < done && next_ <= last_page()) hand_out();
    }
    // The end of the stream: every page up to the last one used.
    int finish() {
        while (next_ <= last_page()) hand_out();
        return static_cast<int>(next_);
    }

private:
    std::int64_t last_page() const {
        return std::max(last_, pages_.empty() ? std::int64_t{-1} : pages_.rbegin()->first);
    }
    GrayImage& page_at(std::int64_t page) {
        if (page == cached_) return *cached_page_;
        auto it = pages_.find(page);
        if (it == pages_.end()) {
            it = pages_.emplace(page, blank()).first;
            last_ = std::max(last_, page);
        }
        cached_ = page;
        cached_page_ = &it->second;
        return it->second;
    }
    static GrayImage blank() {
        GrayImage g;
        g.width = paper::kWidth;
        g.height = paper::kHeight;
        g.pixels.assign(static_cast<std::size_t>(paper::kWidth) * paper::kHeight, paper::kBlank);
        return g;
    }
    void hand_out() {
        auto it = pages_.find(next_);
        if (it != pages_.end()) {
            sink_(static_cast<int>(next_ + 1), it->second);
            if (cached_ == next_) cached_ = -1;
            pages_.erase(it);
        } else {
            sink_(static_cast<int>(next_ + 1), blank());
        }
        ++next_;
    }

    const PageSink& sink_;
    std::map<std::int64_t, GrayImage> pages_;  // pages with ink, not yet handed out
    std::int64_t next_ = 0;                    // the next page to hand out
    std::int64_t last_ = -1;                   // the last page used (ink or a form feed)
    std::int64_t cached_ = -1;                 // the page the last ink fell on
    GrayImage* cached_page_ = nullptr;
};

class Printer {
public:
    Printer(const Font& font, const PageSink& sink) : font_(font), paper_(sink) {}

    int print(Bytes in) {
        std::size_t i = 0;
        while (i < in.size()) {
            const std::uint8_t c = in[i++];
            switch (c) {
                case kReturn:
                    x_ = 0;
                    break;
                case kLineFeed:
                case kVerticalTab:
                    line_feed();
                    break;
                case kFormFeed:
                    paper_.eject(dot_y(y_));
                    y_ = (floor_div(y_, page_units()) + 1) * page_units();
                    x_ = 0;
                    paper_.head_at(dot_y(y_));
                    break;
                case kBackspace:
                    x_ = std::max<std::int64_t>(0, x_ - kCharWidth);
                    break;
                case kTab:
                    x_ = (x_ / kTabWidth + 1) * kTabWidth;
                    if (x_ >= kRightMargin) x_ = kRightMargin;
                    break;
                case kEscape:
                    i = command(in, i);
                    break;
                case kNul:
                case kDelete:
                    break;
                default:
                    if (c < 0x20) break;  // the other control codes move nothing
                    character(c);
                    break;
            }
        }
        return paper_.finish();
    }

private:
    static constexpr std::int64_t page_units() { return 11 * kUnitsY; }

    void line_feed() {
        x_ = 0;
        y_ += spacing_;
        paper_.head_at(dot_y(y_));
    }

    void character(std::uint8_t c) {
        if (x_ + kCharWidth > kRightMargin) line_feed();  // the line is full: the printer goes on on the next
        const std::uint8_t* glyph = font_.glyphs.data() + static_cast<std::size_t>(c) * font_.height;
        for (int gy = 0; gy < font_.height; ++gy) {
            const std::uint8_t bits = glyph[gy];
            if (!bits) continue;
            const std::int64_t y0 = dot_y(y_ + gy * kGlyphHeight / font_.height);
            const std::int64_t y1 = dot_y(y_ + (gy + 1) * kGlyphHeight / font_.height);
            for (int gx = 0; gx < kGlyphWidth; ++gx)
                if (bits & (0x80 >> gx))
                    paper_.ink(dot_x(x_ + gx * kCharWidth / kGlyphWidth), dot_x(x_ + (gx + 1) * kCharWidth / kGlyphWidth),
                               y0, y1);
        }
        x_ += kCharWidth;
    }

    // A bit image at the print position: pin by pin, the dots of the
    // columns whose bit for the pin is set, adjacent columns in one span.
    // Columns past the right margin are not printed.
    void image(Bytes data, int mode, int per_column, bool nine_pins) {
        const int density = mode >= 0 && mode < static_cast<int>(kDensity.size()) ? kDensity[mode] : 0;
        if (density == 0) return;  // a mode this printer does not have: the data is skipped
        const std::int64_t width = kUnitsX / density;
        const int pins = nine_pins ? 9 : 8;
        const std::size_t columns = data.size() / static_cast<std::size_t>(per_column);
        const std::size_t printed =
            x_ >= kRightMargin ? 0 : std::min<std::size_t>(columns, static_cast<std::size_t>((kRightMargin - x_) / width));
        edges_.resize(printed + 1);
        for (std::size_t c = 0; c <= printed; ++c) edges_[c] = dot_x(x_ + static_cast<std::int64_t>(c) * width);
        for (int p = 0; p < pins; ++p) {
            spans_.clear();
            for (std::size_t c = 0; c < printed; ++c) {
                const unsigned bits = nine_pins ? (data[2 * c] << 1 | data[2 * c + 1] >> 7) : data[c];
                if (!(bits >> (pins - 1 - p) & 1)) continue;
                if (!spans_.empty() && spans_.back().x1 == edges_[c])
                    spans_.back().x1 = edges_[c + 1];
                else
                    spans_.push_back({edges_[c], edges_[c + 1]});
            }
            if (!spans_.empty()) paper_.ink(spans_, dot_y(y_ + p * kPinPitch), dot_y(y_ + (p + 1) * kPinPitch));
        }
        x_ += static_cast<std::int64_t>(columns) * width;
    }

    // The command after an ESC at in[i]; returns where the next byte is. A
    // command cut off by the end of the stream is dropped.
    std::size_t command(Bytes in, std::size_t i) {
        if (i >= in.size()) return i;
        const Command* cmd = find_command(in[i++]);
        if (!cmd) return i;
        auto have = [&](std::size_t n) { return in.size() - i >= n; };
        switch (cmd->length) {
            case Length::kFixed: {
                if (!have(cmd->params)) return in.size();
                apply(*cmd, in.subspan(i, cmd->params), {});
                return i + cmd->params;
            }
            case Length::kImage: {
                if (!have(cmd->params + 2u)) return in.size();
                const Bytes params = in.subspan(i, cmd->params);
                const std::size_t n = in[i + cmd->params] | in[i + cmd->params + 1] << 8;
                i += cmd->params + 2u;
                std::size_t per = 1;
                if (cmd->effect == Effect::kImageMode) per = static_cast<std::size_t>(bytes_per_column(params[0]));
                if (cmd->effect == Effect::kImage9Pin) per = 2;
                const std::size_t bytes = std::min(n * per, in.size() - i);
                apply(*cmd, params, in.subspan(i, bytes - bytes % per));
                return i + bytes;
            }
            case Length::kUntilNul: {
                if (!have(cmd->params)) return in.size();
                i += cmd->params;
                while (i < in.size() && in[i] != kNul) ++i;
                return std::min(i + 1, in.size());
            }
            case Length::kFormLength: {
                if (!have(1)) return in.size();
                return std::min(in[i] == 0 ? i + 2 : i + 1, in.size());
            }
            case Length::kExtended: {
                if (!have(3)) return in.size();
                const std::size_t n = in[i + 1] | in[i + 2] << 8;
                return std::min(i + 3 + n, in.size());
            }
            case Length::kDefineChars: {
                if (!have(3)) return in.size();
                const std::size_t first = in[i + 1], last = in[i + 2];
                const std::size_t chars = last >= first ? last - first + 1 : 0;
                return std::min(i + 3 + chars * 12, in.size());
            }
        }
        return i;
    }

    void apply(const Command& cmd, Bytes params, Bytes data) {
        switch (cmd.effect) {
            case Effect::kNone:
                return;
            case Effect::kSpacing:
                spacing_ = cmd.value;
                return;
            case Effect::kSpacingN216:
                spacing_ = params[0];
                return;
            case Effect::kSpacingN72:
                spacing_ = params[0] * kPinPitch;
                return;
            case Effect::kFeedN216:
                y_ += params[0];
                paper_.head_at(dot_y(y_));
                return;
            case Effect::kImage:
                image(data, modes_[cmd.value], 1, false);
                return;
            case Effect::kImageMode:
                image(data, bytes_per_column(params[0]) == 1 ? params[0] : -1, bytes_per_column(params[0]), false);
                return;
            case Effect::kImage9Pin:
                image(data, params[0], 2, true);
                return;
            case Effect::kReassign:
                if (const char* at = std::char_traits<char>::find("KLYZ", 4, static_cast<char>(params[0])))
                    modes_[static_cast<std::size_t>(at - "KLYZ")] = params[1];
                return;
            case Effect::kAbsoluteX: {
                const std::int64_t x = (params[0] | params[1] << 8) * (kUnitsX / 60);
                if (x < kRightMargin) x_ = x;
                return;
            }
            case Effect::kRelativeX: {
                const auto n = static_cast<std::int16_t>(params[0] | params[1] << 8);
                const std::int64_t x = x_ + n * (kUnitsX / 120);
                if (x >= 0 && x < kRightMargin) x_ = x;
                return;
            }
            case Effect::kReset:
                spacing_ = kDefaultSpacing;
                modes_ = {0, 1, 2, 3};
                return;
        }
    }

    const Font& font_;
    Paper paper_;
    std::int64_t x_ = 0, y_ = 0;  // the print position: 1/720 inch from the margin, 1/216 inch down
    std::int64_t spacing_ = kDefaultSpacing;
    std::array<int, 4> modes_ = {0, 1, 2, 3};  // the modes of ESC K, L, Y and Z
    std::vector<std::int64_t> edges_;           // scratch of image(): the columns' dot edges
    std::vector<Span> spans_;                   // and one pin's spans
};

}  // namespace

int print_pages(Bytes bytes, const Font& font, const PageSink& sink) {
    if (font.height < 1 || font.glyphs.size() < static_cast<std::size_t>(256 * font.height))
        throw std::invalid_argument("the font does not hold 256 glyphs of its height");
    Printer printer(font, sink);
    return printer.print(bytes);
}

int write_printer_pages(Bytes bytes, const Font& font, const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot make " + dir.string() + ": " + ec.message());
    return print_pages(bytes, font, [&](int number, const GrayImage& page) {
        char name[32];
        std::snprintf(name, sizeof name, "page-%03d.png", number);
        write_png(dir / name, page);
    });
}

}  // namespace keel::front
