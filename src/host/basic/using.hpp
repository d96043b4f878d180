#pragma once
// PRINT USING's format strings: the fields (# . , + - ** $$ **$ ^^^^ for
// numbers; ! & \ \ for strings), literal text and _ before a character
// meant literally. Each value takes the next field, the format starting
// over when it runs out; a number too wide for its field is printed whole
// after a %.

#include <cstddef>
#include <string>
#include <string_view>

#include "host/basic/program.hpp"

namespace keel::basic {

class UsingFormat {
  public:
    enum class Result { kDone, kNoField, kTypeMismatch };

    explicit UsingFormat(std::string_view format) : f_(format) {}

    // The literal text up to the next field, then the value in it.
    Result number(double value, Ty type, std::string& out);
    Result text(std::string_view value, std::string& out);
    // After the last value: the literal text up to the next field or the
    // format's end.
    void finish(std::string& out);

  private:
    struct Field {
        enum Kind { kNone, kFirst, kAll, kFixed, kNumber } kind = kNone;
        std::size_t end = 0;    // where the format goes on after it
        std::size_t width = 0;  // kFixed
        int left = 0;           // digit places before the point (commas, ** and $$ included)
        int right = 0;          // after it
        bool point = false, commas = false, stars = false, dollar = false;
        bool lead_plus = false, trail_plus = false, trail_minus = false;
        int carets = 0;  // 4 or 5: exponential form
    };
    // The field at i, or kNone.
    Field field_at(std::size_t i) const;
    // Literal text to the next field (starting the format over at most
    // once when wrap): that field, or kNone.
    Field advance(std::string& out, bool wrap);
    static void put_number(const Field& fl, double v, Ty type, std::string& out);

    std::string_view f_;
    std::size_t at_ = 0;
};

}  // namespace keel::basic
