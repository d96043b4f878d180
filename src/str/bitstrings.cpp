// ANDST, ORST, XORST, MULTIAND, MULTIOR, MULTIXOR, SHLST and SHRST: a string
// taken as raw bytes, combined bytewise or shifted as one long bit string
// (each byte most significant bit first).

#include <algorithm>
#include <cstdint>
#include <functional>

#include "str/routines.hpp"
#include "str/work_buffer.hpp"

namespace keel {
namespace {

template <class Op>
void combine(Machine& m, StringRef target, StringRef source, Op op) {
    TextBlock t = target.text(m), s = source.text(m);
    // Empty strings or strings of different lengths leave the target as it was; nothing is padded
    // or cut to fit.
    if (t.length == 0 || t.length != s.length) return;
    // The source is read before the target changes.
    std::span<const std::uint8_t> src = str::load(m, s, 1);
    // The index lives outside the lambda, so the source position carries on if modify passes the
    // target in more than one span.
    std::size_t i = 0;
    m.memory().modify(t.segment, t.offset, t.length, [&](std::span<std::uint8_t> bytes) {
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(op(b, src[i++]));
    });
}

template <class Op>
void with_byte(Machine& m, StringRef text, IntegerRef value, Op op) {
    TextBlock t = text.text(m);
    // Read once before the pass, so a value that shares memory with the text cannot change
    // part-way through.
    const std::uint8_t v = value.byte(m);
    m.memory().modify(t.segment, t.offset, t.length, [&](std::span<std::uint8_t> bytes) {
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(op(b, v));
    });
}

enum class Direction { kLeft, kRight };

template <Direction D>
void shift(Machine& m, StringRef bits, IntegerRef count) {
    TextBlock t = bits.text(m);
    const std::uint16_t c = count.word(m);
    if (c == 0 || t.length == 0) return;
    // Splits the count into whole bytes and leftover bits: 12 gives q = 1 and r = 4. Bytes move
    // first, then bits, so a left shift turns 12 34 56h into 34 56 00h and then 45 60 00h.
    const std::size_t n = t.length, q = c / 8u;
    const unsigned r = c % 8u;
    std::span<std::uint8_t> b = str::load(m, t);
    // Tested first because the copies below need q < n; a larger q would take their iterators
    // outside the buffer.
    if (q >= n) {
        std::fill(b.begin(), b.end(), 0);
    } else if constexpr (D == Direction::kLeft) {
        if (q > 0) {
            std::copy(b.begin() + static_cast<std::ptrdiff_t>(q), b.end(), b.begin());
            std::fill(b.end() - static_cast<std::ptrdiff_t>(q), b.end(), 0);
        }
        if (r > 0) {
            // Runs upwards because each byte takes its low bits from the next one, which must
            // still be unshifted.
            for (std::size_t i = 0; i + 1 < n; ++i)
                b[i] = static_cast<std::uint8_t>((b[i] << r) | (b[i + 1] >> (8 - r)));
            b[n - 1] = static_cast<std::uint8_t>(b[n - 1] << r);
        }
    } else {
        if (q > 0) {
            // The destination overlaps the source higher up, so the copy starts at the end; a
            // forward copy would overwrite bytes still to be moved.
            std::copy_backward(b.begin(), b.end() - static_cast<std::ptrdiff_t>(q), b.end());
            std::fill(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(q), 0);
        }
        if (r > 0) {
            // Runs downwards so that the byte before is still unshifted. For a count of 12, 00 12
            // 34h becomes 00 01 23h here.
            for (std::size_t i = n - 1; i > 0; --i)
                b[i] = static_cast<std::uint8_t>((b[i] >> r) | (b[i - 1] << (8 - r)));
            b[0] = static_cast<std::uint8_t>(b[0] >> r);
        }
    }
    str::store(m, t, b);
}

}  // namespace

void ANDST(Machine& m, StringRef target, StringRef source) { combine(m, target, source, std::bit_and<>{}); }
void ORST(Machine& m, StringRef target, StringRef source) { combine(m, target, source, std::bit_or<>{}); }
void XORST(Machine& m, StringRef target, StringRef source) { combine(m, target, source, std::bit_xor<>{}); }

void MULTIAND(Machine& m, StringRef text, IntegerRef value) { with_byte(m, text, value, std::bit_and<>{}); }
void MULTIOR(Machine& m, StringRef text, IntegerRef value) { with_byte(m, text, value, std::bit_or<>{}); }
void MULTIXOR(Machine& m, StringRef text, IntegerRef value) { with_byte(m, text, value, std::bit_xor<>{}); }

void SHLST(Machine& m, StringRef bits, IntegerRef count) { shift<Direction::kLeft>(m, bits, count); }
void SHRST(Machine& m, StringRef bits, IntegerRef count) { shift<Direction::kRight>(m, bits, count); }

}  // namespace keel
