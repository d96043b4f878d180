#pragma once
// Text between the machine and the host: code page 437 to Unicode (UTF-8)
// and back, and QuickBASIC's way of writing numbers.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/basic/program.hpp"

namespace keel::basic {

// Bytes as UTF-8 (code page 437 through the table of platform/cp437.hpp); control bytes 00h-1Fh are kept as they are when keep_controls.
std::string cp437_to_utf8(std::string_view bytes, bool keep_controls);
// Source text: valid UTF-8 is mapped back to code page 437 ("?" where the
// page has no such character); anything else is taken as code page 437.
std::string source_to_cp437(std::string_view text);

// A number as PRINT and STR$ write it: a leading blank or minus sign,
// INTEGER and LONG in full, SINGLE to 7 and DOUBLE to 16 significant digits,
// in E (SINGLE) or D (DOUBLE) notation when fixed notation would need more.
std::string format_number(double value, Ty type);

}  // namespace keel::basic
