#pragma once
// The public routines of the module STR.

#include "frame/args.hpp"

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

}  // namespace keel
