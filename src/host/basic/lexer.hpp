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
#include "host/basic/source.hpp"

namespace keel::basic {

// An error found before the program runs; the run ends with status 2.
class SyntaxError : public std::runtime_error {
public:
    SyntaxError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
    // The source place (source.hpp), until parse() names its file.
    int line() const { return line_; }
    // The file the error is in: empty for the program's own.
    const std::string& file() const { return file_; }
    void locate(std::string file, int line) {
        file_ = std::move(file);
        line_ = line;
    }

private:
    int line_;
    std::string file_;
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
    kMeta,      // text: a metacommand from a comment, "$DYNAMIC", "$STATIC", "$INCLUDE" (its file name the kString after it)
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
// stay valid until they are let go. An $INCLUDE metacommand is replaced by
// the tokens of the file it names, read through the reader (none: an
// $INCLUDE is an error); files holds the name of each file read, by the
// file index of its tokens' places, the program's own first.
class TokenStream {
public:
    static constexpr int kMaxIncludeDepth = 16;
    // The text and files outlive the stream.
    TokenStream(std::string_view source, std::vector<std::string>& files, SourceReader* reader);
    // A source that includes nothing.
    explicit TokenStream(std::string_view source) : TokenStream(source, own_files_, nullptr) {}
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
    struct Source;
    bool step();
    std::vector<std::string> own_files_;
    std::string_view source_;
    std::vector<std::string>& files_;
    SourceReader* reader_;
    std::vector<Source> sources_;
    std::deque<Token> window_;
    std::size_t base_ = 0;  // the number of window_[0]
};

}  // namespace keel::basic
