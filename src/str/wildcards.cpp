// MATCHFILE: whether a file name matches a DOS wildcard pattern. Both are
// expanded into the 8.3 field DOS itself uses for FCB-style matching, and the
// fields are compared position by position.

#include <array>
#include <cstdint>

#include "frame/library_data.hpp"
#include "str/routines.hpp"
#include "str/work_buffer.hpp"

namespace keel {
namespace {

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::size_t kFieldLength = kNameLength + 1 + kExtensionLength;
constexpr std::uint8_t kDot = '.';
constexpr std::uint8_t kStar = '*';
constexpr std::uint8_t kQuestion = '?';
constexpr std::uint8_t kAbsent = 0;

using Field = std::array<std::uint8_t, kFieldLength>;
static_assert(sizeof(Field) == sizeof(LibraryData::match_pattern));
static_assert(sizeof(Field) == sizeof(LibraryData::match_name));

// Fills a wildcard field from a text: 8 name positions, a full stop, then 3
// extension positions; positions the text does not fill hold 0.
Field expand(std::span<const std::uint8_t> text) {
    Field f{};
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skip_past_dot = [&] {
        while (i < n && text[i] != kDot) ++i;
        if (i < n) ++i;
    };
    for (std::size_t pos = 0; pos < kNameLength;) {
        if (i == n) break;  // the rest stays 0
        const std::uint8_t c = text[i];
        if (c == kDot) {
            // A leading full stop stands for any name.
            if (i == 0)
                for (std::size_t k = 0; k < kNameLength; ++k) f[k] = kStar;
            ++i;
            break;
        }
        if (c == kStar) {
            for (std::size_t k = pos; k < kNameLength; ++k) f[k] = kStar;
            skip_past_dot();
            break;
        }
        f[pos++] = c;
        ++i;
        if (pos == kNameLength) skip_past_dot();
    }
    f[kNameLength] = kDot;
    for (std::size_t pos = 0; pos < kExtensionLength && i < n; ++pos, ++i) {
        const std::uint8_t c = text[i];
        if (c == kDot) break;
        if (c == kStar) {
            for (std::size_t k = pos; k < kExtensionLength; ++k) f[kNameLength + 1 + k] = kStar;
            break;
        }
        f[kNameLength + 1 + pos] = c;
    }
    return f;
}

constexpr bool position_matches(std::uint8_t pattern, std::uint8_t name) {
    if (pattern == kStar) return true;
    if (pattern == kQuestion) return name != kAbsent;
    return pattern == name;
}

// Expands a text into the working field at `area` of the library data.
Field expand_into(Machine& m, StringRef s, std::uint16_t area) {
    const Field f = expand(str::load(m, s.text(m)));
    m.memory().write_block(data_segment(m), area, f);
    return f;
}

}  // namespace

void MATCHFILE(Machine& m, StringRef pattern, StringRef name, IntegerRef match) {
    const Field p = expand_into(m, pattern, KEEL_LIBDATA(match_pattern));
    const Field f = expand_into(m, name, KEEL_LIBDATA(match_name));
    bool all = true;
    for (std::size_t k = 0; k < kFieldLength; ++k) all = all && position_matches(p[k], f[k]);
    match.set(m, all ? -1 : 0);
}

}  // namespace keel
