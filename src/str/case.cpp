// UPCASE, LOCASE, UPCASE1 and LOCASE1: case conversion in place, plain ASCII
// or with the accented letters of code page 437.

#include <cstdint>

#include "platform/dos/codes.hpp"
#include "str/routines.hpp"

namespace keel {
namespace {

constexpr std::uint8_t kCaseBit = 0x20;
constexpr std::uint8_t kFirstHighByte = 0x80;

// A (from, to) pair of the accented-letter tables, ended by a pair of zeros.
struct LetterPair {
    std::uint8_t from;
    std::uint8_t to;
};

// Code page 437: small accented letter, then its capital.
constexpr LetterPair kUpcasePairs[] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                       {0x86, 0x8F}, {0x94, 0x99}, {0xA4, 0xA5}, {0, 0}};
constexpr LetterPair kLocasePairs[] = {{0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82}, {0x8E, 0x84},
                                       {0x8F, 0x86}, {0x99, 0x94}, {0xA5, 0xA4}, {0, 0}};

constexpr std::uint8_t kFirstCountryCaseDos = 5;

constexpr std::uint8_t upper(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c & ~kCaseBit) : c;
}
constexpr std::uint8_t lower(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c | kCaseBit) : c;
}

constexpr std::uint8_t look_up(const LetterPair* pairs, std::uint8_t c) {
    for (const LetterPair* p = pairs; p->from != 0; ++p)
        if (p->from == c) return p->to;
    return c;
}

template <std::uint8_t (*Convert)(std::uint8_t)>
void convert(Machine& m, StringRef text) {
    TextBlock t = text.text(m);
    m.memory().modify(t.segment, t.offset, t.length, [](std::span<std::uint8_t> bytes) {
        for (std::uint8_t& b : bytes) b = Convert(b);
    });
}

constexpr std::uint8_t upper_accented(std::uint8_t c) {
    return c < kFirstHighByte ? upper(c) : look_up(kUpcasePairs, c);
}
constexpr std::uint8_t lower_accented(std::uint8_t c) {
    return c < kFirstHighByte ? lower(c) : look_up(kLocasePairs, c);
}

}  // namespace

void UPCASE(Machine& m, StringRef text) { convert<upper>(m, text); }

void LOCASE(Machine& m, StringRef text) { convert<lower>(m, text); }

void UPCASE1(Machine& m, StringRef text) {
    TextBlock t = text.text(m);
    if (t.length == 0) return;
    Registers r = m.cpu();
    r.ax = dos::fn::kVersion << 8;
    m.interrupt(dos::kServicesVector, r);
    if (r.al() >= kFirstCountryCaseDos) {
        // DOS converts the text in place by the current country's table; its
        // carry flag is not examined.
        Registers c = m.cpu();
        c.ax = dos::fn::kCountry << 8 | dos::fn::kCapitaliseString;
        c.ds = t.segment;
        c.dx = t.offset;
        c.cx = t.length;
        m.interrupt(dos::kServicesVector, c);
        return;
    }
    convert<upper_accented>(m, text);
}

void LOCASE1(Machine& m, StringRef text) { convert<lower_accented>(m, text); }

}  // namespace keel
