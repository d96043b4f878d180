// The values of expressions: operators computed in their working type and
// checked for overflow, comparisons, the conversion of numbers to integers
// (rounded to even), and the values of variables and calls. An INTEGER or
// LONG value that is exact (Node::kExact) is computed in integers, every
// other one in doubles as the working type rounds it; both give the same
// values and the same errors. Built-in functions are evaluated in
// run_builtins.cpp.

#include <cmath>
#include <cstdint>
#include <string>

#include "host/basic/interpreter_internal.hpp"

namespace keel::basic {

// Holds a result to its working type. The integer types are tested for range and not rounded, so
// 32767 + 1 fails as INTEGER and passes as LONG. An infinity or NaN is reported as Overflow, so
// callers that want another message must test first.
double Interpreter::check(Ty work, double v) {
    switch (work) {
        case Ty::kInt:
            if (v < -32768 || v > 32767) fail("Overflow");
            return v;
        case Ty::kLng:
            if (v < -2147483648.0 || v > 2147483647.0) fail("Overflow");
            return v;
        case Ty::kSng: {
            // Each SINGLE result is rounded to a float at once, so a chain of operations loses
            // digits step by step as SINGLE arithmetic does, although the values travel as
            // doubles.
            const float f = static_cast<float>(v);
            if (std::isinf(f) || std::isnan(f)) fail("Overflow");
            return f;
        }
        default:
            if (std::isinf(v) || std::isnan(v)) fail("Overflow");
            return v;
    }
}

std::int32_t Interpreter::to_integer(double v, Ty work) {
    const double r = std::nearbyint(v);
    if (work == Ty::kInt) {
        // The range is tested after rounding: 32767.4 passes as 32767, 32767.5 becomes 32768 and
        // fails, and -32768.5 rounds to the even -32768 and passes. Written as a negated
        // condition, the test catches NaN too, which would slip through v < low or v > high.
        if (!(r >= -32768 && r <= 32767)) fail("Overflow");
    } else if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
        fail("Overflow");
    }
    return static_cast<std::int32_t>(r);
}

// An exact INTEGER or LONG value.
std::int32_t Interpreter::ival_op(const Node& e) {
    switch (e.op) {
        case Op::kNumber: return static_cast<std::int32_t>(e.number);
        case Op::kVar: return read_integer(address(e.slot()), e.ty);
        case Op::kElement:
        case Op::kField: return read_integer(place(e), e.ty);
        case Op::kNeg: return check_integer(e.work, -std::int64_t{ival(arg(e, 0))});
        case Op::kAdd: return check_integer(e.work, std::int64_t{ival(arg(e, 0))} + ival(arg(e, 1)));
        case Op::kSub: return check_integer(e.work, std::int64_t{ival(arg(e, 0))} - ival(arg(e, 1)));
        case Op::kMul: return check_integer(e.work, std::int64_t{ival(arg(e, 0))} * ival(arg(e, 1)));
        case Op::kIDiv:
        case Op::kMod: {
            const Node &x = arg(e, 0), &y = arg(e, 1);
            // Exact operands of a LONG division need no range check.
            const bool exact = e.work == Ty::kLng && (x.flags & y.flags & Node::kExact);
            const std::int32_t a = exact ? ival(x) : integer(x, e.work),
                               b = exact ? ival(y) : integer(y, e.work);
            if (b == 0) fail("Division by zero");
            if (const std::uint64_t r = y.op == Op::kNumber ? reciprocal(y) : 0) {
                // By a constant from 2 up: |a| times 2^64 / b rounded up
                // gives the quotient in its high word and, multiplied by b
                // again, the remainder (exact for every 32-bit |a|); the
                // signs are C++'s, the dividend's.
                const std::uint32_t n =
                    a < 0 ? 0u - static_cast<std::uint32_t>(a) : static_cast<std::uint32_t>(a);
                const std::uint64_t low = r * n;
                const auto magnitude =
                    e.op == Op::kMod
                        ? static_cast<std::uint32_t>(
                              (static_cast<unsigned __int128>(low) * static_cast<std::uint32_t>(b)) >> 64)
                        : static_cast<std::uint32_t>((static_cast<unsigned __int128>(r) * n) >> 64);
                return a < 0 ? -static_cast<std::int32_t>(magnitude) : static_cast<std::int32_t>(magnitude);
            }
            // In 32 bits, which divide faster: only a divisor of -1 can take
            // the quotient out of range (-32768 \ -1, and its LONG twin).
            if (b == -1) return check_integer(e.work, e.op == Op::kMod ? 0 : -std::int64_t{a});
            return e.op == Op::kMod ? a % b : a / b;
        }
        case Op::kEq:
        case Op::kNe:
        case Op::kLt:
        case Op::kLe:
        case Op::kGt:
        case Op::kGe:
        case Op::kForTest: return truth(e) ? -1 : 0;
        case Op::kAnd: return integer(arg(e, 0), e.work) & integer(arg(e, 1), e.work);
        case Op::kOr: return integer(arg(e, 0), e.work) | integer(arg(e, 1), e.work);
        case Op::kXor: return integer(arg(e, 0), e.work) ^ integer(arg(e, 1), e.work);
        case Op::kEqv: return ~(integer(arg(e, 0), e.work) ^ integer(arg(e, 1), e.work));
        case Op::kImp: return ~integer(arg(e, 0), e.work) | integer(arg(e, 1), e.work);
        case Op::kNot: return ~integer(arg(e, 0), e.work);
        case Op::kBuiltin:
            if (static_cast<Builtin>(e.index) == Builtin::kLen && arg(e, 0).ty == Ty::kStr &&
                arg(e, 0).is_place()) {
                // The length word of the descriptor, in the data segment.
                const std::uint16_t at = place(arg(e, 0)).offset;
                if (const std::uint8_t* d = direct(FarAddress{at, ds()}, 2)) return d[0] | d[1] << 8;
                return m_.memory().read16(ds(), at);
            }
            return static_cast<std::int32_t>(builtin_number(e));
        default: return static_cast<std::int32_t>(real(e));
    }
}

