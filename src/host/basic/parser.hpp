#pragma once
// Turns QuickBASIC source text into a Program: names resolved to slots,
// expressions typed, blocks flattened into jumps. Errors found here are
// SyntaxErrors carrying their line.

#include <span>
#include <string>
#include <string_view>

#include "host/basic/lexer.hpp"
#include "host/basic/program.hpp"
#include "host/basic/source.hpp"

namespace keel::basic {

// Routines outside the library's tables (tests) are found in extra too;
// reader gives the files $INCLUDE names (none: an $INCLUDE is an error). A
// SyntaxError names the file and the line within it.
Program parse(std::string_view source, const std::string& file, std::span<const Routine> extra = {},
              SourceReader* reader = nullptr);

// The type a suffix character names (% & ! # $).
Ty suffix_type(char suffix);
char type_suffix(Ty ty);

}  // namespace keel::basic
