// CALCATTR, UNCALCATTR, CALCSIZE: attribute bytes in the host's colour
// numbering, and the size of a rectangle buffer.

#include "vidt/routines.hpp"

namespace keel {
namespace {

constexpr std::uint8_t kForegroundBits = 0x0F;
constexpr std::uint8_t kHostBlinkFlag = 0x10;  // foreground 16-31: blinking
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kBackgroundBits = 0x07;

}  // namespace

void CALCATTR(Machine& m, IntegerRef foreground, IntegerRef background, IntegerRef attribute) {
    const std::uint8_t fg = foreground.byte(m), bg = background.byte(m);
    // Background bit 3 lands in bit 7: background 8-15 also blinks.
    const unsigned a = ((fg & kHostBlinkFlag) * 8u) | ((bg & 0x0Fu) * 16u) | (fg & kForegroundBits);
    attribute.set_word(m, static_cast<std::uint16_t>(a & 0xFF));
}

void UNCALCATTR(Machine& m, IntegerRef foreground, IntegerRef background, IntegerRef attribute) {
    const std::uint8_t a = attribute.byte(m);
    std::uint16_t fg = a & kForegroundBits;
    if (a & kBlinkBit) fg = static_cast<std::uint16_t>(fg + kHostBlinkFlag);
    foreground.set_word(m, fg);
    background.set_word(m, static_cast<std::uint16_t>((a >> 4) & kBackgroundBits));
}

void CALCSIZE(Machine& m, IntegerRef top, IntegerRef left, IntegerRef bottom, IntegerRef right,
              IntegerRef cells) {
    const auto rows = static_cast<std::uint16_t>(bottom.word(m) - top.word(m) + 1);
    const auto columns = static_cast<std::uint16_t>(right.word(m) - left.word(m) + 1);
    // The product is taken in 32 bits and its low 16 kept: a signed 16-bit
    // result, whatever the coordinates.
    cells.set_word(m, static_cast<std::uint16_t>(std::uint32_t{rows} * columns));
}

}  // namespace keel
