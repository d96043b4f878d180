// The values of expressions: operators computed in their working type and
// checked for overflow, comparisons, the conversion of numbers to integers
// (rounded to even), and the values of variables and calls. Built-in
// functions are evaluated in run_builtins.cpp.

#include <cmath>
#include <cstdint>
#include <string>

#include "host/basic/interpreter_internal.hpp"

namespace keel::basic {

double Interpreter::check(Ty work, double v) {
    switch (work) {
        case Ty::kInt:
            if (v < -32768 || v > 32767) fail("Overflow");
            return v;
        case Ty::kLng:
            if (v < -2147483648.0 || v > 2147483647.0) fail("Overflow");
            return v;
        case Ty::kSng: {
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
        if (!(r >= -32768 && r <= 32767)) fail("Overflow");
    } else if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
        fail("Overflow");
    }
    return static_cast<std::int32_t>(r);
}

std::int32_t Interpreter::integer(const Expr& e, Ty work) { return to_integer(num(e), work); }

double Interpreter::num(const Expr& e) {
    switch (e.op) {
        case Op::kNumber: return e.number;
        case Op::kVar: return read_number(address(e.slot), e.type.ty);
        case Op::kElement:
        case Op::kField: return read_number(place(e), e.type.ty);
        case Op::kNeg: return check(e.work, -num(*e.args[0]));
        case Op::kAdd: return check(e.work, num(*e.args[0]) + num(*e.args[1]));
        case Op::kSub: return check(e.work, num(*e.args[0]) - num(*e.args[1]));
        case Op::kMul: return check(e.work, num(*e.args[0]) * num(*e.args[1]));
        case Op::kDiv: {
            const double a = num(*e.args[0]), b = num(*e.args[1]);
            if (b == 0) fail("Division by zero");
            return check(e.work, a / b);
        }
        case Op::kIDiv:
        case Op::kMod: {
            const std::int32_t a = integer(*e.args[0], e.work), b = integer(*e.args[1], e.work);
            if (b == 0) fail("Division by zero");
            if (e.op == Op::kMod) return check(e.work, static_cast<double>(std::int64_t{a} % b));
            return check(e.work, static_cast<double>(std::int64_t{a} / b));
        }
        case Op::kPow: {
            const double a = num(*e.args[0]), b = num(*e.args[1]);
            if (a == 0 && b < 0) fail("Division by zero");
            const double r = std::pow(a, b);
            if (std::isnan(r)) fail("Illegal function call");
            return check(e.work, r);
        }
        case Op::kEq:
        case Op::kNe:
        case Op::kLt:
        case Op::kLe:
        case Op::kGt:
        case Op::kGe: {
            int c;
            if (e.work == Ty::kStr) {
                const std::string a = str(*e.args[0]), b = str(*e.args[1]);
                c = a.compare(b);
            } else {
                const double a = num(*e.args[0]), b = num(*e.args[1]);
                c = a < b ? -1 : a > b ? 1 : 0;
            }
            bool r = false;
            switch (e.op) {
                case Op::kEq: r = c == 0; break;
                case Op::kNe: r = c != 0; break;
                case Op::kLt: r = c < 0; break;
                case Op::kLe: r = c <= 0; break;
                case Op::kGt: r = c > 0; break;
                default: r = c >= 0; break;
            }
            return r ? -1 : 0;
        }
        case Op::kAnd: return integer(*e.args[0], e.work) & integer(*e.args[1], e.work);
        case Op::kOr: return integer(*e.args[0], e.work) | integer(*e.args[1], e.work);
        case Op::kXor: return integer(*e.args[0], e.work) ^ integer(*e.args[1], e.work);
        case Op::kEqv: return ~(integer(*e.args[0], e.work) ^ integer(*e.args[1], e.work));
        case Op::kImp: return ~integer(*e.args[0], e.work) | integer(*e.args[1], e.work);
        case Op::kNot: return ~integer(*e.args[0], e.work);
        case Op::kForTest: {
            const double c = num(*e.args[0]), limit = num(*e.args[1]), step = num(*e.args[2]);
            return (step >= 0 ? c <= limit : c >= limit) ? -1 : 0;
        }
        case Op::kBuiltin: return builtin_number(e);
        case Op::kCallFunction: return call_procedure(e.fn, e.args, nullptr);
        case Op::kCallLibrary: {
            std::int16_t r = 0;
            call_library(e.routine, e.args, std::string(e.routine->name), &r);
            return r;
        }
        default: fail("Type mismatch");
    }
}

std::string Interpreter::str(const Expr& e) {
    switch (e.op) {
        case Op::kText: return e.text;
        case Op::kVar:
        case Op::kElement:
        case Op::kField: return read_text(place(e), e.type);
        case Op::kConcat: {
            std::string a = str(*e.args[0]);
            a += str(*e.args[1]);
            if (a.size() > 32767) fail("String too long");
            return a;
        }
        case Op::kBuiltin: return builtin_text(e);
        case Op::kCallFunction: {
            std::string r;
            call_procedure(e.fn, e.args, &r);
            return r;
        }
        default: fail("Type mismatch");
    }
}

}  // namespace keel::basic
