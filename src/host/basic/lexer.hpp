#pragma once
// Tokens of QuickBASIC source text. Keywords and names are case-insensitive:
// names come out in upper case with their type suffix apart, so that the
// parser sees A%, a% and A % as the same name.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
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
    kEnd,      // end of the source
    kNewline,  // end of a line
    kColon,    // statement separator
    kName,     // text: upper-case name (may contain dots); suffix: % & ! # $ or 0
    kKeyword,  // text: upper-case keyword
    kNumber,  // text: the literal as written (decimal ones without their suffix); suffix: type character or 0
    kString,  // text: the bytes between the quotes
    kLineNumber,  // text: the digits of a line number at the start of a line
    kMeta,        // text: a metacommand from a comment, "$DYNAMIC", "$STATIC", "$INCLUDE" (its file name the
                  // kString after it)
    kOp,          // text: + - * / \ ^ = < > <= >= <> ( ) , ; . #
};

struct Token {
    Tok kind;
    std::string text;
    char suffix = 0;
    int line = 0;
    // For numbers: what the literal is.
    NumberText number = {};
};

// The tokens of one file's text (file: its index, for the places of its
// tokens). Text after a Ctrl-Z (1Ah), the end-of-file mark of DOS editors,
// is not read.
std::vector<Token> tokenize(std::string_view source, int file = 0);

class Lexer;

// The text of a file an $INCLUDE names, and its index among the program's
// files.
struct IncludedSource {
    std::string text;
    int file = 0;
};
// Finds the file an $INCLUDE names (its name token), from within the files
// open (the outermost first); throws SyntaxError where there is none.
using Includer = std::function<IncludedSource(const Token& name, std::span<const int> open)>;

// The tokens of a source as a parser reads them: each is made when the
// parser first reaches it, and those it has passed can be let go, so that
// a long program never has all its tokens at once. An $INCLUDE's file is
// read in its place. References to tokens stay valid until they are let go.
class TokenStream {
  public:
    // The text outlives the stream.
    explicit TokenStream(std::string_view source, Includer includer = {});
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
    struct Level {
        std::unique_ptr<std::string> text;  // an included file's (the program's own is source_)
        int file = 0;
        std::unique_ptr<Lexer> lexer;
    };
    bool pull();

    std::string_view source_;
    Includer includer_;
    std::vector<Level> levels_;  // the files being read, the program's own first
    std::deque<Token> window_;
    std::size_t base_ = 0;  // the number of window_[0]
};

}  // namespace keel::basic
