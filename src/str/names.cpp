// SOUNDEX and BICKEL: phonetic codes and shared-letter scores of names.

#include <cstdint>

#include "frame/library_data.hpp"
#include "str/routines.hpp"

namespace keel {
namespace {

// Soundex digit of each letter A-Z.
constexpr char kSoundexCodes[] = "01230120022455012623010202";
// One digit for each of the 26 letters plus the terminating zero, so that c - 'A' always indexes a
// digit.
static_assert(sizeof kSoundexCodes == 27);

constexpr std::uint8_t capital(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - ('a' - 'A')) : c;
}
constexpr bool is_capital(std::uint8_t c) {
    return c >= 'A' && c <= 'Z';
}

// Sets the flag bit of every letter of a name in BICKEL's letter flags.
void mark_letters(Machine& m, TextBlock name, std::uint8_t bit) {
    Memory& mem = m.memory();
    for (std::uint16_t i = 0; i < name.length; ++i) {
        std::uint8_t c = capital(mem.read8(name.segment, static_cast<std::uint16_t>(name.offset + i)));
        if (!is_capital(c)) continue;
        const std::uint16_t flag_at = static_cast<std::uint16_t>(kFilenameOffset + (c - 'A'));
        // The bit is ORed in, so a repeated letter changes nothing and the other name's bit
        // survives.
        mem.write8(name.segment, flag_at, static_cast<std::uint8_t>(mem.read8(name.segment, flag_at) | bit));
    }
}

}  // namespace

void SOUNDEX(Machine& m, StringRef text, StringRef code, IntegerRef length) {
    TextBlock t = text.text(m);
    TextBlock out = code.text(m);
    Memory& mem = m.memory();
    std::uint8_t previous = 0;
    std::uint16_t count = 0;
    for (std::uint16_t i = 0; i < t.length; ++i) {
        std::uint8_t c = capital(mem.read8(t.segment, static_cast<std::uint16_t>(t.offset + i)));
        if (!is_capital(c)) {
            previous = c;
            continue;
        }
        const std::uint8_t d = static_cast<std::uint8_t>(kSoundexCodes[c - 'A']);
        if (d != '0' && d != previous) {
            // The digits beyond the code string's length are counted but not
            // written: a code string that is too short keeps its neighbours.
            if (count < out.length)
                mem.write8(out.segment, static_cast<std::uint16_t>(out.offset + count), d);
            ++count;
        }
        previous = d;
    }
    length.set_word(m, count);
}

// Adds up the weights of the letters whose flag ends with both bits set. A letter counts once
// however often it occurs, and capitals and small letters count alike.
void BICKEL(Machine& m, StringRef first, StringRef second, IntegerRef score) {
    constexpr std::uint8_t kInFirst = 1, kInSecond = 2, kInBoth = kInFirst | kInSecond;
    const std::uint16_t ds = data_segment(m);
    Memory& mem = m.memory();
    // The flags borrow the 26 bytes at kFilenameOffset, whose former contents are lost. They must
    // start at zero because mark_letters only adds bits.
    mem.fill(ds, kFilenameOffset, 26, 0);
    TextBlock a = first.text(m);
    if (a.length == 0) return score.set(m, 0);
    mark_letters(m, a, kInFirst);
    TextBlock b = second.text(m);
    if (b.length == 0) return score.set(m, 0);
    mark_letters(m, b, kInSecond);
    // Cannot overflow: 26 weights of at most 255 make 6630.
    std::int16_t sum = 0;
    for (std::uint16_t letter = 0; letter < 26; ++letter) {
        if (mem.read8(ds, static_cast<std::uint16_t>(kFilenameOffset + letter)) == kInBoth)
            sum = static_cast<std::int16_t>(
                sum + mem.read8(ds, static_cast<std::uint16_t>(KEEL_LIBDATA(letter_weights) + letter)));
    }
    score.set(m, sum);
}

}  // namespace keel
