// PRINT USING's fields, found in the format and filled: numbers rounded in
// decimal (half away from zero) from the digits PRINT would show for their
// type, then placed with their sign, commas, fill and dollar sign.

#include "host/basic/using.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace keel::basic {
namespace {

// |v| as decimal digits of its type's precision, rounded to `decimals`
// places: the integer part (no leading zeros, "0" for none) and the
// fraction.
void decimal_parts(double v, Ty type, int decimals, std::string& whole, std::string& fraction) {
    v = std::fabs(v);
    std::string digits;
    int point;  // digits before the decimal point
    if (v == 0) {
        digits = "0";
        point = 1;
    } else {
        // Seventeen digits hold any LONG exactly. For the other types this first rounding to the
        // shown digits matters: DOUBLE 2.675 becomes 2675 and zeros, so two places give 2.68
        // although the binary value lies slightly below the half.
        const int significant = type == Ty::kDbl ? 16 : type == Ty::kInt || type == Ty::kLng ? 17 : 7;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", significant - 1, v);
        const char* e = std::strchr(buf, 'e');
        for (const char* p = buf; p < e; ++p)
            if (*p != '.') digits += *p;
        // 123.45 prints as 1.2345...e+02, so the point follows three digits.
        point = std::atoi(e + 1) + 1;
    }
    // For 0.05 the point comes out at -1: one zero is put in front, and all the digits are then
    // fraction.
    if (point <= 0) {
        digits.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    }
    if (static_cast<int>(digits.size()) < point + decimals)
        digits.resize(static_cast<std::size_t>(point + decimals), '0');
    // The first dropped digit alone decides. The sign is already gone, so a half rounds away from
    // zero.
    const bool up = static_cast<int>(digits.size()) > point + decimals &&
                    digits[static_cast<std::size_t>(point + decimals)] >= '5';
    digits.resize(static_cast<std::size_t>(point + decimals));
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<std::size_t>(i)] == '9') {
                digits[static_cast<std::size_t>(i)] = '0';
            } else {
                ++digits[static_cast<std::size_t>(i)];
                break;
            }
        }
        // The carry ran off the front: 9.99 to one place goes from 99 to 00 to 100, giving 10.0.
        // With no digits kept, as for 0.7 to no places, the inserted 1 is the whole result.
        if (i < 0) digits.insert(digits.begin(), '1'), ++point;
    }
    whole = digits.substr(0, static_cast<std::size_t>(point));
    fraction = digits.substr(static_cast<std::size_t>(point));
    const std::size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "0" : whole.substr(nz);
}

std::string with_commas(const std::string& digits) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left are a multiple of three: 1234567 gets
        // them at i = 1 and i = 4.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

UsingFormat::Field UsingFormat::field_at(std::size_t i) const {
    Field fl;
    const std::size_t n = f_.size();
    // Reading past the end gives a NUL, which matches no format character, so the lookahead below
    // needs no bounds checks.
    auto at = [&](std::size_t k) { return k < n ? f_[k] : '\0'; };
    const char c = at(i);
    if (c == '!') return fl.kind = Field::kFirst, fl.end = i + 1, fl;
    if (c == '&') return fl.kind = Field::kAll, fl.end = i + 1, fl;
    if (c == '\\') {
        std::size_t j = i + 1;
        while (at(j) == ' ') ++j;
        // A backslash without its partner is no field and is printed literally. The width counts
        // both backslashes, so two blanks between them make four.
        if (at(j) != '\\') return fl;
        return fl.kind = Field::kFixed, fl.width = j - i + 1, fl.end = j + 1, fl;
    }
    // A number: [+] [**$ | ** | $$] {# ,} [. {#}] [^^^^[^]] [+ | -]
    std::size_t j = i;
    if (at(j) == '+') fl.lead_plus = true, ++j;
    int places = 0;
    if (at(j) == '*' && at(j + 1) == '*') {
        fl.stars = true, j += 2, places += 2;
        if (at(j) == '$') fl.dollar = true, ++j, ++places;
    } else if (at(j) == '$' && at(j + 1) == '$') {
        fl.dollar = true, j += 2, places += 2;
    }
    // A comma counts as a place, but only after another place; one that comes first is literal.
    while (at(j) == '#' || (at(j) == ',' && places > 0)) {
        if (at(j) == ',') fl.commas = true;
        ++places, ++j;
    }
    fl.left = places;
    // One place of the dollar forms is taken by the sign itself, so $$ alone leaves one digit.
    int digits = places - (fl.dollar ? 1 : 0);
    if (at(j) == '.' && (digits > 0 || at(j + 1) == '#')) {
        fl.point = true, ++j;
        while (at(j) == '#') ++fl.right, ++j;
    }
    digits += fl.right;
    // A fresh Field is returned because fl may already carry flags, as after a + that turned out
    // to be plain text.
    if (digits == 0) return Field{};
    if (f_.substr(j, 4) == "^^^^") {
        fl.carets = f_.substr(j, 5) == "^^^^^" ? 5 : 4;
        j += static_cast<std::size_t>(fl.carets);
    }
    // After a leading + a sign here is not part of this field; it is left for the next scan.
    if (!fl.lead_plus && at(j) == '+')
        fl.trail_plus = true, ++j;
    else if (!fl.lead_plus && at(j) == '-')
        fl.trail_minus = true, ++j;
    fl.kind = Field::kNumber;
    fl.end = j;
    return fl;
}

