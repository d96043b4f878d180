#include "host/basic/lexer.hpp"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <cstring>
#include <memory>

namespace keel::basic {
namespace {

// The reserved words the parser treats as keywords. Function names (LEN,
// CHR$, ...) are names, looked up by the parser.
constexpr std::string_view kKeywords[] = {
    "AND", "AS", "BYVAL", "CALL", "CASE", "CLS", "COLOR", "CONST", "DATA", "DECLARE", "DEF", "DEFDBL",
    "DEFINT", "DEFLNG", "DEFSNG", "DEFSTR", "DIM", "DO", "DOUBLE", "ELSE", "ELSEIF", "END", "EQV", "ERASE",
    "EXIT", "FOR", "FUNCTION", "GOSUB", "GOTO", "IF", "IMP", "INTEGER", "IS", "LET", "LOCATE", "LONG", "LOOP",
    "MOD", "NEXT", "NOT", "OR", "OUT", "POKE", "PRINT", "RANDOMIZE", "READ", "REDIM", "RESTORE", "RETURN",
    "SCREEN", "SEG", "SELECT", "SHARED", "SINGLE", "SLEEP", "STATIC", "STEP", "STOP", "STRING", "SUB", "SWAP",
    "SYSTEM", "THEN", "TO", "TYPE", "UNTIL", "WEND", "WHILE", "WIDTH", "XOR", "ANY",
};

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_'; }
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
    explicit Lexer(std::string_view s) : s_(s) {}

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
        throw SyntaxError(line_, "Syntax error");
    }

    void push(Tok kind, std::string text, char suffix = 0) {
        out_->push_back(Token{kind, std::move(text), suffix, line_});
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
            push(Tok::kMeta, body.substr(k, e == std::string::npos ? std::string::npos : e - k));
        }
        i_ = end;
    }

    // The items of a DATA statement stay as written, up to the end of the
    // statement: one string token marked 'D'.
    void data() {
        std::size_t j = i_;
        bool quoted = false;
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
        if (n.length == 0) throw SyntaxError(line_, "Syntax error");  // & without digits
        if (n.overflow) throw SyntaxError(line_, "Overflow");
        const std::size_t written = n.radix || !n.suffix ? n.length : n.length - 1;
        Token t{Tok::kNumber, std::string(s_.substr(i_, written)), n.suffix, line_};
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
        if (suffix == 0 && is_keyword(text)) {
            push(Tok::kKeyword, text);
            if (text == "DATA") data();
            return;
        }
        push(Tok::kName, text, suffix);
    }

    std::string_view s_;
    std::size_t i_ = 0;
    int line_ = 1;
    bool line_start_ = true;
    bool done_ = false;
    std::deque<Token>* out_ = nullptr;
};

TokenStream::TokenStream(std::string_view source) : source_(source), lexer_(std::make_unique<Lexer>(source)) {}
TokenStream::~TokenStream() = default;

Token& TokenStream::operator[](std::size_t i) {
    while (i >= base_ + window_.size() && lexer_->step(window_)) {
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

void TokenStream::rewind() {
    window_.clear();
    base_ = 0;
    lexer_ = std::make_unique<Lexer>(source_);
}

bool is_keyword(std::string_view upper_name) {
    return std::find(std::begin(kKeywords), std::end(kKeywords), upper_name) != std::end(kKeywords);
}

std::vector<Token> tokenize(std::string_view source) {
    Lexer lexer(source);
    std::deque<Token> tokens;
    while (lexer.step(tokens)) {
    }
    return {std::make_move_iterator(tokens.begin()), std::make_move_iterator(tokens.end())};
}

}  // namespace keel::basic
