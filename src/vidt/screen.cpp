// The shared screen model: SCREENROWS, the retrace wait, BIOS calls and
// cell fills.

#include "vidt/screen.hpp"

#include <algorithm>
#include <array>

namespace keel::vidt {
namespace {

// Page sizes of 26 rows or more carry a spare row.
constexpr std::uint16_t kSpareRowFrom = 26;

// Two frames of a 60 Hz display, in machine time: a status bit that has not
// changed by then never will.
constexpr std::uint64_t kRetraceTimeout = Clock::kHz / 30;

}  // namespace

ScreenRows screen_rows(Machine& m) {
    const std::uint8_t columns = column_byte(m);
    if (columns == 0) return {0, 0};
    std::uint16_t rows = static_cast<std::uint16_t>((page_size(m) / 2) / columns);
    if (rows >= kSpareRowFrom) --rows;
    return {rows, columns};
}

bool RetraceWait::poll_until(bool set) {
    const std::uint64_t deadline = m_.clock().now() + kRetraceTimeout;
    while (((m_.in8(port_) & devices::kStatusRetrace) != 0) != set)
        if (m_.clock().now() >= deadline) return false;
    return true;
}

void RetraceWait::wait() {
    if (cli_ == WaitCli::kBeforeWait) m_.cli();
    if (answering_) answering_ = poll_until(false);
    if (cli_ == WaitCli::kBetweenHalves) m_.cli();
    if (answering_) answering_ = poll_until(true);
}

Registers video_bios(Machine& m, Registers r) {
    m.interrupt(int10::kVector, r);
    return r;
}

void fill_cells(Machine& m, std::uint16_t segment, std::uint16_t offset, std::uint32_t count,
                std::uint16_t cell) {
    const std::array<std::uint8_t, 2> bytes_of{static_cast<std::uint8_t>(cell),
                                               static_cast<std::uint8_t>(cell >> 8)};
    std::uint32_t bytes = count * 2;
    std::size_t k = 0;  // position in the cell pattern, across spans
    while (bytes > 0) {
        const std::uint32_t part = std::min<std::uint32_t>(bytes, 0x10000);
        m.memory().modify(segment, offset, part, [&](std::span<std::uint8_t> span) {
            for (std::uint8_t& b : span) b = bytes_of[k++ & 1];
        });
        offset = static_cast<std::uint16_t>(offset + part);
        bytes -= part;
    }
}

}  // namespace keel::vidt
