// The printed pages: what a 9-pin ESC/P printer puts on paper for a byte
// stream. The graphics screen dump of the disk routines comes out as the
// screen turned a quarter turn clockwise, pixel for pixel; text, line
// spacing, bit-image densities, the paper's pages and the commands skipped
// by their length are checked against the printer's documented geometry.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "front/printer_pages.hpp"
#include "platform/bios/fonts.hpp"
#include "platform/devices/parallel.hpp"
#include "support/dos_fixture.hpp"
#include "support/machine_fixture.hpp"
#include "support/png_file.hpp"

namespace keel::front {
namespace {

using testing::MachineTest;

const Font kFont{16, bios::font8x16()};
constexpr int kCell = paper::kDpi / 10;  // a character's width in dots
constexpr std::string_view kEsc = "\x1B";

std::vector<GrayImage> pages_of(std::string_view bytes) {
    std::vector<GrayImage> pages;
    const int n = print_pages(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), kFont,
                              [&](int number, const GrayImage& page) {
                                  EXPECT_EQ(number, static_cast<int>(pages.size()) + 1);
                                  pages.push_back(page);
                              });
    EXPECT_EQ(n, static_cast<int>(pages.size()));
    return pages;
}

// The box the ink of a page lies in: left, top, right, bottom (exclusive);
// all -1 for a blank page.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
    friend bool operator==(const Box&, const Box&) = default;
};
Box ink_box(const GrayImage& p) {
    // A page holds only paper and ink: each row is searched for ink from
    // both ends.
    Box b{p.width, p.height, 0, 0};
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* row = p.pixels.data() + static_cast<std::size_t>(y) * p.width;
        const void* first = std::memchr(row, paper::kInk, static_cast<std::size_t>(p.width));
        if (!first) continue;
        const void* last = ::memrchr(row, paper::kInk, static_cast<std::size_t>(p.width));
        b.left = std::min(b.left, static_cast<int>(static_cast<const std::uint8_t*>(first) - row));
        b.right = std::max(b.right, static_cast<int>(static_cast<const std::uint8_t*>(last) - row) + 1);
        b.top = std::min(b.top, y);
        b.bottom = y + 1;
    }
    return b.right == 0 ? Box{} : b;
}

// The ink box of each page, without keeping the pages.
std::vector<Box> boxes_of(std::string_view bytes) {
    std::vector<Box> boxes;
    print_pages(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), kFont,
                [&](int, const GrayImage& page) { boxes.push_back(ink_box(page)); });
    return boxes;
}

class ScreenDumpPages : public MachineTest {};

