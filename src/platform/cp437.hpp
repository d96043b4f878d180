#pragma once
// Code page 437, the PC's character set, as Unicode: the one table the whole
// system uses to show PC text outside the machine. The control codes 00h-1Fh
// and 7Fh appear as the glyphs the PC's character generator draws for them
// (faces, card suits, arrows, the house), as on the screen of a real PC.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace keel {

// Unicode code point of each PC character code (IBM PC Technical Reference,
// character set; Unicode mapping as in the Unicode Consortium's CP437 table,
// with the graphic forms of the low codes).
extern const std::array<char32_t, 256> kCp437;

// Appends a code point as UTF-8.
void append_utf8(std::string& out, char32_t cp);
// The UTF-8 text of one PC character.
std::string cp437_utf8(std::uint8_t code);
// The PC character of a Unicode code point, if code page 437 has it (the
// graphic forms of the low codes included; 00h is never returned).
std::optional<std::uint8_t> cp437_from_unicode(char32_t cp);

}  // namespace keel
