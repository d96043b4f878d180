#include "host/basic/lexer.hpp"

#include "host/basic/reserved_words.hpp"
#include "host/basic/source.hpp"

#include <algorithm>
#include <iterator>
#include <cctype>
#include <cstring>

namespace keel::basic {
namespace {

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_'; }
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

class Lexer {
public:
    Lexer(std::string_view s, int file) : s_(s.substr(0, s.find('\x1A'))), file_(file) {}

    std::vector<Token> run() {
        bool line_start = true;
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '\n') {
                push(Tok::kNewline, "\n");
                ++i_;
                ++line_;
                line_start = true;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
                continue;
            }
            if (line_start && std::isdigit(static_cast<unsigned char>(c))) {
                std::size_t j = i_;
                while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
                push(Tok::kLineNumber, std::string(s_.substr(i_, j - i_)));
                i_ = j;
                line_start = false;
                continue;
            }
            line_start = false;
            if (c == '\'') {
                comment(i_ + 1);
                continue;
            }
            if (c == '?') {  // PRINT
                push(Tok::kKeyword, "PRINT");
                ++i_;
                continue;
            }
            if (c == ':') {
                push(Tok::kColon, ":");
                ++i_;
                continue;
            }
            if (c == '"') {
                std::size_t j = i_ + 1;
                while (j < s_.size() && s_[j] != '"' && s_[j] != '\n') ++j;
                push(Tok::kString, std::string(s_.substr(i_ + 1, j - i_ - 1)));
                i_ = (j < s_.size() && s_[j] == '"') ? j + 1 : j;
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(c)) ||
                (c == '.' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1])))) {
                number();
                continue;
            }
            if (c == '&' && i_ + 1 < s_.size() && std::strchr("HhOo0123456789", s_[i_ + 1]) && s_[i_ + 1]) {
                number();
                continue;
            }
            if (std::isalpha(static_cast<unsigned char>(c))) {
                name();
                continue;
            }
            if ((c == '<' || c == '>') && i_ + 1 < s_.size()) {
                char d = s_[i_ + 1];
                if (d == '=' || (c == '<' && d == '>')) {
                    push(Tok::kOp, std::string(s_.substr(i_, 2)));
                    i_ += 2;
                    continue;
                }
            }
            if (std::strchr("+-*/\\^=<>(),;.#", c)) {
                push(Tok::kOp, std::string(1, c));
                ++i_;
                continue;
            }
            throw SyntaxError(place(), "Syntax error");
        }
        push(Tok::kNewline, "\n");
        push(Tok::kEnd, "");
        return std::move(out_);
    }

private:
    int place() const {
        if (line_ > kMaxLinesPerFile) throw SyntaxError(source_place(file_, kMaxLinesPerFile), "Program too long");
        return source_place(file_, line_);
    }
    void push(Tok kind, std::string text, char suffix = 0) {
        out_.push_back(Token{kind, std::move(text), suffix, place()});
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
        out_.push_back(std::move(t));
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
    std::vector<Token> out_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view source, int file) { return Lexer(source, file).run(); }

}  // namespace keel::basic
