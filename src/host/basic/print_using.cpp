// PRINT USING, PRINT # USING and LPRINT USING: each value in the next field
// of the format; separators between values only separate them, and one
// at the end keeps the line open.

#include "host/basic/interpreter_internal.hpp"
#include "host/basic/using.hpp"

namespace keel::basic {

void Interpreter::print_using(const Stmt& s, Console& out, std::size_t first) {
    Scratch format(*this);
    append_text(arg(s, first), *format);
    UsingFormat f(*format);
    std::string line;
    bool newline = true;
    std::size_t arg_at = first + 1;
    const PrintItem* items = program_.print_items.data() + s.target;
    for (const PrintItem item : std::span<const PrintItem>(items, s.index)) {
        newline = item != PrintItem::kSemicolon && item != PrintItem::kComma;
        if (item == PrintItem::kSemicolon || item == PrintItem::kComma) continue;
        const Node& e = arg(s, arg_at++);
        if (item == PrintItem::kTab || item == PrintItem::kSpc) continue;
        UsingFormat::Result r = e.type().string() ? f.text(str(e), line) : f.number(num(e), e.ty, line);
        if (r == UsingFormat::Result::kNoField) fail(ErrorCode::kIllegalFunctionCall);
        if (r == UsingFormat::Result::kTypeMismatch) fail(ErrorCode::kTypeMismatch);
    }
    f.finish(line);
    out.write(line, attribute_);
    if (newline) out.write("\r\n", attribute_);
}

}  // namespace keel::basic
