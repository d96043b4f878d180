#pragma once
// The public routines of the module STR.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// Checksums and CRCs (str/checksums.cpp).
void CHECKSUM(Machine& m, StringRef text, IntegerRef sum);
void CRC(Machine& m, StringRef text, IntegerRef high, IntegerRef low);
void CRC1(Machine& m, StringRef text, IntegerRef high, IntegerRef low);

// Ciphers (str/ciphers.cpp).
void CIPHER(Machine& m, StringRef text, StringRef key);
void CIPHERP(Machine& m, StringRef text, StringRef key);

// Name matching (str/names.cpp).
void SOUNDEX(Machine& m, StringRef text, StringRef code, IntegerRef length);
void BICKEL(Machine& m, StringRef first, StringRef second, IntegerRef score);

// Case conversion (str/case.cpp).
void UPCASE(Machine& m, StringRef text);
void LOCASE(Machine& m, StringRef text);
void UPCASE1(Machine& m, StringRef text);
void LOCASE1(Machine& m, StringRef text);

// Removing characters (str/stripping.cpp).
void STRIPBLANKS(Machine& m, StringRef text, IntegerRef flags, IntegerRef new_length);
void STRIPSPACES(Machine& m, StringRef text, WordValue flags, IntegerRef new_length);
void STRIPCHAR(Machine& m, StringRef text, StringRef characters, IntegerRef new_length);
void STRIPRANGE(Machine& m, StringRef text, IntegerRef low, IntegerRef high, IntegerRef new_length);

// Editing in place (str/editing.cpp).
void STRDEL(Machine& m, StringRef text, IntegerRef position);
void STRINS(Machine& m, StringRef text, IntegerRef position);
void REPLACE(Machine& m, StringRef text, StringRef find, StringRef replacement);
void REVERSE(Machine& m, StringRef text);
void LROTATE(Machine& m, StringRef text);
void RROTATE(Machine& m, StringRef text);
void XLATE(Machine& m, StringRef text, StringRef table);

// Character classes (str/classes.cpp).
void TINSTR(Machine& m, StringRef text, IntegerRef classes, IntegerRef position);

// Wildcard matching (str/wildcards.cpp).
void MATCHFILE(Machine& m, StringRef pattern, StringRef name, IntegerRef match);

// Waiting for an allowed key (str/keys.cpp).
void GETVALIDKEY(Machine& m, StringRef allowed, StringRef key);

// Month names (str/months.cpp).
void MONTH0(Machine& m, StringRef name, IntegerRef length, IntegerRef month);

// Bit-strings (str/bitstrings.cpp).
void ANDST(Machine& m, StringRef target, StringRef source);
void ORST(Machine& m, StringRef target, StringRef source);
void XORST(Machine& m, StringRef target, StringRef source);
void MULTIAND(Machine& m, StringRef text, IntegerRef value);
void MULTIOR(Machine& m, StringRef text, IntegerRef value);
void MULTIXOR(Machine& m, StringRef text, IntegerRef value);
void SHLST(Machine& m, StringRef bits, IntegerRef count);
void SHRST(Machine& m, StringRef bits, IntegerRef count);

// Space packing and run collapsing (str/packing.cpp).
void BSQ(Machine& m, StringRef text, IntegerRef packed_length);
void BUSQLEN(Machine& m, StringRef packed, IntegerRef length);
void BUSQ(Machine& m, StringRef packed, StringRef text);
void CRUNCH(Machine& m, StringRef text, StringRef character, IntegerRef new_length);

// The module's table of public routines (str/routines.cpp).
std::span<const Routine> str_routines();

}  // namespace keel
