#pragma once
// The NUM routines' working copy of an array of INTEGERs: read out of the
// machine's memory in one block, worked on in host memory, written back in
// one block. The buffer belongs to the machine and is reused.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine.hpp"

namespace keel::num {

// The most words one block holds: a whole 64 KiB segment window.
constexpr std::uint32_t kWordsPerWindow = 0x8000;

struct WordBuffer {
    std::vector<std::uint8_t> bytes;
};

// Reads count (at most kWordsPerWindow) little-endian words from seg:off,
// wrapping inside the segment.
inline std::span<std::uint8_t> load_words(Machine& m, std::uint16_t seg, std::uint16_t off, std::uint32_t count) {
    std::vector<std::uint8_t>& v = m.module_state<WordBuffer>().bytes;
    if (v.size() < count * 2) v.resize(count * 2);
    std::span<std::uint8_t> bytes(v.data(), count * 2);
    m.memory().read_block(seg, off, bytes);
    return bytes;
}

inline std::int16_t word_at(std::span<const std::uint8_t> b, std::size_t k) {
    return static_cast<std::int16_t>(b[2 * k] | (b[2 * k + 1] << 8));
}
inline void set_word_at(std::span<std::uint8_t> b, std::size_t k, std::int16_t v) {
    b[2 * k] = static_cast<std::uint8_t>(v);
    b[2 * k + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
}

// Runs f(words, first) over count elements from seg:off in blocks of at
// most one segment window, each block read, changed and written back before
// the next is read. Elements past 32768 wrap onto the same window again, so
// a count that large works on them a second time, as element-by-element
// processing in memory order does.
template <class F>
void for_each_block(Machine& m, std::uint16_t seg, std::uint16_t off, std::uint32_t count, F&& f) {
    std::uint32_t first = 0;
    while (count > 0) {
        const std::uint32_t n = count < kWordsPerWindow ? count : kWordsPerWindow;
        std::span<std::uint8_t> b = load_words(m, seg, off, n);
        f(b, n, first);
        m.memory().write_block(seg, off, b);
        first += n;
        count -= n;
    }
}

}  // namespace keel::num
