#include "host/basic/lexer.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>

#include "host/basic/reserved_words.hpp"
#include "host/basic/text.hpp"

namespace keel::basic {
namespace {

bool name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_';
}
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

}  // namespace

// Reads the source a piece at a time: each step makes the tokens of one
// item of text (a word, a number, an operator, a comment, a line's end),
// and the last step the final newline and the end.
class Lexer {
  public:
    // file: the index of the text's file, for the places of its tokens.
    // Text after a Ctrl-Z (1Ah), DOS editors' end-of-file mark, is not read.
    Lexer(std::string_view s, int file) : s_(s.substr(0, s.find('\x1A'))), file_(file) {}

    // Appends the next tokens to out; false once the end has been made.
    bool step(std::deque<Token>& out) {
        if (done_) return false;
        out_ = &out;
        if (i_ < s_.size()) {
            item();
        } else {
            push(Tok::kNewline, "\n");
            push(Tok::kEnd, "");
            done_ = true;
        }
        return true;
    }

  private:
    // One item of text at i_.
    void item() {
        char c = s_[i_];
        if (c == '\n') {
            push(Tok::kNewline, "\n");
            ++i_;
            ++line_;
            line_start_ = true;
            return;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i_;
            return;
        }
        if (line_start_ && std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t j = i_;
            while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
            push(Tok::kLineNumber, std::string(s_.substr(i_, j - i_)));
            i_ = j;
            line_start_ = false;
            return;
        }
        line_start_ = false;
        if (c == '\'') {
            comment(i_ + 1);
            return;
        }
        if (c == '?') {  // PRINT
            push(Tok::kKeyword, "PRINT");
            ++i_;
            return;
        }
        if (c == ':') {
            push(Tok::kColon, ":");
            ++i_;
            return;
        }
        if (c == '"') {
            std::size_t j = i_ + 1;
            while (j < s_.size() && s_[j] != '"' && s_[j] != '\n') ++j;
            push(Tok::kString, std::string(s_.substr(i_ + 1, j - i_ - 1)));
            i_ = (j < s_.size() && s_[j] == '"') ? j + 1 : j;
            return;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
            number();
            return;
        }
        if (c == '&' && i_ + 1 < s_.size() && std::strchr("HhOo0123456789", s_[i_ + 1]) && s_[i_ + 1]) {
            number();
            return;
        }
        if (std::isalpha(static_cast<unsigned char>(c))) {
            name();
            return;
        }
        if ((c == '<' || c == '>') && i_ + 1 < s_.size()) {
            char d = s_[i_ + 1];
            if (d == '=' || (c == '<' && d == '>')) {
                push(Tok::kOp, std::string(s_.substr(i_, 2)));
                i_ += 2;
                return;
            }
        }
        if (std::strchr("+-*/\\^=<>(),;.#", c)) {
            push(Tok::kOp, std::string(1, c));
            ++i_;
            return;
        }
        throw SyntaxError(place(), "Syntax error");
    }

    int place() const {
        if (line_ > kMaxLinesPerFile)
            throw SyntaxError(source_place(file_, kMaxLinesPerFile), "Program too long");
        return source_place(file_, line_);
    }
    void push(Tok kind, std::string text, char suffix = 0) {
        out_->push_back(Token{kind, std::move(text), suffix, place()});
    }

    // A comment to the end of the line; a metacommand in it ('$DYNAMIC) is
    // passed on.
    void comment(std::size_t from) {
        std::size_t end = s_.find('\n', from);
        if (end == std::string_view::npos) end = s_.size();
        std::string body = upper(s_.substr(from, end - from));
        std::size_t k = body.find_first_not_of(" \t");
        if (k != std::string::npos && body[k] == '$') {
            std::size_t e = body.find_first_of(" \t:", k);
            std::string meta = body.substr(k, e == std::string::npos ? std::string::npos : e - k);
            if (meta == "$INCLUDE") {
                // $INCLUDE: 'file', the name as written.
                const std::string_view rest =
                    e == std::string::npos ? std::string_view() : s_.substr(from + e, end - from - e);
                const std::size_t colon = rest.find_first_not_of(" \t");
                const std::size_t open = colon == std::string_view::npos || rest[colon] != ':'
                                             ? std::string_view::npos
                                             : rest.find_first_not_of(" \t", colon + 1);
                const std::size_t close = open == std::string_view::npos || rest[open] != '\''
                                              ? std::string_view::npos
                                              : rest.find('\'', open + 1);
                if (close == std::string_view::npos || close == open + 1)
                    throw SyntaxError(place(), "Expected: $INCLUDE: 'file'");
                push(Tok::kMeta, meta);
                push(Tok::kString, std::string(rest.substr(open + 1, close - open - 1)));
            } else {
                push(Tok::kMeta, meta);
            }
        }
        i_ = end;
    }

    // The items of a DATA statement stay as written, up to the end of the
    // statement: one string token marked 'D'.
    void data() {
        std::size_t j = i_;
        bool quoted = false;
        // A colon inside quotes belongs to the item: DATA 1,"a:b":CLS gives the text ' 1,"a:b"',
        // and the second colon then separates statements. With no items the token is still pushed,
        // with empty text.
        while (j < s_.size() && s_[j] != '\n' && (quoted || s_[j] != ':')) {
            if (s_[j] == '"') quoted = !quoted;
            ++j;
        }
        push(Tok::kString, std::string(s_.substr(i_, j - i_)), 'D');
        i_ = j;
    }

