// CIPHER and CIPHERP: a repeating-key XOR over a string's text, in place.

#include <cstdint>

#include "str/routines.hpp"

namespace keel {
namespace {

constexpr std::uint8_t kTopBit = 0x80;

// Byte i of the text is XORed with key byte i mod key length and the mask.
// The key is read from memory as the loop reaches it, so a key that shares
// bytes with the text sees them as already changed, as on the real machine.
void cipher(Machine& m, StringRef text, StringRef key, std::uint8_t mask) {
    TextBlock t = text.text(m);
    TextBlock k = key.text(m);
    if (t.length == 0 || k.length == 0) return;
    Memory& mem = m.memory();
    std::uint16_t j = 0;
    for (std::uint16_t i = 0; i < t.length; ++i) {
        const std::uint16_t at = static_cast<std::uint16_t>(t.offset + i);
        const std::uint8_t key_byte = mem.read8(k.segment, static_cast<std::uint16_t>(k.offset + j));
        mem.write8(t.segment, at, static_cast<std::uint8_t>(mem.read8(t.segment, at) ^ key_byte ^ mask));
        if (++j == k.length) j = 0;
    }
}

}  // namespace

void CIPHER(Machine& m, StringRef text, StringRef key) { cipher(m, text, key, 0); }

void CIPHERP(Machine& m, StringRef text, StringRef key) { cipher(m, text, key, kTopBit); }

}  // namespace keel
