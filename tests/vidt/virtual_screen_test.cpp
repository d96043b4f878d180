/*
 * Tests the routines that work on an off-screen text buffer in memory, addressed by segment and
 * offset. Before each test the buffer's segment is filled with noise. Most tests then copy the
 * segment, apply the expected change to the copy, call the routine and compare all 64 KiB, which
 * checks the cells written and the bytes left alone in one step. The GETLINE test instead lays out
 * a row and checks the string and length that come back.
 */
#include <random>

#include "support/video_fixture.hpp"

namespace keel {
namespace {

using A = Argument;
using testing::Adapter;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kSegment = 0x5000;
// Not zero, so a routine that ignores the offset it is given writes to the wrong cells and fails
// the comparison.
constexpr std::uint16_t kOffset = 0x0200;

class VirtualScreen : public testing::VideoTest {
  protected:
    void SetUp() override {
        power_on_video(Adapter::kColour);
        // The buffer's whole segment holds random bytes, so that any store
        // outside the cells a routine names shows.
        Bytes noise(0x10000);
        // The fixed seed gives the same noise on every run, so a failure can be repeated.
        std::mt19937 rng(31);
        for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
        m->memory().write_block(kSegment, 0, noise);
    }
    Bytes segment_bytes() {
        Bytes b(0x10000);
        m->memory().peek_block(kSegment, 0, b);
        return b;
    }
    // Edits the expected copy, not the machine's memory. The character goes in the low byte and
    // the attribute after it: 1E20h is stored as 20h, 1Eh. A cell must not exceed 32511, whose
    // attribute is the segment's last byte.
    static void set_cell(Bytes& b, std::size_t cell, std::uint16_t value) {
        b[kOffset + 2 * cell] = static_cast<std::uint8_t>(value);
        b[kOffset + 2 * cell + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    std::uint16_t buffer_cell(std::size_t cell) {
        return m->memory().peek16(kSegment, static_cast<std::uint16_t>(kOffset + 2 * cell));
    }
    Argument seg() { return i(kSegment); }
    Argument off() { return i(kOffset); }
};

TEST_F(VirtualScreen, DclearFillsTheScreenAndDscrrestShowsIt) {
    Bytes expected = segment_bytes();
    for (std::size_t k = 0; k < 2000; ++k) set_cell(expected, k, 0x1E20);
    host->call("DCLEAR", {seg(), off(), i(0x1E + 256)});
    EXPECT_TRUE(segment_bytes() == expected);
    host->call("DSCRREST", {seg(), off(), i(0), i(1)});
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(cell(r, c), 0x1E20) << r << "," << c;
}

TEST_F(VirtualScreen, DclearssFillsRowsTimesColumnsCells) {
    struct Case {
        int rows, columns;
    } cases[] = {{43, 80}, {1, 1}, {0, 80}, {5, 7}, {-1, -1}, {256, 256}};  // the last two: 1 and 0 cells
    for (const Case& c : cases) {
        // Copied afresh for each case, because the earlier cases have already changed the buffer.
        Bytes expected = segment_bytes();
        // The count is the low 16 bits of the product: -1 by -1 is FFFFh * FFFFh = FFFE0001h, so 1
        // cell, and 256 by 256 is 10000h, so none. The multiplication is done unsigned in 32 bits
        // because 65535 * 65535 would overflow an int.
        const std::uint16_t cells =
            static_cast<std::uint16_t>(std::uint32_t(c.rows & 0xFFFF) * (c.columns & 0xFFFF));
        for (std::size_t k = 0; k < cells; ++k) set_cell(expected, k, 0x7020);
        host->call("DCLEARSS", {seg(), off(), i(0x70), i(c.rows), i(c.columns)});
        EXPECT_TRUE(segment_bytes() == expected) << c.rows << "x" << c.columns;
    }
}

TEST_F(VirtualScreen, DxqprintWritesCellsAcrossRowEnds) {
    struct Case {
        std::string text;
        int row, column;
    } cases[] = {{"Hi", 1, 80}, {"virtual", 13, 37}, {"x", 25 + 256, 80}, {"", 3, 3}};
    for (const Case& c : cases) {
        Bytes expected = segment_bytes();
        // Row and column count from 1, and only the row's low byte is used. Row 1, column 80 is
        // cell 79, so the "i" of "Hi" falls in cell 80; row 25 + 256 is taken as 25 and gives 24 *
        // 80 + 79 = 1999, the last cell.
        const std::size_t first = static_cast<std::size_t>(((c.row & 0xFF) - 1) * 80 + c.column - 1);
        for (std::size_t k = 0; k < c.text.size(); ++k)
            set_cell(expected, first + k,
                     static_cast<std::uint16_t>(0x4F00 | static_cast<std::uint8_t>(c.text[k])));
        host->call("DXQPRINT", {seg(), off(), A::string(str(c.text)), i(c.row), i(c.column), i(0x4F)});
        EXPECT_TRUE(segment_bytes() == expected) << c.text;
    }
    // Still in place after the loop, since the later cases write from cell 996 on or nothing.
    EXPECT_EQ(buffer_cell(80), 0x4F00 | 'i');  // row 2, column 1
}

TEST_F(VirtualScreen, DrecolorChangesOnlyMatchingAttributeBytes) {
    // Characters equal to the old attribute must stay.
    for (std::size_t k = 0; k < 2000; ++k)
        m->memory().write16(kSegment, static_cast<std::uint16_t>(kOffset + 2 * k), k % 3 ? 0x1717 : 0x0717);
    // Must be copied after the pattern is laid down, or the untouched cells would be compared with
    // noise.
    Bytes expected = segment_bytes();
    for (std::size_t k = 0; k < 2000; ++k)
        if (k % 3) set_cell(expected, k, 0x7017);
    host->call("DRECOLOR", {seg(), off(), i(0x17), i(0x70)});
    EXPECT_TRUE(segment_bytes() == expected);
}

TEST_F(VirtualScreen, DrecolorareaSetsTheRectanglesAttributes) {
    struct Case {
        int r1, c1, r2, c2;
    } cases[] = {{2, 3, 4, 7}, {1, 1, 25, 80}, {25, 80, 25, 80}, {5, 5, 4, 9}, {5, 5, 9, 4}};
    for (const Case& c : cases) {
        Bytes expected = segment_bytes();
        // Both corners are included. When the second corner lies above or left of the first, as in
        // 5,5 to 4,9 or 5,5 to 9,4, these loops do not run and the buffer must stay unchanged.
        for (int r = c.r1; r <= c.r2; ++r)
            for (int col = c.c1; col <= c.c2; ++col)
                expected[kOffset + static_cast<std::size_t>(((r - 1) * 80 + col - 1) * 2 + 1)] = 0x3C;
        host->call("DRECOLORAREA", {seg(), off(), i(c.r1), i(c.c1), i(c.r2), i(c.c2), i(0x3C)});
        EXPECT_TRUE(segment_bytes() == expected) << c.r1 << "," << c.c1 << "-" << c.r2 << "," << c.c2;
    }
}

TEST_F(VirtualScreen, GetlineCopiesTheRowWithoutTrailingBlanks) {
    struct Case {
        const char* what;
        std::size_t width;  // the text's length: the buffer's row length
        int row;
        std::string row_text;  // characters of that row, blanks after
        int length;
    } cases[] = {
        {"AB then blanks", 80, 3, "AB", 2},
        {"text up to column 80", 80, 1, std::string(79, '-') + "z", 80},
        {"controls count as blanks", 80, 2, std::string("a b\x01\x1F", 5), 3},
        {"only blanks", 80, 4, std::string("\x10 \x05", 3), 0},
        {"40-cell rows", 40, 2, "second", 6},
        {"a one-cell row", 1, 9, "q", 1},
    };
    for (const Case& c : cases) {
        // The row length comes from the string passed in, not from a fixed 80: with 40 characters,
        // row 2 starts at cell 40.
        const std::size_t start = (static_cast<std::size_t>(c.row) - 1) * c.width;
        for (std::size_t k = 0; k < c.width; ++k) {
            const std::uint8_t ch = k < c.row_text.size() ? static_cast<std::uint8_t>(c.row_text[k]) : ' ';
            m->memory().write16(kSegment, static_cast<std::uint16_t>(kOffset + 2 * (start + k)),
                                static_cast<std::uint16_t>(0x2100 | ch));
        }
        const std::string old(c.width, '.');
        StringRef text = str(old);
        IntegerRef length = integer(-1);
        host->call("GETLINE", {seg(), off(), i(c.row), A::string(text), A::integer(length)});
        EXPECT_EQ(get(length), c.length) << c.what;
        const auto n = static_cast<std::size_t>(c.length);
        // GETLINE overwrites only the first n characters, so the dots after them must survive.
        // this-> is needed because the local variable text hides the fixture's method.
        EXPECT_EQ(this->text(text), c.row_text.substr(0, n) + old.substr(n)) << c.what;
    }
    // An empty string means a row length of 0, and the length must still be stored, as 0.
    IntegerRef length = integer(-1);
    host->call("GETLINE", {seg(), off(), i(1), A::string(str("")), A::integer(length)});
    EXPECT_EQ(get(length), 0);
}

}  // namespace
}  // namespace keel