// Leaves at_ on the field found, not after it; number() and text() step over it once the value is
// placed.
UsingFormat::Field UsingFormat::advance(std::string& out, bool wrap) {
    bool wrapped = false;
    for (;;) {
        if (at_ >= f_.size()) {
            // The second arrival at the end stops the search, so an empty format or one without
            // fields cannot loop for ever.
            if (!wrap || wrapped) return Field{};
            at_ = 0;
            wrapped = true;
        }
        if (f_[at_] == '_') {
            if (at_ + 1 < f_.size()) out += f_[at_ + 1];
            // A final _ takes at_ one past the end, which the >= test above allows for.
            at_ += 2;
            continue;
        }
        const Field fl = field_at(at_);
        if (fl.kind != Field::kNone) return fl;
        out += f_[at_++];
    }
}

UsingFormat::Result UsingFormat::number(double value, Ty type, std::string& out) {
    // The literal text is collected apart so that out stays unchanged when the value cannot be
    // placed.
    std::string literal;
    const Field fl = advance(literal, true);
    if (fl.kind == Field::kNone) return Result::kNoField;
    if (fl.kind != Field::kNumber) return Result::kTypeMismatch;
    out += literal;
    put_number(fl, value, type, out);
    at_ = fl.end;
    return Result::kDone;
}

UsingFormat::Result UsingFormat::text(std::string_view value, std::string& out) {
    std::string literal;
    const Field fl = advance(literal, true);
    if (fl.kind == Field::kNone) return Result::kNoField;
    if (fl.kind == Field::kNumber) return Result::kTypeMismatch;
    out += literal;
    if (fl.kind == Field::kFirst) {
        out += value.empty() ? ' ' : value[0];
    } else if (fl.kind == Field::kAll) {
        out += value;
    } else {
        std::string v(value.substr(0, fl.width));
        v.resize(fl.width, ' ');
        out += v;
    }
    at_ = fl.end;
    return Result::kDone;
}

void UsingFormat::finish(std::string& out) {
    // The field found is ignored: it ends the literal text and stays unfilled.
    if (at_ < f_.size()) advance(out, false);
}

void UsingFormat::put_number(const Field& fl, double v, Ty type, std::string& out) {
    // The sign is taken before rounding, so -0.001 in ##.## prints as -0.00.
    const bool negative = v < 0;
    const bool trailing = fl.trail_plus || fl.trail_minus;
    std::string sign;
    if (negative && !trailing)
        sign = "-";
    else if (!negative && fl.lead_plus)
        sign = "+";
    std::string tail;
    // A trailing minus field prints a blank for other values, keeping columns the same width.
    if (fl.trail_minus) tail = negative ? "-" : " ";
    if (fl.trail_plus) tail = negative ? "-" : "+";

    if (fl.carets) {
        // d.ddE+dd: one place kept for the sign unless a + or - is asked.
        const bool reserve = !fl.lead_plus && !trailing;
        // For 234.56 in ##.##^^^^ one place goes to the sign, leaving one whole and two fraction
        // digits: 2.35E+02 after a blank.
        const int whole = std::max(0, fl.left - (reserve ? 1 : 0));
        const int significant = std::max(1, whole + fl.right);
        int exponent = 0;
        std::string digits;
        if (v == 0) {
            digits.assign(static_cast<std::size_t>(significant), '0');
            exponent = whole > 0 ? 0 : 0;
        } else {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(v));
            const char* e = std::strchr(buf, 'e');
            for (const char* p = buf; p < e; ++p)
                if (*p != '.') digits += *p;
            // The exponent drops by one for each whole digit beyond the first: 1234 in +##.##^^^^
            // gives +12.34E+02.
            exponent = std::atoi(e + 1) - whole + 1;
        }
        std::string s = reserve ? (negative ? "-" : " ") : sign;
        if (fl.lead_plus) s = negative ? "-" : "+";
        s += digits.substr(0, static_cast<std::size_t>(whole));
        if (fl.point)
            s += "." + digits.substr(static_cast<std::size_t>(whole), static_cast<std::size_t>(fl.right));
        char e[16];
        // E and its sign use two of the carets; the rest set the least number of exponent digits,
        // two or three.
        std::snprintf(e, sizeof e, "E%c%0*d", exponent < 0 ? '-' : '+', fl.carets - 2, std::abs(exponent));
        out += s + e + tail;
        return;
    }

    std::string whole, fraction;
    decimal_parts(v, type, fl.right, whole, fraction);
    const bool zero = whole == "0";
    const int digit_places = fl.left - (fl.dollar ? 1 : 0);
    // A field without whole places, such as .##, shows 0.25 as .25.
    if (zero && digit_places == 0) whole.clear();
    if (fl.commas) whole = with_commas(whole);
    // A leading + adds a place of its own; a minus without one uses up a digit place.
    const std::size_t width = static_cast<std::size_t>(fl.left + (fl.lead_plus ? 1 : 0));
    std::string left = sign + (fl.dollar ? "$" : "") + whole;
    // A lone zero gives way before the field overflows: -0.5 in #.## prints as -.50.
    if (left.size() > width && zero && !whole.empty()) left = sign + (fl.dollar ? "$" : "");
    if (left.size() > width) {
        out += '%';
    } else {
        // The fill goes before the sign and dollar: 1.5 in **$##.## gives ***$1.50.
        left.insert(0, width - left.size(), fl.stars ? '*' : ' ');
    }
    out += left;
    if (fl.point) out += "." + fraction;
    out += tail;
}

}  // namespace keel::basic