TEST_F(ScreenDumpPages, TheDumpIsTheScreenTurnedAQuarterTurnPixelForPixel) {
    std::mt19937 rng(2024);
    for (std::uint16_t bank : {0x0000, 0x2000})
        for (std::uint16_t i = 0; i < 8000; ++i)
            m->memory().write8(0xB800, static_cast<std::uint16_t>(bank + i), static_cast<std::uint8_t>(rng()));
    host->call("CPRINTSCREEN1", {});
    const std::vector<std::uint8_t>& printed = *m->parallel_ports().printer_output(0);
    ASSERT_EQ(printed.size(), 3u + 80 * (4 + 800 + 2) + 2);

    testing::TempDir dir;
    ASSERT_EQ(write_printer_pages(printed, kFont, dir.path() / "pages"), 1);
    const testing::RgbPicture png = testing::read_png((dir.path() / "pages" / "page-001.png").string());
    ASSERT_EQ(png.width, paper::kWidth);
    ASSERT_EQ(png.height, paper::kHeight);

    // Screen pixel (x, y) is a block of 4 columns of 1/120 inch (12 dots)
    // by one pin (1/72 inch, 5 dots): the bottom row at the left, the left
    // edge along the top.
    auto pixel = [&](int x, int y) {
        const std::uint8_t b = m->memory().read8(0xB800, static_cast<std::uint16_t>((y & 1) * 0x2000 + (y >> 1) * 80 + x / 8));
        return (b & (0x80 >> (x % 8))) != 0;
    };
    int wrong = 0;
    for (int py = 0; py < png.height; ++py)
        for (int px = 0; px < png.width; ++px) {
            const int col = px - paper::kLeft, row = py - paper::kTop;
            bool ink = false;
            if (col >= 0 && col < 200 * 12 && row >= 0 && row < 640 * 5) ink = pixel(row / 5, 199 - col / 12);
            const std::uint8_t* rgb = &png.rgb[(static_cast<std::size_t>(py) * png.width + px) * 3];
            const bool black = rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
            const bool white = rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
            if (ink ? !black : !white) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(PrinterPages, LineSpacingMovesTheNextLineDown) {
    const Box h = boxes_of("H")[0];
    const std::pair<std::string, int> cases[] = {
        {"", 60},                                   // 1/6 inch at power-on
        {std::string(kEsc) + "0", 45},              // 1/8
        {std::string(kEsc) + "1", 35},              // 7/72
        {std::string(kEsc) + "0" + std::string(kEsc) + "2", 60},
        {std::string(kEsc) + "3\x18", 40},          // 24/216
        {std::string(kEsc) + "A\x0C", 60},          // 12/72
        {std::string(kEsc) + "3\x18" + std::string(kEsc) + "@", 60},  // back to power-on
    };
    for (const auto& [spacing, dots] : cases) {
        SCOPED_TRACE(dots);
        for (const char* feed : {"\n", "\r\n", "\x0B"}) {
            const auto boxes = boxes_of(spacing + "H" + feed + "H");
            ASSERT_EQ(boxes.size(), 1u);
            const Box b = boxes[0];
            EXPECT_EQ(b.bottom - h.bottom, dots);
            EXPECT_EQ(b.top, h.top);
        }
    }
    // ESC J moves the paper at once, the print position across stays.
    const Box j = boxes_of("H" + std::string(kEsc) + "J\x1E" + "H")[0];
    EXPECT_EQ(j.bottom - h.bottom, 50);
    EXPECT_EQ(j.right - j.left, h.right - h.left + kCell);
}

TEST(PrinterPages, TextAtTenCharactersPerInch) {
    const Box h = boxes_of("H")[0];
    EXPECT_GE(h.left, paper::kLeft);
    EXPECT_LT(h.right, paper::kLeft + kCell);
    EXPECT_GE(h.top, paper::kTop);
    EXPECT_LT(h.bottom, paper::kTop + paper::kDpi / 6);
    auto shifted = [&](int columns, int lines) {
        return Box{h.left + columns * kCell, h.top + lines * 60, h.right + columns * kCell, h.bottom + lines * 60};
    };
    const std::pair<std::string, Box> cases[] = {
        {" H", shifted(1, 0)},
        {"\tH", shifted(8, 0)},
        {"     \tH", shifted(8, 0)},
        {"  \x08\x08\x08  H", shifted(2, 0)},     // backspace stops at the margin
        {"XYZ\rH", Box{}},                         // overprinted: compared below
        {std::string(80, ' ') + "H", shifted(0, 1)},  // a full line goes on on the next
        {std::string(79, ' ') + "H", shifted(79, 0)},
        {"\x01\x02\x07\x0E\x0F\x11\x12\x13\x14\x18\x7FH", shifted(0, 0)},  // control codes move nothing
    };
    for (const auto& [text, box] : cases) {
        SCOPED_TRACE(text);
        const auto pages = pages_of(text);
        ASSERT_EQ(pages.size(), 1u);
        if (box == Box{}) {
            // H printed over XYZ at the margin: its ink is in the first cell too.
            const GrayImage& p = pages[0];
            const GrayImage alone = pages_of("H")[0];
            for (int y = h.top; y < h.bottom; ++y)
                for (int x = h.left; x < h.right; ++x)
                    if (alone.at(x, y) == paper::kInk) {
                        ASSERT_EQ(p.at(x, y), paper::kInk);
                    }
            continue;
        }
        EXPECT_EQ(ink_box(pages[0]), box);
    }
}

TEST(PrinterPages, BitImagesInEachDensity) {
    // k blank columns, then one column with the top pin: the dot lies at
    // k columns of the density from the margin and is one column wide.
    struct Case {
        std::string command;  // up to the column count
        int density;
        int pins;  // 8, or 9 for ESC ^
    } cases[] = {
        {std::string(kEsc) + "K", 60, 8},       {std::string(kEsc) + "L", 120, 8},
        {std::string(kEsc) + "Y", 120, 8},      {std::string(kEsc) + "Z", 240, 8},
        {std::string(kEsc) + std::string("*\x00", 2), 60, 8},   {std::string(kEsc) + "*\x01", 120, 8},
        {std::string(kEsc) + "*\x02", 120, 8},  {std::string(kEsc) + "*\x03", 240, 8},
        {std::string(kEsc) + "*\x04", 80, 8},   {std::string(kEsc) + "*\x05", 72, 8},
        {std::string(kEsc) + "*\x06", 90, 8},   {std::string(kEsc) + "^\x01", 120, 9},
        {std::string(kEsc) + "?K\x03" + std::string(kEsc) + "K", 240, 8},  // K reassigned to mode 3
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        for (int blank : {0, 1, 7, 100}) {
            const int per = k.pins == 9 ? 2 : 1;
            std::string stream = k.command;
            stream += static_cast<char>((blank + 1) & 0xFF);
            stream += static_cast<char>((blank + 1) >> 8);
            stream += std::string(static_cast<std::size_t>(blank * per), '\0');
            stream += k.pins == 9 ? std::string("\x00\x80", 2) : std::string("\x80");  // top pin; ninth
            stream += "\r\n";
            const Box b = boxes_of(stream)[0];
            EXPECT_EQ(b.left, paper::kLeft + blank * paper::kDpi / k.density);
            EXPECT_EQ(b.right, paper::kLeft + (blank + 1) * paper::kDpi / k.density);
            // The top pin is the first 1/72 inch; the ninth the last of nine.
            EXPECT_EQ(b.top, k.pins == 9 ? 8 * 5 : 0);
            EXPECT_EQ(b.bottom, b.top + 5);
        }
    }
    // A full column of eight pins is 8/72 inch tall; nothing is printed
    // past the right margin at 8 inches.
    EXPECT_EQ(boxes_of(std::string(kEsc) + std::string("K\x01\x00\xFF", 4))[0].bottom, 40);
    const std::string at_margin = std::string(kEsc) + "$\xDF\x01" + std::string(kEsc) + std::string("K\x0A\x00", 3) + std::string(10, '\xFF');
    const Box m = boxes_of(at_margin)[0];
    EXPECT_EQ(m.left, paper::kLeft + 479 * 6);
    EXPECT_EQ(m.right, paper::kLeft + 480 * 6);
}

TEST(PrinterPages, CommandsAreSkippedByTheirLength) {
    const GrayImage a = pages_of("A")[0];
    const std::string skipped[] = {
        std::string(kEsc) + "D\x05\x0A\x14" + std::string(1, '\0'),          // tab stops, to a 0
        std::string(kEsc) + "B\x41\x42" + std::string(1, '\0'),              // vertical tabs
        std::string(kEsc) + "b\x01\x41\x42" + std::string(1, '\0'),          // a channel's vertical tabs
        std::string(kEsc) + "C\x42",                                         // page length in lines
        std::string(kEsc) + "C" + std::string(1, '\0') + "\x0B",             // and in inches
        std::string(kEsc) + "(t\x03" + std::string(1, '\0') + "ABC",         // an extended command
        std::string(kEsc) + "&" + std::string(1, '\0') + "AB" + std::string(24, 'Z'),  // two characters defined
        std::string(kEsc) + ":" + std::string(3, '\0'),
        std::string(kEsc) + "* \x02" + std::string(1, '\0') + "ABCDEF",      // a 24-pin mode: 3 bytes a column
        std::string(kEsc) + "*\x07\x02" + std::string(1, '\0') + "XY",       // a mode this printer lacks
        std::string(kEsc) + "!X", std::string(kEsc) + "x1", std::string(kEsc) + "E", std::string(kEsc) + "W1",
        std::string(kEsc) + "~",                                             // not a command: ESC ~ alone
        std::string(kEsc) + "-\x01" + std::string(kEsc) + "-0",
    };
    for (const std::string& command : skipped) {
        SCOPED_TRACE(command);
        const auto pages = pages_of(command + "A");
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(pages[0].pixels == a.pixels);
    }
    // A command cut off by the end of the stream does what its bytes allow:
    // nothing without all its parameters, the columns that came of an image.
    for (const std::string tail : {"\x1B", "\x1BK", "\x1BK\x10", "\x1B" "3", "\x1B(t\x05"}) {
        const auto pages = pages_of("A" + tail);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(pages[0].pixels == a.pixels);
    }
    const Box cut = boxes_of(std::string("\x1BK\x10\x00\xFF", 5))[0];
    EXPECT_EQ(cut, (Box{paper::kLeft, 0, paper::kLeft + 6, 40}));
}

TEST(PrinterPages, PagesOfContinuousForms) {
    struct Case {
        std::string stream;
        std::size_t pages;
        std::size_t inked;  // the page with ink, from 0
    } cases[] = {
        {"", 0, 0},
        {"\n\n\n", 0, 0},            // paper moved, nothing printed
        {"A", 1, 0},
        {"A\f", 1, 0},
        {"A\fB", 2, 1},
        {"\f\fA", 3, 2},
        {"A\f\f", 2, 0},
        {std::string(70, '\n') + "A", 2, 1},  // 70 lines of 1/6 inch pass one page
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pages);
        const auto pages = pages_of(k.stream);
        ASSERT_EQ(pages.size(), k.pages);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].width, paper::kWidth);
            EXPECT_EQ(pages[i].height, paper::kHeight);
            const bool inked = i == k.inked || k.stream.find('B') != std::string::npos;
            EXPECT_EQ(ink_box(pages[i]) != Box{}, inked && k.stream.find('A') != std::string::npos);
        }
    }
    // A band across the perforation: 65 lines and 50 dots down, a column of
    // eight pins (40 dots) has 10 dots on the first page and 30 on the next.
    const std::string band = std::string(65, '\n') + std::string(kEsc) + "J\x1E" + std::string(kEsc) + "K\x01" +
                             std::string(1, '\0') + "\xFF";
    EXPECT_EQ(boxes_of(band), (std::vector<Box>{{paper::kLeft, 3950, paper::kLeft + 6, 3960},
                                                 {paper::kLeft, 0, paper::kLeft + 6, 30}}));
}

TEST(PrinterPages, AnyBytesGiveWholePages) {
    std::mt19937 rng(7);
    std::string bytes(1 << 16, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(rng());
        if (b == '\f') b = 'f';  // a few pages, not hundreds
    }
    bytes += "\f";
    const auto pages = pages_of(bytes);
    EXPECT_GE(pages.size(), 1u);
    for (const GrayImage& p : pages) EXPECT_EQ(p.pixels.size(), static_cast<std::size_t>(paper::kWidth) * paper::kHeight);
}

TEST(PrinterPages, WritingPagesMakesTheFolderAndNamesThePages) {
    testing::TempDir dir;
    const std::string text = "page one\fpage two\f";
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    EXPECT_EQ(write_printer_pages(bytes, kFont, dir.path() / "a" / "b"), 2);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "a" / "b" / "page-001.png"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "a" / "b" / "page-002.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a" / "b" / "page-003.png"));
    dir.write("file", "x");
    EXPECT_THROW(write_printer_pages(bytes, kFont, dir.path() / "file"), std::runtime_error);
}

}  // namespace
}  // namespace keel::front
