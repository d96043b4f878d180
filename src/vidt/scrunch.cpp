// SCRUNCH and UNSCRUNCH: a saved 80x25 screen as a run-length coded byte
// stream and back. Programs store the stream, so its format is fixed: the
// 2000 character bytes, then the 2000 attribute bytes, each part a run of
// items
//
//   b        (b != FFh)  the value b
//   FFh 00h              the value FFh
//   FFh n    (n 1-255)   n more copies of the value before
//
// with no header and nothing between the parts. The encoder writes repeats
// of 3 to 255 only, so each part starts with a literal.

#include <array>
#include <bit>
#include <cstring>

#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace {

using namespace vidt;

constexpr std::uint8_t kEscape = 0xFF;
constexpr std::uint8_t kEscapedLiteral = 0x00;
constexpr std::uint8_t kMaxRepeat = 255;
constexpr std::uint8_t kShortestRepeat = 3;
constexpr std::size_t kMaxStream = 2 * kScreenBytes;

// Writes a literal: FFh as the escaped pair.
std::uint8_t* literal(std::uint8_t* out, std::uint8_t b) {
    *out++ = b;
    if (b == kEscape) *out++ = kEscapedLiteral;
    return out;
}

// The pending run of k further copies of the previous value: as literals
// when there are 1 or 2, as a repeat from 3 up.
std::uint8_t* end_run(std::uint8_t* out, std::uint8_t previous, unsigned k) {
    if (k >= kShortestRepeat) {
        *out++ = kEscape;
        *out++ = static_cast<std::uint8_t>(k);
    } else {
        for (unsigned i = 0; i < k; ++i) out = literal(out, previous);
    }
    return out;
}

// The number of bytes equal to values[i] from i on, at most to the end.
std::size_t run_length(const std::uint8_t* values, std::size_t i, std::size_t end) {
    const std::uint8_t v = values[i];
    std::size_t j = i + 1;
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t all_v = 0x0101010101010101ull * v;
        for (; j + 8 <= end; j += 8) {
            std::uint64_t w;
            std::memcpy(&w, values + j, 8);
            if (const std::uint64_t diff = w ^ all_v)
                return j + static_cast<std::size_t>(std::countr_zero(diff) / 8) - i;
        }
    }
    while (j < end && values[j] == v) ++j;
    return j - i;
}

// Encodes one part of 2000 values and returns the end of what it wrote.
// Each run of equal values is its first value as a literal, then its
// further copies as repeats of 255 as long as they last, and the rest as a
// repeat of 3 or more or as 1 or 2 literals: what counting the copies one by
// one, a repeat of 255 written each time the count reaches it, gives.
std::uint8_t* encode_part(const std::uint8_t* values, std::uint8_t* out) {
    for (std::size_t i = 0; i < kScreenCells;) {
        const std::uint8_t v = values[i];
        const std::size_t n = run_length(values, i, kScreenCells);
        out = literal(out, v);
        std::size_t more = n - 1;
        for (; more >= kMaxRepeat; more -= kMaxRepeat) {
            *out++ = kEscape;
            *out++ = kMaxRepeat;
        }
        out = end_run(out, v, static_cast<unsigned>(more));
        i += n;
    }
    return out;
}

}  // namespace

void SCRUNCH(Machine& m, IntegerRef screen_segment, IntegerRef screen_offset, IntegerRef output_segment,
             IntegerRef output_offset, IntegerRef length) {
    // The whole screen is read before the stream is written, so a stream
    // written over its own screen still encodes the screen as it was.
    std::array<std::uint8_t, kScreenBytes> screen;
    m.memory().read_block(screen_segment.word(m), screen_offset.word(m), screen);
    std::array<std::uint8_t, kMaxStream> stream;
    std::array<std::uint8_t, kScreenCells> characters, attributes;
    for (std::size_t k = 0; k < kScreenCells; ++k) {
        characters[k] = screen[2 * k];
        attributes[k] = screen[2 * k + 1];
    }
    std::uint8_t* end = encode_part(characters.data(), stream.data());
    end = encode_part(attributes.data(), end);
    const auto size = static_cast<std::size_t>(end - stream.data());
    m.memory().write_block(output_segment.word(m), output_offset.word(m), std::span(stream.data(), size));
    length.set_word(m, static_cast<std::uint16_t>(size));
}

void UNSCRUNCH(Machine& m, IntegerRef screen_segment, IntegerRef screen_offset, IntegerRef input_segment,
               IntegerRef input_offset) {
    Memory& mem = m.memory();
    const std::uint16_t in_segment = input_segment.word(m);
    std::uint16_t in = input_offset.word(m);
    auto next = [&] { return mem.read8(in_segment, in++); };
    // The screen is built here and stored whole. A repeat that would run
    // past the end of its part stops there instead of writing beyond the
    // 4000 bytes.
    std::array<std::uint8_t, kScreenBytes> screen{};
    for (std::size_t part = 0; part < 2; ++part) {
        std::uint8_t previous = 0;
        std::size_t stored = 0;
        while (stored < kScreenCells) {
            const std::uint8_t b = next();
            if (b != kEscape) {
                screen[2 * stored++ + part] = previous = b;
                continue;
            }
            const std::uint8_t n = next();
            if (n == kEscapedLiteral) {
                screen[2 * stored++ + part] = previous = kEscape;
                continue;
            }
            for (unsigned i = 0; i < n && stored < kScreenCells; ++i) screen[2 * stored++ + part] = previous;
        }
    }
    mem.write_block(screen_segment.word(m), screen_offset.word(m), screen);
}

}  // namespace keel
