#pragma once
// QuickBASIC 4.5's reserved words and what the runner does with each.

#include <span>
#include <string_view>

namespace keel::basic {

struct ReservedWord {
    enum class Use : unsigned char {
        kStatement,  // a keyword: a statement, or a word within one (AS, TO, OUTPUT)
        kFunction,   // a built-in function, a name the parser looks up
    };
    std::string_view word;  // upper case, with its type suffix ($)
    Use use;
    bool implemented;
};

// The row of a word (upper case, its suffix included), or null.
const ReservedWord* find_reserved(std::string_view word);
std::span<const ReservedWord> reserved_words();

}  // namespace keel::basic
