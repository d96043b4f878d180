#pragma once
// Tokens of QuickBASIC source text. Keywords and names are case-insensitive:
// names come out in upper case with their type suffix apart, so that the
// parser sees A%, a% and A % as the same name.

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/basic/numeric_text.hpp"

namespace keel::basic {

// An error found before the program runs; the run ends with status 2.
class SyntaxError : public std::runtime_error {
public:
    SyntaxError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

enum class Tok : std::uint8_t {
    kEnd,       // end of the source
    kNewline,   // end of a line
    kColon,     // statement separator
    kName,      // text: upper-case name (may contain dots); suffix: % & ! # $ or 0
    kKeyword,   // text: upper-case keyword
    kNumber,    // text: the literal as written (decimal ones without their suffix); suffix: type character or 0
    kString,    // text: the bytes between the quotes
    kLineNumber,// text: the digits of a line number at the start of a line
    kMeta,      // text: a metacommand from a comment, "$DYNAMIC", "$STATIC", "$INCLUDE"
    kOp,        // text: + - * / \ ^ = < > <= >= <> ( ) , ; . #
};

struct Token {
    Tok kind;
    std::string text;
    char suffix = 0;
    int line = 0;
    // For numbers: what the literal is.
    NumberText number = {};
};

std::vector<Token> tokenize(std::string_view source);

class Lexer;

// The tokens of a source as a parser reads them: each is made when the
// parser first reaches it, and those it has passed can be let go, so that
// a long program never has all its tokens at once. References to tokens
// stay valid until they are let go.
class TokenStream {
public:
    explicit TokenStream(std::string_view source);  // the text outlives the stream
    ~TokenStream();
    TokenStream(const TokenStream&) = delete;
    TokenStream& operator=(const TokenStream&) = delete;

    // Token i, counted from the source's start; past the end, the end.
    // A token let go may not be asked for again.
    Token& operator[](std::size_t i);
    // The tokens before i are needed no more.
    void release_before(std::size_t i);
    // Back to the first token, reading the source again.
    void rewind();
    // The tokens made and not let go.
    std::size_t held() const { return window_.size(); }

private:
    std::string_view source_;
    std::unique_ptr<Lexer> lexer_;
    std::deque<Token> window_;
    std::size_t base_ = 0;  // the number of window_[0]
};
bool is_keyword(std::string_view upper_name);

}  // namespace keel::basic
