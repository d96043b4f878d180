// FADEOUT, DISSOLVE and SPLIT: three ways of clearing the screen that are
// there to be watched. FADEOUT paces itself by the display's retrace;
// DISSOLVE and SPLIT take the time their work takes on the PC's bus, so
// that the screen shows every pass and every step of them.

#include <array>

#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace {

using namespace vidt;

// What a cell read and written back by the processor costs in machine time:
// two word transfers over the adapter's 8-bit bus with the instructions
// around them, about 4 microseconds on a PC.
constexpr std::uint64_t kCellWorkCycles = 5;
constexpr int kDissolvePasses = 256;

// FADEOUT: eight sweeps of 8-cell groups, in this order of byte offsets
// within a group (cells 4, 3, 5, 2, 6, 1, 7, 0), each cell after four
// retrace cycles of the status port.
constexpr std::array<std::uint16_t, 8> kFadeStarts = {8, 6, 10, 4, 12, 2, 14, 0};
constexpr std::uint16_t kFadeGroupBytes = 16;
constexpr std::uint16_t kFadeGroupsPerRow = 10;
constexpr int kFadeRetraceCycles = 4;
// Where the status port does not answer, a cell waits as long as four
// retrace cycles take on a colour adapter's 15.7 kHz scan (76 cycles of the
// timer's clock a line).
constexpr std::uint64_t kFadeCellWithoutRetrace = 4 * 76;

// SPLIT: four strips; the vacated lines are white on black.
constexpr std::uint8_t kSplitStrips = 4;
constexpr std::uint8_t kSplitAttribute = 0x07;

}  // namespace

void FADEOUT(Machine& m, IntegerRef attribute) {
    const std::uint8_t columns = column_byte(m);
    if (columns == 0) return;  // no columns, no groups
    const auto groups = static_cast<std::uint16_t>(page_size(m) / columns / 2 * kFadeGroupsPerRow);
    const std::uint16_t blank = cell_word(kBlank, attribute.byte(m));
    const std::uint16_t segment = screen_by_colour_port(m).segment;
    RetraceWait retrace(m, status_port(m), WaitCli::kBetweenHalves);
    for (const std::uint16_t start : kFadeStarts) {
        std::uint16_t at = start;
        for (std::uint16_t k = 0; k < groups; ++k, at = static_cast<std::uint16_t>(at + kFadeGroupBytes)) {
            for (int c = 0; c < kFadeRetraceCycles; ++c) retrace.cell([] {});
            if (!retrace.answering()) spend(m, kFadeCellWithoutRetrace);
            m.memory().write16(segment, at, blank);
        }
    }
}

void DISSOLVE(Machine& m, IntegerRef attribute) {
    const std::uint8_t columns = column_byte(m);
    // Whole rows of the page: N = (P / 2C) x C cells from offset 0.
    const std::uint32_t cells = columns == 0 ? 0 : page_size(m) / (2u * columns) * columns;
    const std::uint8_t a = attribute.byte(m);
    const std::uint16_t segment = screen_by_mono_port(m).segment;
    // Each pass moves every character one step nearer a blank, so 255
    // passes blank any screen; where no memory answers (the other
    // adapter's segment) the reads never change and the passes stop there.
    bool changing = true;
    for (int pass = 0; changing && pass < kDissolvePasses; ++pass) {
        changing = false;
        std::size_t k = 0;   // bytes of the pass so far
        bool blank = false;  // the cell's character, read before its attribute
        m.memory().modify(segment, 0, 2 * cells, [&](std::span<std::uint8_t> span) {
            for (std::uint8_t& b : span) {
                if (k++ & 1) {
                    if (blank) b = a;  // a blank takes the attribute
                } else if (b == kBlank) {
                    blank = true;
                } else {
                    blank = false;
                    changing = true;
                    b = static_cast<std::uint8_t>(b < kBlank ? b + 1 : b - 1);
                }
            }
        });
        spend(m, cells * kCellWorkCycles);
    }
}

void SPLIT(Machine& m) {
    const std::uint8_t columns = column_byte(m);
    const auto strip = static_cast<std::uint8_t>((columns + 1) / kSplitStrips);
    const ScreenRows screen = screen_rows(m);
    const auto last = static_cast<std::uint8_t>(screen.rows - 1);
    for (std::uint16_t step = 0; step < screen.rows; ++step) {
        for (std::uint8_t k = 0; k < kSplitStrips; ++k) {
            const Scroll direction = k % 2 == 0 ? Scroll::kDown : Scroll::kUp;
            scroll_window(m, direction, 1, kSplitAttribute, 0, static_cast<std::uint8_t>(k * strip), last,
                          static_cast<std::uint8_t>((k + 1) * strip - 1));
        }
        // The BIOS has moved every cell of the four strips once.
        spend(m, static_cast<std::uint64_t>(kSplitStrips) * strip * screen.rows * kCellWorkCycles);
    }
}

}  // namespace keel