    // A numeric constant, read as VAL and READ read numbers.
    void number() {
        const NumberText n = read_number_text(s_.substr(i_));
        if (n.length == 0) throw SyntaxError(place(), "Syntax error");  // & without digits
        if (n.overflow) throw SyntaxError(place(), "Overflow");
        const std::size_t written = n.radix || !n.suffix ? n.length : n.length - 1;
        Token t{Tok::kNumber, std::string(s_.substr(i_, written)), n.suffix, place()};
        t.number = n;
        out_->push_back(std::move(t));
        i_ += n.length;
    }

    void name() {
        std::size_t j = i_;
        while (j < s_.size() && name_char(s_[j])) ++j;
        std::string text = upper(s_.substr(i_, j - i_));
        char suffix = 0;
        if (j < s_.size() && std::strchr("%&!#$", s_[j]) && s_[j]) suffix = s_[j++];
        i_ = j;
        if (suffix == 0 && text == "REM") {
            comment(i_);
            return;
        }
        // A reserved word is a keyword, unless it is a built-in function the
        // runner has; one it does not have is a keyword that the parser
        // reports, never a variable.
        if (const ReservedWord* r = find_reserved(suffix ? text + suffix : text);
            r && (r->use == ReservedWord::Use::kStatement || !r->implemented)) {
            push(Tok::kKeyword, std::string(r->word));
            if (text == "DATA") data();
            return;
        }
        push(Tok::kName, text, suffix);
    }

    std::string_view s_;
    int file_;
    std::size_t i_ = 0;
    int line_ = 1;
    bool line_start_ = true;
    bool done_ = false;
    std::deque<Token>* out_ = nullptr;
};

// The files being read, the program's own at the bottom, each with the
// lexer of its text.
struct TokenStream::Source {
    std::unique_ptr<std::string> text;  // an included file's (the program's own is the caller's)
    std::unique_ptr<Lexer> lexer;
    std::string key;
};

TokenStream::TokenStream(std::string_view source, std::vector<std::string>& files, SourceReader* reader)
    : source_(source), files_(files), reader_(reader) {
    rewind();
}
TokenStream::~TokenStream() = default;

// Steps the innermost file's lexer: an $INCLUDE opens its file, whose
// tokens come next; a file's end (but the program's) goes back to the file
// that included it.
bool TokenStream::step() {
    Source& top = sources_.back();
    if (!top.lexer->step(window_)) return false;
    if (sources_.size() > 1 && window_.back().kind == Tok::kEnd) {
        window_.pop_back();
        sources_.pop_back();
        return true;
    }
    // The metacommand's two tokens are the last made; taken off the end, so
    // that references to the tokens before stay valid.
    const std::size_t n = window_.size();
    if (n >= 2 && window_[n - 2].kind == Tok::kMeta && window_[n - 2].text == "$INCLUDE") {
        const Token name = window_.back();
        window_.pop_back();
        window_.pop_back();
        const int from = file_of(name.line);
        std::optional<SourceFile> f;
        if (reader_) f = reader_->read(files_[static_cast<std::size_t>(from)], name.text);
        if (!f) throw SyntaxError(name.line, "File not found: " + name.text);
        for (const Source& s : sources_)
            if (s.key == f->key)
                throw SyntaxError(name.line, "$INCLUDE loop: " + name.text + " includes itself");
        if (static_cast<int>(sources_.size()) > kMaxIncludeDepth)
            throw SyntaxError(name.line, "$INCLUDE nested too deep: " + name.text);
        if (files_.size() >= (std::size_t{1} << (31 - kLineBits)))
            throw SyntaxError(name.line, "Too many $INCLUDE files");
        files_.push_back(f->name);
        auto text = std::make_unique<std::string>(source_to_cp437(f->text));
        auto lexer = std::make_unique<Lexer>(*text, static_cast<int>(files_.size() - 1));
        sources_.push_back(Source{std::move(text), std::move(lexer), f->key});
    }
    return true;
}

Token& TokenStream::operator[](std::size_t i) {
    while (i >= base_ + window_.size() && step()) {
    }
    return i < base_ + window_.size() ? window_[i - base_] : window_.back();
}

void TokenStream::release_before(std::size_t i) {
    // The end stays: a position past it reads the end.
    while (base_ < i && window_.size() > 1) {
        window_.pop_front();
        ++base_;
    }
}

// From the first token again: the includes are read again in the same
// order and take the same file indices.
void TokenStream::rewind() {
    window_.clear();
    base_ = 0;
    files_.resize(1);
    sources_.clear();
    sources_.push_back(
        Source{nullptr, std::make_unique<Lexer>(source_, 0), reader_ ? reader_->key(files_[0]) : files_[0]});
}

std::vector<Token> tokenize(std::string_view source) {
    Lexer lexer(source, 0);
    std::deque<Token> tokens;
    while (lexer.step(tokens)) {
    }
    return {std::make_move_iterator(tokens.begin()), std::make_move_iterator(tokens.end())};
}

}  // namespace keel::basic
