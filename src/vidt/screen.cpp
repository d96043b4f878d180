// The shared screen model: SCREENROWS, the retrace wait, BIOS calls and
// cell fills.

#include "vidt/screen.hpp"

#include <algorithm>
#include <array>
#include <cstring>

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

VideoState video_state(Machine& m) {
    Registers r = m.cpu();
    r.set_ah(int10::kGetState);
    m.interrupt(int10::kVector, r);
    return {r.ah(), r.bh()};
}

namespace {

// The registers of a call of the video BIOS for a page: AH the function,
// BH the page, the others as the processor has them.
Registers for_page(Machine& m, std::uint8_t function, std::uint8_t page) {
    Registers r = m.cpu();
    r.set_ah(function);
    r.set_bh(page);
    return r;
}

}  // namespace

Registers cursor_of(Machine& m, std::uint8_t page) {
    return video_bios(m, for_page(m, int10::kGetCursor, page));
}

void set_cursor(Machine& m, std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    Registers r = for_page(m, int10::kSetCursor, page);
    r.set_dh(row);
    r.set_dl(column);
    m.interrupt(int10::kVector, r);
}

std::uint8_t attribute_at_cursor(Machine& m, std::uint8_t page) {
    Registers r = for_page(m, int10::kReadCharAttr, page);
    m.interrupt(int10::kVector, r);
    return r.ah();
}

void write_blanks(Machine& m, std::uint8_t page, std::uint8_t attribute, std::uint16_t count) {
    Registers r = for_page(m, int10::kWriteCharAttr, page);
    r.set_al(kBlank);
    r.set_bl(attribute);
    r.cx = count;
    video_bios(m, r);
}

void teletype(Machine& m, std::uint8_t page, std::uint8_t character) {
    Registers r = for_page(m, int10::kTeletype, page);
    r.set_al(character);
    r.set_bl(0);
    video_bios(m, r);
}

void scroll_window(Machine& m, Scroll direction, std::uint8_t lines, std::uint8_t attribute, std::uint8_t top,
                   std::uint8_t left, std::uint8_t bottom, std::uint8_t right) {
    Registers r = m.cpu();
    r.set_ah(static_cast<std::uint8_t>(direction));
    r.set_al(lines);
    r.set_bh(attribute);
    r.set_ch(top);
    r.set_cl(left);
    r.set_dh(bottom);
    r.set_dl(right);
    m.interrupt(int10::kVector, r);
}

void spend(Machine& m, std::uint64_t cycles) {
    const std::uint64_t until = m.clock().now() + cycles;
    // An event at the end, so that idling wakes there and not at the next
    // timer tick beyond it.
    m.schedule(until, [](Machine&) {});
    while (m.clock().now() < until) m.idle();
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

namespace {

// 64 bytes at once, in as many of the processor's vector registers as
// that takes: one with AVX-512, two with AVX2, four with SSE2. The loop is
// built for each of them and the processor's own is chosen at load time.
using Bytes64 = std::uint8_t __attribute__((vector_size(64)));
constexpr std::size_t kVector = sizeof(Bytes64);
#if defined(__x86_64__)
#define KEEL_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define KEEL_VECTOR_CLONES
#endif

// Stores value into the bytes of a span at every other place, from the
// first (first = 0) or the second.
KEEL_VECTOR_CLONES void store_alternate(std::span<std::uint8_t> bytes, std::size_t first,
                                        std::uint8_t value) {
    Bytes64 mask{};
    for (std::size_t i = first; i < kVector; i += 2) mask[i] = 0xFF;
    const Bytes64 fill = mask & value;
    std::uint8_t* p = bytes.data();
    std::size_t i = 0;
    for (; i + kVector <= bytes.size(); i += kVector) {
        Bytes64 v;
        std::memcpy(&v, p + i, kVector);
        v = (v & ~mask) | fill;
        std::memcpy(p + i, &v, kVector);
    }
    for (i += first; i < bytes.size(); i += 2) p[i] = value;
}

}  // namespace

void store_half(Machine& m, std::uint16_t segment, std::uint16_t offset, std::uint32_t count, Half half,
                std::uint8_t value) {
    std::size_t k = 0;  // bytes of the run before this span
    m.memory().modify(segment, offset, 2 * count, [&](std::span<std::uint8_t> span) {
        store_alternate(span, (static_cast<std::size_t>(half) + k) & 1, value);
        k += span.size();
    });
}

}  // namespace keel::vidt
