// BSQ, BUSQLEN, BUSQ and CRUNCH: packing runs of spaces into codes, and
// collapsing runs of one character.
//
// The packed text is a byte format that programs store:
//   00h-7Fh   that character
//   80h n     (n AND 7Fh) + 3 spaces
//   81h-FFh   the character (byte AND 7Fh) followed by one space

#include <cstdint>

#include "str/routines.hpp"
#include "str/work_buffer.hpp"

namespace keel {
namespace {

constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kRunCode = 0x80;
constexpr std::uint8_t kTopBit = 0x80;
constexpr std::uint8_t kCountMask = 0x7F;
constexpr std::uint8_t kTwoSpaces = kSpace | kTopBit;  // A0h
constexpr std::size_t kShortestRun = 3;
constexpr std::size_t kLongestRun = kShortestRun + kCountMask;  // 130

// Writes the codes for a run of k >= 2 spaces. A run longer than one code
// holds is split into codes of at most 130 spaces, never leaving a single
// space over (which has no code of its own after a run code), so that every
// run unpacks to its own length. Each code stands for at least two spaces
// and takes at most two bytes, so the writer never passes the reader.
std::size_t put_run(std::span<std::uint8_t> out, std::size_t w, std::size_t k) {
    while (k > kLongestRun) {
        const std::size_t part = (k - kLongestRun == 1) ? kLongestRun - 1 : kLongestRun;
        out[w++] = kRunCode;
        out[w++] = static_cast<std::uint8_t>(kRunCode + (part - kShortestRun));
        k -= part;
    }
    if (k == 2) {
        out[w++] = kTwoSpaces;
    } else {
        out[w++] = kRunCode;
        out[w++] = static_cast<std::uint8_t>(kRunCode + (k - kShortestRun));
    }
    return w;
}

}  // namespace

void BSQ(Machine& m, StringRef text, IntegerRef packed_length) {
    TextBlock t = text.text(m);
    std::span<std::uint8_t> b = str::load(m, t);
    const std::size_t n = b.size();
    std::size_t r = 0, w = 0;
    while (r < n) {
        if (b[r] != kSpace) {
            b[w++] = b[r++];
            continue;
        }
        std::size_t k = 0;
        while (r < n && b[r] == kSpace) ++r, ++k;
        if (k == 1) {
            if (w == 0)
                b[w++] = kSpace;  // a single space at the very start stays
            else
                b[w - 1] |= kTopBit;
        } else {
            w = put_run(b, w, k);
        }
    }
    str::store(m, t, b.first(w));
    packed_length.set_word(m, static_cast<std::uint16_t>(w));
}

void BUSQLEN(Machine& m, StringRef packed, IntegerRef length) {
    std::span<const std::uint8_t> p = str::load(m, packed.text(m));
    std::uint16_t total = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] < kRunCode) {
            total = static_cast<std::uint16_t>(total + 1);
        } else if (p[i] > kRunCode) {
            total = static_cast<std::uint16_t>(total + 2);
        } else {
            if (i + 1 == p.size()) return length.set(m, -1);  // ends inside a run code
            total = static_cast<std::uint16_t>(total + (p[++i] & kCountMask) + kShortestRun);
        }
    }
    length.set_word(m, total);
}

// The unpacked text is written from the first byte of the second string's
// text and never past its length, so a string shorter than BUSQLEN gets the
// first part of the text. A run code cut off at the end unpacks to nothing.
void BUSQ(Machine& m, StringRef packed, StringRef text) {
    std::span<const std::uint8_t> p = str::load(m, packed.text(m), 0);
    TextBlock t = text.text(m);
    std::span<std::uint8_t> out = str::load(m, t, 1);
    std::size_t w = 0;
    auto put = [&](std::uint8_t c) {
        if (w < out.size()) out[w++] = c;
    };
    for (std::size_t i = 0; i < p.size() && w < out.size(); ++i) {
        const std::uint8_t c = p[i];
        if (c < kRunCode) {
            put(c);
        } else if (c > kRunCode) {
            put(static_cast<std::uint8_t>(c & kCountMask));
            put(kSpace);
        } else if (i + 1 < p.size()) {
            const std::size_t k = (p[++i] & kCountMask) + kShortestRun;
            for (std::size_t s = 0; s < k; ++s) put(kSpace);
        }
    }
    str::store(m, t, out.first(w));
}

void CRUNCH(Machine& m, StringRef text, StringRef character, IntegerRef new_length) {
    TextBlock t = text.text(m), ch = character.text(m);
    if (ch.length == 0 || t.length <= 1) return new_length.set_word(m, t.length);
    const std::uint8_t c = m.memory().read8(ch.segment, ch.offset);
    std::span<std::uint8_t> b = str::load(m, t);
    std::size_t w = 1;
    for (std::size_t r = 1; r < b.size(); ++r) {
        if (b[r] == c && b[w - 1] == c) continue;
        b[w++] = b[r];
    }
    if (w != b.size()) str::store(m, t, b.first(w));
    new_length.set_word(m, static_cast<std::uint16_t>(w));
}

}  // namespace keel
