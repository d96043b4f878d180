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

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A part's values are looked at through bit masks, 64 values a word, bit k
// of word w telling about value 64w + k.
constexpr std::size_t kMaskWords = (kScreenCells + 63) / 64;
// The part's arrays hold this much past its 2000 values, readable for
// whole vectors and masks; what lies there never reaches the stream.
constexpr std::size_t kPartSlack = 64 + 16;
using PartValues = std::array<std::uint8_t, kScreenCells + kPartSlack>;

constexpr std::size_t kLast = kScreenCells - 1;
constexpr std::uint64_t kLastWordValues = (std::uint64_t{1} << (kScreenCells % 64)) - 1;

struct PartMasks {
    // Value k equals value k + 1 (never for the last value); one word more
    // of zeros, so a word's neighbour can always be read.
    std::array<std::uint64_t, kMaskWords + 1> same;
    // Where a stretch of values copied as they are ends: the first value of
    // four or more alike, an FFh, and the end of the part (bit 2000).
    std::array<std::uint64_t, kMaskWords> stops;
};

#if defined(__SSE2__)
__m128i load16(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
std::uint64_t equal_mask(__m128i a, __m128i b) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
}
// The 64 bits of a word of values, each set where the two vectors agree.
template <class Compare>
std::uint64_t word_mask(const std::uint8_t* p, Compare&& compare) {
    return compare(p) | compare(p + 16) << 16 | compare(p + 32) << 32 | compare(p + 48) << 48;
}
#endif

#if !defined(__SSE2__)
// Bit k set where byte k (from the lowest) of x is zero.
std::uint8_t zero_bytes(std::uint64_t x) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t high = ~(((x & kLow7) + kLow7) | x | kLow7);  // bit 7 of each zero byte
    return static_cast<std::uint8_t>(((high >> 7) * 0x0102040810204080ull) >> 56);
}
std::uint64_t byte_swapped(std::uint64_t x) {
    std::uint64_t out = 0;
    for (int k = 0; k < 8; ++k, x >>= 8) out = out << 8 | (x & 0xFF);
    return out;
}
#endif

// Fills the masks of a part in one pass over its values. The FFh are looked
// for only where the pass saw one, as screens seldom hold them.
void mark_part(const PartValues& values, PartMasks& masks) {
    bool escapes = false;
#if defined(__SSE2__)
    __m128i top = _mm_setzero_si128();
    for (std::size_t w = 0; w < kMaskWords; ++w) {
        const std::uint8_t* p = values.data() + 64 * w;
        masks.same[w] = word_mask(p, [&](const std::uint8_t* at) {
            const __m128i v = load16(at);
            top = _mm_max_epu8(top, v);
            return equal_mask(v, load16(at + 1));
        });
    }
    escapes = _mm_movemask_epi8(_mm_cmpeq_epi8(top, _mm_set1_epi8(static_cast<char>(kEscape)))) != 0;
#else
    // Eight values a step: a value equals its next where their XOR has a
    // zero byte.
    static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
    for (std::size_t w = 0; w < kMaskWords; ++w) {
        std::uint64_t same = 0;
        for (std::size_t k = 0; k < 64; k += 8) {
            const std::uint8_t* p = values.data() + 64 * w + k;
            std::uint64_t here, next;
            std::memcpy(&here, p, 8);
            std::memcpy(&next, p + 1, 8);
            if constexpr (std::endian::native == std::endian::big) {
                here = byte_swapped(here);
                next = byte_swapped(next);
            }
            same |= std::uint64_t{zero_bytes(here ^ next)} << k;
            escapes = escapes || zero_bytes(~here) != 0;
        }
        masks.same[w] = same;
    }
#endif
    masks.same[kLast / 64] &= (std::uint64_t{1} << (kLast % 64)) - 1;
    masks.same[kMaskWords] = 0;
    // Four alike from k on: k, k + 1 and k + 2 each equal their next.
    for (std::size_t w = 0; w < kMaskWords; ++w) {
        const std::uint64_t s = masks.same[w], next = masks.same[w + 1];
        masks.stops[w] = s & (s >> 1 | next << 63) & (s >> 2 | next << 62);
    }
    if (escapes) {
        for (std::size_t w = 0; w < kMaskWords; ++w) {
            const std::uint8_t* p = values.data() + 64 * w;
#if defined(__SSE2__)
            const __m128i escape = _mm_set1_epi8(static_cast<char>(kEscape));
            std::uint64_t found =
                word_mask(p, [&](const std::uint8_t* at) { return equal_mask(load16(at), escape); });
#else
            std::uint64_t found = 0;
            for (std::size_t k = 0; k < 64; ++k) found |= std::uint64_t{p[k] == kEscape} << k;
#endif
            if (w == kMaskWords - 1) found &= kLastWordValues;
            masks.stops[w] |= found;
        }
    }
    masks.stops[kScreenCells / 64] |= std::uint64_t{1} << (kScreenCells % 64);
}

// Copies n values as they are; up to 15 bytes past them may be written.
void copy_values(const std::uint8_t* from, std::size_t n, std::uint8_t* out) {
#if defined(__SSE2__)
    for (std::size_t k = 0; k < n; k += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), load16(from + k));
#else
    std::memcpy(out, from, n);
