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

#if defined(__SSE2__)
__m128i load16(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
std::uint32_t equal_mask(__m128i a, __m128i b) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
}
#endif

// The number of bytes equal to values[i] from i on, at most to the end.
std::size_t run_length(const std::uint8_t* values, std::size_t i, std::size_t end) {
    const std::uint8_t v = values[i];
    std::size_t j = i + 1;
#if defined(__SSE2__)
    // 32 bytes a step: the first that differs is the first clear bit.
    const __m128i all_v = _mm_set1_epi8(static_cast<char>(v));
    for (; j + 32 <= end; j += 32) {
        const std::uint32_t same =
            equal_mask(load16(values + j), all_v) | equal_mask(load16(values + j + 16), all_v) << 16;
        if (same != 0xFFFFFFFFu) return j + static_cast<std::size_t>(std::countr_one(same)) - i;
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t all_v = 0x0101010101010101ull * v;
        for (; j + 8 <= end; j += 8) {
            std::uint64_t w;
            std::memcpy(&w, values + j, 8);
            if (const std::uint64_t diff = w ^ all_v)
                return j + static_cast<std::size_t>(std::countr_zero(diff) / 8) - i;
        }
    }
#endif
    while (j < end && values[j] == v) ++j;
    return j - i;
}

// Room the stream keeps past its longest, for stores of whole vectors.
constexpr std::size_t kSlack = 32;

// Where a stretch of values copied as they are ends, and the length of the
// run that starts there where the scan already knows it (else 0).
struct StretchEnd {
    std::size_t at;
    std::size_t run;
};

// Values up to three alike and other than FFh are their own code, so a
// stretch of them is copied as it is. This copies the stretch from i (the
// start of a run) to out and returns where it ends: at the first FFh, at
// the start of the first run of four or more equal values, or at end. Up to
// kSlack bytes past the stretch's copy may be written too.
StretchEnd copy_verbatim(const std::uint8_t* values, std::size_t i, std::size_t end, std::uint8_t* out) {
    std::size_t j = i;
#if defined(__SSE2__)
    // 32 values at a time: bit k of same is set where value k equals value
    // k + 1, so a run of four starts where three such bits follow one
    // another; the last two bits lack the neighbours that would tell, so
    // each step trusts 30 positions. The 32 values are stored as they are
    // read, and what follows the stretch is written over later. A run that
    // starts in the window and ends before its last value is measured from
    // the same bits.
    constexpr std::size_t kStep = 30;
    constexpr std::uint32_t kTrusted = (1u << kStep) - 1;
    const __m128i escape = _mm_set1_epi8(static_cast<char>(kEscape));
    for (; j + 33 <= end; j += kStep) {
        const __m128i low = load16(values + j), high = load16(values + j + 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (j - i)), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (j - i) + 16), high);
        const std::uint32_t same =
            equal_mask(low, load16(values + j + 1)) | equal_mask(high, load16(values + j + 17)) << 16;
        const std::uint32_t escapes = equal_mask(low, escape) | equal_mask(high, escape) << 16;
        if (const std::uint32_t stop = ((same & (same >> 1) & (same >> 2)) | escapes) & kTrusted) {
            const auto k = static_cast<unsigned>(std::countr_zero(stop));
            const auto alike = static_cast<unsigned>(std::countr_one(same >> k));
            return {j + k, k + alike < 32 ? alike + 1 : 0};
        }
    }
#endif
    for (; j < end; ++j) {
        const std::uint8_t v = values[j];
        if (v == kEscape || (j + 3 < end && values[j + 1] == v && values[j + 2] == v && values[j + 3] == v))
            break;
        out[j - i] = v;
    }
    return {j, 0};
}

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
// of up to three values other than FFh come out as they are, so a stretch
// of those is copied whole.
std::uint8_t* encode_part(const std::uint8_t* values, std::uint8_t* out) {
    for (std::size_t i = 0; i < kScreenCells;) {
        const StretchEnd plain = copy_verbatim(values, i, kScreenCells, out);
        out += plain.at - i;
        i = plain.at;
        if (i == kScreenCells) break;
        const std::size_t n = plain.run ? plain.run : run_length(values, i, kScreenCells);
        out = put_run(out, values[i], n);
        i += n;
    }
    return out;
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
    // The whole screen is read before the stream is written, so a stream
    // written over its own screen still encodes the screen as it was.
    std::array<std::uint8_t, kScreenBytes> screen;
    m.memory().read_block(screen_segment.word(m), screen_offset.word(m), screen);
    std::array<std::uint8_t, kMaxStream + kSlack> stream;
    std::array<std::uint8_t, kScreenCells> characters, attributes;
    split_cells(screen.data(), characters.data(), attributes.data());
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
