#pragma once
// The text modes the screen routines are tried in: 80x25 and 40x25 on a
// colour adapter, 43 rows on an EGA and 50 on a VGA (the 8x8 font loaded
// after the mode set), 80x25 on an MDA and 50 rows on a VGA with a
// monochrome monitor. The screen starts scrambled (fixed seed), and the
// expected screen is worked out on a copy of the whole of video memory, so
// that every cell a routine should not touch is a canary.

#include <cstdint>
#include <random>
#include <vector>

#include "support/video_fixture.hpp"

namespace keel::testing {

struct TextMode {
    const char* name;
    Adapter adapter;
    Card card;
    std::uint8_t mode;  // int 10h function 00h
    bool font8;         // then AX = 1112h: 43 rows on the EGA, 50 on the VGA
    int columns, rows;
};

inline const TextMode kTextModes[] = {
    {"Colour80x25", Adapter::kColour, Card::kVga, 0x03, false, 80, 25},
    {"Colour40x25", Adapter::kColour, Card::kVga, 0x01, false, 40, 25},
    {"Colour80x43", Adapter::kColour, Card::kEga, 0x03, true, 80, 43},
    {"Colour80x50", Adapter::kColour, Card::kVga, 0x03, true, 80, 50},
    {"Mono80x25", Adapter::kMono, Card::kMda, 0x07, false, 80, 25},
    {"Mono80x50", Adapter::kMono, Card::kVga, 0x07, true, 80, 50},
};
inline std::string text_mode_name(const ::testing::TestParamInfo<TextMode>& info) {
    return info.param.name;
}

// A whole-of-video-memory image (B000:0000 to B000:FFFF, both text
// segments) addressed as the current mode lays out its cells.
class ScreenImage {
  public:
    ScreenImage(std::vector<std::uint8_t> bytes, bool colour, int columns, int page_bytes)
        : bytes_(std::move(bytes)),
          base_(colour ? 0x8000u : 0u),
          columns_(columns),
          page_bytes_(page_bytes) {}

    // Byte offset in the video segment of a cell (0-based row and column).
    std::uint16_t offset(int page, int row, int column) const {
        return static_cast<std::uint16_t>(page * page_bytes_ + (row * columns_ + column) * 2);
    }
    std::uint16_t at(std::uint16_t offset) const {
        return static_cast<std::uint16_t>(bytes_[base_ + offset] | bytes_[base_ + offset + 1u] << 8);
    }
    void put(std::uint16_t offset, std::uint16_t cell) {
        bytes_[base_ + offset] = static_cast<std::uint8_t>(cell);
        bytes_[base_ + offset + 1u] = static_cast<std::uint8_t>(cell >> 8);
    }
    std::uint8_t& byte(std::uint16_t offset) { return bytes_[base_ + offset]; }
    std::uint16_t cell(int page, int row, int column) const { return at(offset(page, row, column)); }
    void set(int page, int row, int column, std::uint16_t cell) { put(offset(page, row, column), cell); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t base_;
    int columns_, page_bytes_;
};

class TextModeTest : public VideoTest, public ::testing::WithParamInterface<TextMode> {
  protected:
    void SetUp() override {
        const TextMode& t = GetParam();
        power_on_video(t.adapter, t.card);
        call_int(0x10, {t.mode});
        if (t.font8) call_int(0x10, {0x1112});
        scramble(5);
        video_bios.in.clear();
        status.clear();
    }

    int columns() const { return GetParam().columns; }
    int rows() const { return GetParam().rows; }
    int page_bytes() { return m->memory().read16(layout::kBiosDataSegment, KEEL_BDA(video_page_size)); }
    // The page a test shows: 1 where the adapter has pages, else 0.
    int other_page() const { return colour() ? 1 : 0; }
    void show_page(int page) { call_int(0x10, {static_cast<std::uint16_t>(0x0500 | page)}); }
    void put_cursor(int page, int row, int column) {
        call_int(0x10, {0x0200, static_cast<std::uint16_t>(page << 8), 0,
                        static_cast<std::uint16_t>(row << 8 | column)});
    }
    std::uint16_t cursor(int page) {
        return call_int(0x10, {0x0300, static_cast<std::uint16_t>(page << 8)}).dx;
    }

    ScreenImage image() { return ScreenImage(video_snapshot(), colour(), columns(), page_bytes()); }
    void expect_screen(const ScreenImage& expected, const std::string& what) {
        const std::vector<std::uint8_t> now = video_snapshot();
        const std::vector<std::uint8_t>& want = expected.bytes();
        ASSERT_EQ(now.size(), want.size());
        for (std::size_t k = 0; k < now.size(); ++k)
            if (now[k] != want[k]) {
                const std::size_t off = k - (colour() ? 0x8000 : 0);
                ADD_FAILURE() << what << ": byte " << std::hex << off << " is " << int(now[k]) << ", not "
                              << int(want[k]);
                return;
            }
    }
    // Random cells over the 32 KiB of the mode's text segment.
    void scramble(unsigned seed) {
        std::mt19937 rng(seed);
        std::vector<std::uint8_t> bytes(0x8000);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        m->memory().write_block(video_segment(), 0, bytes);
    }
};

}  // namespace keel::testing