// -1, 0 or 1 as the operands of a comparison compare.
int Interpreter::compare(const Node& e) {
    const Node& x = arg(e, 0);
    const Node& y = arg(e, 1);
    if (e.work == Ty::kStr) {
        // The left text is copied unless nothing on the right can change it.
        std::string sa, sb;
        if (!(y.flags & Node::kPure)) sa = str(x);
        const std::string_view a = (y.flags & Node::kPure) ? text(x, sa) : std::string_view(sa);
        const std::string_view b = text(y, sb);
        // Characters compare as unsigned bytes, and a string that begins another is the smaller:
        // "AB" comes before "ABC".
        const int c = a.compare(b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Both operands must be exact. If one is not, both are compared as doubles.
    if ((x.flags & y.flags) & Node::kExact) {
        const std::int32_t a = ival(x), b = ival(y);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    const double a = num(x), b = num(y);
    return a < b ? -1 : a > b ? 1 : 0;
}

// Whether a condition holds: a value other than zero.
bool Interpreter::truth(const Node& e) {
    switch (e.op) {
        case Op::kEq: return compare(e) == 0;
        case Op::kNe: return compare(e) != 0;
        case Op::kLt: return compare(e) < 0;
        case Op::kLe: return compare(e) <= 0;
        case Op::kGt: return compare(e) > 0;
        case Op::kGe: return compare(e) >= 0;
        // The sign of the step chooses the direction, and a step of 0 counts as upward. FOR i = 10
        // TO 1 STEP -3 holds for 10, 7, 4 and 1 and ends at -2.
        case Op::kForTest: {
            const Node &c = arg(e, 0), &limit = arg(e, 1), &step = arg(e, 2);
            if (c.flags & limit.flags & step.flags & Node::kExact) {
                const std::int32_t v = ival(c), l = ival(limit);
                return ival(step) >= 0 ? v <= l : v >= l;
            }
            const double v = num(c), l = num(limit), st = num(step);
            return st >= 0 ? v <= l : v >= l;
        }
        default: return e.flags & Node::kExact ? ival(e) != 0 : real(e) != 0;
    }
}

double Interpreter::real(const Node& e) {
    // An int32 fits a double exactly, so integer results pass through here unchanged.
    if (integer_valued(e.op)) return ival_op(e);
    switch (e.op) {
        case Op::kNumber: return e.number;
        case Op::kVar: return read_number(address(e.slot()), e.ty);
        case Op::kElement:
        case Op::kField: return read_number(place(e), e.ty);
        case Op::kNeg: return check(e.work, -num(arg(e, 0)));
        case Op::kAdd: return check(e.work, num(arg(e, 0)) + num(arg(e, 1)));
        case Op::kSub: return check(e.work, num(arg(e, 0)) - num(arg(e, 1)));
        case Op::kMul: return check(e.work, num(arg(e, 0)) * num(arg(e, 1)));
        case Op::kDiv: {
            const double a = num(arg(e, 0)), b = num(arg(e, 1));
            // Tested before dividing, as the infinity from a / 0 would be reported by check as
            // Overflow.
            if (b == 0) fail("Division by zero");
            return check(e.work, a / b);
        }
        case Op::kPow: {
            const double a = num(arg(e, 0)), b = num(arg(e, 1));
            if (a == 0 && b < 0) fail("Division by zero");
            const double r = std::pow(a, b);
            // pow gives NaN for a negative base with a fractional exponent, such as (-8) ^ 0.5.
            // This must come before check, which would call it Overflow.
            if (std::isnan(r)) fail("Illegal function call");
            return check(e.work, r);
        }
        case Op::kBuiltin: return builtin_number(e);
        case Op::kCallFunction: return call_procedure(e.index, args(e), e.count, nullptr);
        case Op::kCallLibrary: {
            // Library functions return a 16-bit word, which is read as a signed number.
            std::int16_t r = 0;
            const Routine* routine = program_.routines[e.index];
            call_library(routine, args(e), e.count, std::string(routine->name), &r);
            return r;
        }
        default: fail("Type mismatch");
    }
}

// Returns a copy that later changes to BASIC's memory cannot reach. Where a short look is enough,
// text() avoids the copy.
std::string Interpreter::str(const Node& e) {
    switch (e.op) {
        case Op::kText: return std::string(program_.text(e));
        case Op::kVar:
        case Op::kElement:
        case Op::kField: return read_text(place(e), e.type());
        case Op::kConcat: {
            std::string a;
            append_text(e, a);
            return a;
        }
        case Op::kBuiltin: return builtin_text(e);
        case Op::kCallFunction: {
            std::string r;
            call_procedure(e.index, args(e), e.count, &r);
            return r;
        }
        default: fail("Type mismatch");
    }
}

std::string_view Interpreter::text(const Node& e, std::string& scratch) {
    if (e.op == Op::kText) return program_.text(e);
    if (std::string_view t; e.op == Op::kVar && e.ty == Ty::kStr && string_in_place(e, t)) return t;
    if (e.op == Op::kVar || e.op == Op::kElement || e.op == Op::kField) {
        const FarAddress a = place(e);
        if (e.ty == Ty::kStr) {
            // The descriptor, and the text it names, in the data segment.
            if (const std::uint8_t* d = direct(FarAddress{a.offset, ds()}, 4)) {
                const std::uint16_t length = static_cast<std::uint16_t>(d[0] | d[1] << 8);
                const std::uint8_t* t = direct(FarAddress{static_cast<std::uint16_t>(d[2] | d[3] << 8), ds()}, length);
                if (t) return std::string_view(reinterpret_cast<const char*>(t), length);
            }
        } else if (const std::uint8_t* t = direct(a, e.size)) {
            return std::string_view(reinterpret_cast<const char*>(t), e.size);
        }
        scratch = read_text(a, e.type());
        return scratch;
    }
    if (is_substring(e)) return substring(e, scratch);
    scratch = str(e);
    return scratch;
}

void Interpreter::append_text(const Node& e, std::string& out) {
    if (e.op != Op::kConcat) {
        if (std::string_view t; e.op == Op::kVar && e.ty == Ty::kStr && string_in_place(e, t)) {
            out += t;
            return;
        }
        std::string scratch;
        out += is_substring(e) ? substring(e, scratch) : text(e, scratch);
        return;
    }
    const std::size_t start = out.size();
    append_text(arg(e, 0), out);
    append_text(arg(e, 1), out);
    if (out.size() - start > 32767) fail("String too long");
}

}  // namespace keel::basic
