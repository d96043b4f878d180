// STRDEL, STRINS, REPLACE, REVERSE, LROTATE, RROTATE and XLATE: editing a
// text in place without changing its length.

#include <algorithm>
#include <array>
#include <cstdint>

#include "str/routines.hpp"
#include "str/work_buffer.hpp"

namespace keel {
namespace {

constexpr std::uint8_t kSpace = 0x20;
constexpr std::size_t kTableSize = 256;

std::uint16_t at(const TextBlock& t, std::uint16_t index) { return static_cast<std::uint16_t>(t.offset + index); }

}  // namespace

void STRDEL(Machine& m, StringRef text, IntegerRef position) {
    TextBlock t = text.text(m);
    const std::uint16_t p = position.word(m);
    if (p == 0 || p > t.length) return;
    // Bytes p+1..n move to p..n-1 (1-based); byte n becomes a space.
    m.memory().copy(t.segment, at(t, p - 1u), t.segment, at(t, p), static_cast<std::uint32_t>(t.length - p));
    m.memory().write8(t.segment, at(t, t.length - 1u), kSpace);
}

void STRINS(Machine& m, StringRef text, IntegerRef position) {
    TextBlock t = text.text(m);
    const std::uint16_t p = position.word(m);
    if (p == 0 || p > t.length) return;
    // Bytes p..n-1 move to p+1..n (the old byte n is lost); byte p becomes a
    // space.
    m.memory().copy(t.segment, at(t, p), t.segment, at(t, p - 1u), static_cast<std::uint32_t>(t.length - p));
    m.memory().write8(t.segment, at(t, p - 1u), kSpace);
}

// An empty find or replacement string has no first character: the text is
// left as it is rather than changed by whatever byte lies at its offset.
void REPLACE(Machine& m, StringRef text, StringRef find, StringRef replacement) {
    TextBlock t = text.text(m), f = find.text(m), r = replacement.text(m);
    if (t.length == 0 || f.length == 0 || r.length == 0) return;
    const std::uint8_t from = m.memory().read8(f.segment, f.offset);
    const std::uint8_t to = m.memory().read8(r.segment, r.offset);
    m.memory().modify(t.segment, t.offset, t.length, [&](std::span<std::uint8_t> bytes) {
        std::replace(bytes.begin(), bytes.end(), from, to);
    });
}

void REVERSE(Machine& m, StringRef text) {
    TextBlock t = text.text(m);
    if (t.length < 2) return;
    std::span<std::uint8_t> bytes = str::load(m, t);
    std::reverse(bytes.begin(), bytes.end());
    str::store(m, t, bytes);
}

void LROTATE(Machine& m, StringRef text) {
    TextBlock t = text.text(m);
    if (t.length < 2) return;
    std::span<std::uint8_t> bytes = str::load(m, t);
    std::rotate(bytes.begin(), bytes.begin() + 1, bytes.end());
    str::store(m, t, bytes);
}

void RROTATE(Machine& m, StringRef text) {
    TextBlock t = text.text(m);
    if (t.length < 2) return;
    std::span<std::uint8_t> bytes = str::load(m, t);
    std::rotate(bytes.begin(), bytes.end() - 1, bytes.end());
    str::store(m, t, bytes);
}

// The table is read as 256 bytes from its text's offset, whatever its
// length (the caller passes 256 characters), and before the text changes,
// so that a table that shares bytes with the text is read as it was.
void XLATE(Machine& m, StringRef text, StringRef table) {
    TextBlock t = text.text(m), x = table.text(m);
    if (t.length == 0 || x.length == 0) return;
    std::array<std::uint8_t, kTableSize> map;
    m.memory().read_block(x.segment, x.offset, map);
    m.memory().modify(t.segment, t.offset, t.length, [&](std::span<std::uint8_t> bytes) {
        for (std::uint8_t& b : bytes) b = map[b];
    });
}

}  // namespace keel
