#pragma once
// Numbers written as text, read by one function wherever they appear: the
// constants of the source, VAL, and the items READ takes from DATA.

#include <cstddef>
#include <string_view>

#include "host/basic/program.hpp"

namespace keel::basic {

// A number at the start of a text.
struct NumberText {
    std::size_t length = 0;  // the characters it takes, suffix included; 0 where none starts the text
    // As written: a suffix names a type but does not round. &H and &O
    // text gives the INTEGER or LONG its bits make (&HFFFF is -1,
    // &HFFFF& is 65535).
    double value = 0;
    Ty type = Ty::kInt;      // what the text is as a constant
    char suffix = 0;         // the type suffix after the digits, or 0
    bool radix = false;      // written in &H, &O or & (octal)
    bool overflow = false;   // &H or &O digits beyond 32 bits; value keeps the low 32
};

// Reads from the start of text: a sign, then decimal digits with a point
// and an exponent (E, or D for a DOUBLE) where written; or &H and hex
// digits, &O or & and octal digits. A type suffix may follow (% & ! # after
// decimal digits, % & after hex and octal ones). Reading stops at the first
// character that does not fit, so "12abc" is 12 and "&H0D" is 13.
//
// A constant without suffix is an INTEGER if it is a whole number in that
// range, else a LONG if it fits one; otherwise a SINGLE, or a DOUBLE with
// a D exponent or more than seven digits.
NumberText read_number_text(std::string_view text);

// VAL: the number at the start of text, with blanks, tabs and line feeds
// ignored wherever they are (" 1 2" is 12); 0 where there is none.
double val(std::string_view text);

}  // namespace keel::basic