#endif
}

// Room the stream keeps past its longest, for stores of whole vectors.
constexpr std::size_t kSlack = 32;

// Writes the code of a run of n values v: the literal, repeats of 255 while
// they last, then the rest as one repeat of 3 or more or as 1 or 2
// literals. The rest is chosen without a branch: four bytes are written and
// the stream moves on by those that count, so up to four bytes past the
// code may be written too.
std::uint8_t* put_run(std::uint8_t* out, std::uint8_t v, std::size_t n) {
    const bool escaped = v == kEscape;
    out[0] = v;
    out[1] = kEscapedLiteral;
    out += escaped ? 2 : 1;
    std::size_t more = n - 1;
    for (; more >= kMaxRepeat; more -= kMaxRepeat) {
        *out++ = kEscape;
        *out++ = kMaxRepeat;
    }
    const bool repeat = more >= kShortestRepeat;
    // 1 or 2 literals: v v, or FFh 00h FFh 00h.
    const std::uint8_t second = escaped ? kEscapedLiteral : v;
    out[0] = repeat ? kEscape : v;
    out[1] = repeat ? static_cast<std::uint8_t>(more) : second;
    out[2] = v;
    out[3] = second;
    return out + (repeat ? 2 : more * (escaped ? 2 : 1));
}

// Encodes one part of 2000 values and returns the end of what it wrote.
// Each run of equal values is its first value as a literal, then its
// further copies as repeats of 255 as long as they last, and the rest as a
// repeat of 3 or more or as 1 or 2 literals: what counting the copies one by
// one, a repeat of 255 written each time the count reaches it, gives. Runs
// of up to three values other than FFh come out as they are, so the
// stretches between the stops are copied whole; a stop starts a run, whose
// end is the first value that differs from its next.
std::uint8_t* encode_part(const PartValues& values, std::uint8_t* out) {
    PartMasks masks;
    mark_part(values, masks);
    // The walk keeps the word it is in, so that the next word it reads does
    // not wait for the bit it found last.
    std::size_t i = 0, w = 0;
    std::uint64_t ahead = ~std::uint64_t{0};  // the bits of word w from i on
    for (;;) {
        std::uint64_t stops = masks.stops[w] & ahead;
        while (stops == 0) stops = masks.stops[++w];
        const auto stop_bit = static_cast<unsigned>(std::countr_zero(stops));
        const std::size_t stop = 64 * w + stop_bit;
        copy_values(values.data() + i, stop - i, out);
        out += stop - i;
        if (stop == kScreenCells) return out;
        std::uint64_t ends = ~masks.same[w] & ~std::uint64_t{0} << stop_bit;
        while (ends == 0) ends = ~masks.same[++w];
        const auto last_bit = static_cast<unsigned>(std::countr_zero(ends));
        const std::size_t last = 64 * w + last_bit;
        out = put_run(out, values[stop], last + 1 - stop);
        i = last + 1;
        ahead = ~std::uint64_t{0} << last_bit << 1;
    }
}

// The characters and the attributes of a screen's cells, each part apart.
void split_cells(const std::uint8_t* screen, std::uint8_t* characters, std::uint8_t* attributes) {
#if defined(__SSE2__)
    static_assert(kScreenCells % 16 == 0);
    const __m128i low_bytes = _mm_set1_epi16(0x00FF);
    for (std::size_t k = 0; k < kScreenCells; k += 16) {
        const __m128i a = load16(screen + 2 * k), b = load16(screen + 2 * k + 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(characters + k),
                         _mm_packus_epi16(_mm_and_si128(a, low_bytes), _mm_and_si128(b, low_bytes)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(attributes + k),
                         _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
    }
#else
    for (std::size_t k = 0; k < kScreenCells; ++k) {
        characters[k] = screen[2 * k];
        attributes[k] = screen[2 * k + 1];
    }
#endif
}

}  // namespace

void SCRUNCH(Machine& m, IntegerRef screen_segment, IntegerRef screen_offset, IntegerRef output_segment,
             IntegerRef output_offset, IntegerRef length) {
    // The whole screen is split into its parts before the stream is
    // written, so a stream written over its own screen still encodes the
    // screen as it was. Where the screen lies in one piece the parts come
    // straight out of it; else its pieces are gathered first.
    PartValues characters, attributes;
    std::array<std::uint8_t, kScreenBytes> gathered;
    std::size_t filled = 0;
    m.memory().scan(screen_segment.word(m), screen_offset.word(m), kScreenBytes,
                    [&](std::span<const std::uint8_t> piece) {
                        if (piece.size() == kScreenBytes) {
                            split_cells(piece.data(), characters.data(), attributes.data());
                            return;
                        }
                        std::memcpy(gathered.data() + filled, piece.data(), piece.size());
                        filled += piece.size();
                        if (filled == kScreenBytes)
                            split_cells(gathered.data(), characters.data(), attributes.data());
                    });
    std::array<std::uint8_t, kMaxStream + kSlack> stream;
    std::fill(characters.begin() + kScreenCells, characters.end(), 0);
    std::fill(attributes.begin() + kScreenCells, attributes.end(), 0);
    std::uint8_t* end = encode_part(characters, stream.data());
    end = encode_part(attributes, end);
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
