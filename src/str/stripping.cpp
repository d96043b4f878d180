// STRIPBLANKS, STRIPSPACES, STRIPCHAR and STRIPRANGE: removing characters
// from a text in place. The kept characters move to the front and the new
// length comes back in an INTEGER; the bytes after it carry no meaning.

#include <algorithm>
#include <array>
#include <cstdint>

#include "str/routines.hpp"
#include "str/work_buffer.hpp"

namespace keel {
namespace {

constexpr std::uint8_t kLeading = 0x01;
constexpr std::uint8_t kTrailing = 0x02;
constexpr std::uint8_t kSpace = 0x20;

constexpr bool is_blank(std::uint8_t c) { return c <= kSpace; }
constexpr bool is_space(std::uint8_t c) { return c == kSpace; }

template <bool (*Blank)(std::uint8_t)>
void strip(Machine& m, StringRef text, std::uint8_t flags, IntegerRef new_length) {
    TextBlock t = text.text(m);
    std::uint16_t n = t.length;
    if (n != 0 && (flags & (kLeading | kTrailing)) != 0) {
        std::span<std::uint8_t> bytes = str::load(m, t);
        if (flags & kLeading) {
            auto first = std::find_if_not(bytes.begin(), bytes.end(), Blank);
            const auto skipped = static_cast<std::uint16_t>(first - bytes.begin());
            if (skipped == n) return new_length.set_word(m, 0);
            if (skipped != 0) {
                n = static_cast<std::uint16_t>(n - skipped);
                m.memory().copy(t.segment, t.offset, t.segment, static_cast<std::uint16_t>(t.offset + skipped), n);
                bytes = bytes.subspan(skipped);
            }
        }
        if (flags & kTrailing) {
            while (n > 0 && Blank(bytes[n - 1u])) --n;
        }
    }
    new_length.set_word(m, n);
}

// Removes every byte marked in the set, keeping the order of the others.
void remove_marked(Machine& m, const TextBlock& t, const std::array<bool, 256>& marked, IntegerRef new_length) {
    std::span<std::uint8_t> bytes = str::load(m, t);
    auto end = std::remove_if(bytes.begin(), bytes.end(), [&](std::uint8_t c) { return marked[c]; });
    const auto kept = static_cast<std::uint16_t>(end - bytes.begin());
    if (kept != t.length) str::store(m, t, bytes.first(kept));
    new_length.set_word(m, kept);
}

}  // namespace

void STRIPBLANKS(Machine& m, StringRef text, IntegerRef flags, IntegerRef new_length) {
    strip<is_blank>(m, text, flags.byte(m), new_length);
}

void STRIPSPACES(Machine& m, StringRef text, WordValue flags, IntegerRef new_length) {
    strip<is_space>(m, text, static_cast<std::uint8_t>(flags.value), new_length);
}

// Removing the listed characters one after another, each wherever it
// occurs, leaves the same text as removing every listed character in one
// pass. The list is read before the text changes.
void STRIPCHAR(Machine& m, StringRef text, StringRef characters, IntegerRef new_length) {
    TextBlock t = text.text(m);
    TextBlock list = characters.text(m);
    if (t.length == 0 || list.length == 0) return new_length.set_word(m, t.length);
    std::array<bool, 256> marked{};
    m.memory().scan(list.segment, list.offset, list.length, [&](std::span<const std::uint8_t> bytes) {
        for (std::uint8_t c : bytes) marked[c] = true;
    });
    remove_marked(m, t, marked, new_length);
}

void STRIPRANGE(Machine& m, StringRef text, IntegerRef low, IntegerRef high, IntegerRef new_length) {
    TextBlock t = text.text(m);
    const std::uint8_t lo = low.byte(m), hi = high.byte(m);
    if (t.length == 0 || lo > hi) return new_length.set_word(m, t.length);
    std::array<bool, 256> marked{};
    for (unsigned c = lo; c <= hi; ++c) marked[c] = true;
    remove_marked(m, t, marked, new_length);
}

}  // namespace keel
