// The reader of numeric text shared by the lexer (constants of the source),
// VAL and READ, so that the three agree on what a text means.

#include "host/basic/numeric_text.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace keel::basic {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a digit in base 8 or 16, or -1.
int digit_value(char c, int base) {
    int d = -1;
    if (is_digit(c)) d = c - '0';
    if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    // A digit too large for the base ends the number: 9 gives -1 in base 8.
    return d < base ? d : -1;
}

NumberText read_radix(std::string_view s) {
    NumberText n;
    std::size_t i = 1;  // past the &
    // Octal unless an H follows, so &17 and &O17 are both 15.
    int base = 8;
    if (i < s.size() && (s[i] == 'H' || s[i] == 'h')) {
        base = 16;
        ++i;
    } else if (i < s.size() && (s[i] == 'O' || s[i] == 'o')) {
        ++i;
    }
    const std::size_t first = i;
    std::uint32_t bits = 0;
    std::uint64_t exact = 0;
    for (int d; i < s.size() && (d = digit_value(s[i], base)) >= 0; ++i) {
        bits = bits * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
        // The exact value stops growing once it has passed 32 bits, so it cannot wrap and hide the
        // overflow: &H100000000 leaves bits at 0 but sets the flag.
        if (!n.overflow) exact = exact * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (exact > 0xFFFFFFFFull) n.overflow = true;
    }
    if (i == first) return NumberText{};
    if (i < s.size() && (s[i] == '%' || s[i] == '&')) n.suffix = s[i++];
    n.length = i;
    n.radix = true;
    // Up to 16 bits the text is an INTEGER's bits, unless & makes it a LONG.
    if (n.suffix == '&' || bits > 0xFFFF) {
        n.type = Ty::kLng;
        // &HFFFF& is 65535 and &H10000 is 65536, while &HFFFFFFFF is -1.
        n.value = static_cast<std::int32_t>(bits);
    } else {
        n.type = Ty::kInt;
        // The top bit is the sign: &H7FFF is 32767, &H8000 is -32768 and &HFFFF is -1.
        n.value = static_cast<std::int16_t>(bits);
    }
    return n;
}

NumberText read_decimal(std::string_view s) {
    NumberText n;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int digits = 0;
    bool real = false, double_exponent = false;
    for (; i < s.size() && is_digit(s[i]); ++i) ++digits;
    if (i < s.size() && s[i] == '.') {
        real = true;
        for (++i; i < s.size() && is_digit(s[i]); ++i) ++digits;
    }
    // A lone sign or point is no number. Digits of the exponent are not counted, which matters for
    // the choice of type below.
    if (digits == 0) return NumberText{};
    // An exponent only where digits follow the letter (and its sign).
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        // Otherwise the letter is left unread: "1E" is the number 1 with length 1.
        if (k < s.size() && is_digit(s[k])) {
            while (k < s.size() && is_digit(s[k])) ++k;
            real = true;
            double_exponent = s[i] == 'D' || s[i] == 'd';
            i = k;
        }
    }
    // strtod gets only the part scanned here, so it cannot take forms of its own such as 0x10. It
    // does not know D as an exponent letter, hence the change to E.
    std::string number(s.substr(0, i));
    for (char& c : number)
        if (c == 'D' || c == 'd') c = 'E';
    n.value = std::strtod(number.c_str(), nullptr);
    if (i < s.size() && (s[i] == '%' || s[i] == '&' || s[i] == '!' || s[i] == '#')) n.suffix = s[i++];
    n.length = i;
    switch (n.suffix) {
        case '%': n.type = Ty::kInt; break;
        case '&': n.type = Ty::kLng; break;
        case '!': n.type = Ty::kSng; break;
        case '#': n.type = Ty::kDbl; break;
        default:
            // Whole numbers take the smallest type that holds them: 32767 is an INTEGER, 32768 a
            // LONG. 2147483648 fits neither and, with ten digits, becomes a DOUBLE. 1.5 is a
            // SINGLE, 1.2345678 with its eight digits a DOUBLE, and so is 1D0. The lexer passes no
            // sign, so it gets a LONG for the 32768 in -32768.
            if (!real && n.value >= -32768 && n.value <= 32767)
                n.type = Ty::kInt;
            else if (!real && n.value >= -2147483648.0 && n.value <= 2147483647.0)
                n.type = Ty::kLng;
            else
                n.type = double_exponent || digits > 7 ? Ty::kDbl : Ty::kSng;
    }
    return n;
}

}  // namespace

NumberText read_number_text(std::string_view text) {
    if (!text.empty() && text[0] == '&') return read_radix(text);
    return read_decimal(text);
}

double val(std::string_view text) {
    // Blanks are dropped even between digits, so "1 2" is 12 and "& H F" is 15; whatever follows
    // the number is ignored.
    std::string packed;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') packed += c;
    return read_number_text(packed).value;
}

}  // namespace keel::basic
