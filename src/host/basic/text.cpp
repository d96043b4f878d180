/*
 * Converts text between code page 437 and UTF-8 and formats numbers the way PRINT shows them.
 * Towards UTF-8, plain ASCII passes through and other bytes go through the table. The other way,
 * source text is decoded strictly, and the first invalid sequence hands back the whole input
 * unchanged. Numbers are built from the digits and exponent of C's scientific form, which are then
 * laid out in fixed or exponent notation. The functions keep no state between calls.
 */
#include "host/basic/text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/cp437.hpp"

namespace keel::basic {
namespace {

// Decodes one UTF-8 sequence; false when it is not valid.
bool decode_utf8(std::string_view s, std::size_t& i, char32_t& c) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = b(i);
    // The lead byte tells how many continuation bytes follow: C3h one, E2h two. A continuation
    // byte in lead position, such as 80h, gives -1.
    int n = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0 || i + n >= s.size()) return false;
    // The mask strips the length marker from the lead byte. C3h A9h starts with 3, and the next
    // byte's six bits make it E9h.
    c = n == 0 ? lead : static_cast<char32_t>(lead & (0x3F >> n));
    for (int k = 1; k <= n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return false;
        c = (c << 6) | (b(i + k) & 0x3F);
    }
    if (n == 1 && c < 0x80) return false;
    // i moves only on success, past the lead byte and its n followers.
    i += n + 1;
    return true;
}

}  // namespace

std::string cp437_to_utf8(std::string_view bytes, bool keep_controls) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        // 7Fh goes through the table even when controls are kept, because it has a glyph in the
        // code page.
        if (b < 0x80 && (b >= 0x20 || keep_controls) && b != 0x7F)
            out += ch;
        else
            append_utf8(out, kCp437[b]);
    }
    return out;
}

std::string source_to_cp437(std::string_view text) {
    std::string out;
    bool wide = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c;
        // One bad sequence means the text was in code page 437 all along, so what has been
        // converted so far is dropped.
        if (!decode_utf8(text, i, c)) return std::string(text);
        if (c >= 0x80) wide = true;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        out += static_cast<char>(cp437_from_unicode(c).value_or('?'));
    }
    return wide ? out : std::string(text);
}

std::string format_number(double value, Ty type) {
    std::string sign = value < 0 ? "-" : " ";
    if (type == Ty::kInt || type == Ty::kLng) {
        char buf[24];
        // The magnitude is printed apart from its sign, and 64 bits hold even that of the lowest
        // LONG, 2147483648.
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::fabs(value)));
        return sign + buf;
    }
    const int precision = type == Ty::kDbl ? 16 : 7;
    double v = std::fabs(value);
    if (type == Ty::kSng) v = static_cast<float>(v);
    if (v == 0) return " 0";
    char buf[48];
    // One digit stands before the point, hence precision - 1 after it. SINGLE 1234.5 gives
    // 1.234500e+03, so the digits become 12345 and the exponent 3.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
    // buf: d.ddddde[+-]xx
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());
    std::string body;
    if (exponent >= 0 && exponent < precision) {
        // All digits lie before the point, and zeros fill up to the units: digits 15 with exponent
        // 3 become 1500. Otherwise the point goes in after exponent + 1 digits.
        if (n <= exponent + 1) {
            body = digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
        } else {
            body = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                   digits.substr(static_cast<std::size_t>(exponent + 1));
        }
    } else if (exponent < 0 && (-exponent - 1) + n <= precision) {
        // Zeros after the point count against the precision. In SINGLE, .00123 needs 2 + 3 places
        // and stays fixed, while .00000123 would need 5 + 3 and becomes 1.23E-06.
        body = "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        body = digits.substr(0, 1);
        if (n > 1) body += "." + digits.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "%c%c%02d", type == Ty::kDbl ? 'D' : 'E', exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        body += e;
    }
    return sign + body;
}

}  // namespace keel::basic
