// Expressions: operators and their precedence, literals, parentheses, and
// the names an expression may hold (variables, array elements, record
// fields, CONSTs, FUNCTIONs of the program and of the library). Every node
// is typed here as it is built.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {
namespace {

int rank(Ty t) { return static_cast<int>(t); }
Ty wider(Ty a, Ty b) { return rank(a) > rank(b) ? a : b; }

// How the operators of a level meet their operands.
enum class Form : std::uint8_t {
    // Between two operands, from left to right: a - b - c is (a - b) - c.
    kInfix,
    // Before an operand that holds the operators of its own level and
    // tighter ones: NOT a = b is NOT (a = b), -a ^ b is -(a ^ b).
    kPrefix,
    // Infix, and the right operand a primary that a minus sign may negate:
    // 2 ^ -1 is .5, 2 ^ 3 ^ 2 is 64.
    kPower,
};

struct Operator {
    std::string_view spelling;  // a keyword or a symbol
    std::optional<Op> op;        // none for a prefix +: the operand itself
};

struct Level {
    Form form;
    std::array<Operator, 6> operators;
};

// QuickBASIC's operators, from the tightest binding to the loosest. The
// types of the results are decided in Parser::binary (and for NOT and
// negation in Parser::operand).
constexpr Level kLevels[] = {
    {Form::kPower, {{{"^", Op::kPow}}}},
    {Form::kPrefix, {{{"-", Op::kNeg}, {"+", std::nullopt}}}},
    {Form::kInfix, {{{"*", Op::kMul}, {"/", Op::kDiv}}}},
    {Form::kInfix, {{{"\\", Op::kIDiv}}}},
    {Form::kInfix, {{{"MOD", Op::kMod}}}},
    {Form::kInfix, {{{"+", Op::kAdd}, {"-", Op::kSub}}}},
    {Form::kInfix, {{{"=", Op::kEq}, {"<>", Op::kNe}, {"<", Op::kLt}, {"<=", Op::kLe}, {">", Op::kGt}, {">=", Op::kGe}}}},
    {Form::kPrefix, {{{"NOT", Op::kNot}}}},
    {Form::kInfix, {{{"AND", Op::kAnd}}}},
    {Form::kInfix, {{{"OR", Op::kOr}}}},
    {Form::kInfix, {{{"XOR", Op::kXor}}}},
    {Form::kInfix, {{{"EQV", Op::kEqv}}}},
    {Form::kInfix, {{{"IMP", Op::kImp}}}},
};
constexpr int kLoosest = static_cast<int>(std::size(kLevels)) - 1;

}  // namespace

// The prefix (or else infix) operator a token spells, and its level.
std::optional<Parser::Found> Parser::find_operator(const Token& t, bool prefix) {
    if (t.kind != Tok::kOp && t.kind != Tok::kKeyword) return std::nullopt;
    for (int level = 0; level <= kLoosest; ++level) {
        if ((kLevels[level].form == Form::kPrefix) != prefix) continue;
        for (const Operator& o : kLevels[level].operators)
            if (!o.spelling.empty() && o.spelling == t.text) return Found{level, o.op};
    }
    return std::nullopt;
}

ExprP Parser::node(Op op, Type t) {
    auto e = std::make_unique<Expr>();
    e->op = op;
    e->type = t;
    e->line = line();
    return e;
}

ExprP Parser::number(double v, Ty t) {
    if (std::isinf(v) || (t == Ty::kSng && std::fabs(v) > 3.402823466e38)) fail("Overflow");
    ExprP e = node(Op::kNumber, scalar_type(t));
    e->number = t == Ty::kSng ? static_cast<double>(static_cast<float>(v)) : v;
    return e;
}

bool Parser::constant(const Expr& e, double& v) {
    if (e.op == Op::kNumber) {
        v = e.number;
        return true;
    }
    if (e.op == Op::kNeg && constant(*e.args[0], v)) {
        v = -v;
        return true;
    }
    return false;
}

void Parser::need_numeric(const Expr& e) const {
    if (!e.type.numeric()) throw SyntaxError(e.line, "Type mismatch");
}

void Parser::need_string(const Expr& e) const {
    if (!e.type.string()) throw SyntaxError(e.line, "Type mismatch");
}

ExprP Parser::binary(Op op, ExprP a, ExprP b) {
    const bool strings = a->type.string() && b->type.string();
    ExprP e = node(op, scalar_type(Ty::kInt));
    e->line = a->line;
    switch (op) {
        case Op::kAdd:
            if (strings) {
                e->op = Op::kConcat;
                e->type = scalar_type(Ty::kStr);
                break;
            }
            [[fallthrough]];
        case Op::kSub:
        case Op::kMul:
            need_numeric(*a), need_numeric(*b);
            e->work = wider(a->type.ty, b->type.ty);
            e->type = scalar_type(e->work);
            break;
        case Op::kDiv:
        case Op::kPow:
            need_numeric(*a), need_numeric(*b);
            e->work = (a->type.ty == Ty::kDbl || b->type.ty == Ty::kDbl) ? Ty::kDbl : Ty::kSng;
            e->type = scalar_type(e->work);
            break;
        case Op::kIDiv:
        case Op::kMod:
        case Op::kAnd:
        case Op::kOr:
        case Op::kXor:
        case Op::kEqv:
        case Op::kImp:
            need_numeric(*a), need_numeric(*b);
            e->work = (a->type.ty == Ty::kInt && b->type.ty == Ty::kInt) ? Ty::kInt : Ty::kLng;
            e->type = scalar_type(e->work);
            break;
        default:  // comparisons
            if (strings) {
                e->work = Ty::kStr;
            } else {
                need_numeric(*a), need_numeric(*b);
                e->work = wider(a->type.ty, b->type.ty);
            }
            break;
    }
    e->depth = std::max(a->depth, b->depth) + 1;
    if (e->depth > kMaxExpressionDepth) throw SyntaxError(e->line, "Expression too complex");
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return e;
}

// An expression counts three levels of nesting (so that about forty
// parentheses nest) and each prefix NOT, - or + one more.
ExprP Parser::parse_expr() {
    Nest nest(*this, 3);
    return climb(kLoosest);
}

// Precedence climbing: an operand, then each infix operator that binds at
// least as tightly as `limit` with its right operand, which holds only
// the operators that bind more tightly than it (so a - b - c is (a - b) - c).
ExprP Parser::climb(int limit) {
    ExprP a = operand(limit);
    for (;;) {
        const std::optional<Found> found = find_operator(peek(), false);
        if (!found || found->level > limit) return a;
        next();
        ExprP b = kLevels[found->level].form == Form::kPower ? power_operand() : climb(found->level - 1);
        a = binary(*found->op, std::move(a), std::move(b));
    }
}

// A prefix operator with its operand, or a primary. A prefix operator
// looser than `limit` starts no operand there: 1 + NOT 0 and 1 = NOT 0
// are errors.
ExprP Parser::operand(int limit) {
    const std::optional<Found> found = find_operator(peek(), true);
    if (!found || found->level > limit) return parse_primary();
    next();
    // -32768 is an INTEGER, though 32768 alone is a LONG; 32768& stays one.
    const bool bare_number = peek().kind == Tok::kNumber && !peek().number.suffix && !peek().number.radix;
    ExprP x;
    {
        Nest nest(*this);
        x = climb(found->level);
    }
    if (!found->op) return x;  // +x
    need_numeric(*x);
    if (*found->op == Op::kNot) {
        const Ty t = x->type.ty == Ty::kInt ? Ty::kInt : Ty::kLng;
        ExprP e = node(Op::kNot, scalar_type(t));
        e->work = t;
        e->args.push_back(std::move(x));
        return e;
    }
    if (bare_number && x->op == Op::kNumber && !x->parenthesized && x->type.ty == Ty::kLng && x->number == 32768)
        return number(-32768, Ty::kInt);
    return negation(std::move(x));
}

// The right operand of ^: a primary, which a minus sign may negate.
ExprP Parser::power_operand() {
    if (!accept_op("-")) return parse_primary();
    ExprP x = parse_primary();
    need_numeric(*x);
    return negation(std::move(x));
}

ExprP Parser::negation(ExprP x) {
    ExprP e = node(Op::kNeg, x->type);
    e->work = x->type.ty;
    e->args.push_back(std::move(x));
    return e;
}

// A numeric constant as the lexer read it: INTEGER and LONG ones rounded
// (2.5% is 2) and refused beyond their range, SINGLE ones to float.
ExprP Parser::parse_number_literal(const Token& t) {
    const NumberText& n = t.number;
    if (n.radix || (n.type != Ty::kInt && n.type != Ty::kLng)) return number(n.value, n.type);
    const double v = std::nearbyint(n.value);
    const double limit = n.type == Ty::kInt ? 32768 : 2147483648.0;
    if (v < -limit || v > limit - 1) throw SyntaxError(t.line, "Overflow");
    return number(v, n.type);
}

ExprP Parser::parse_primary() {
    const Token& t = peek();
    if (t.kind == Tok::kNumber) {
        next();
        return parse_number_literal(t);
    }
    if (t.kind == Tok::kString) {
        next();
        ExprP e = node(Op::kText, scalar_type(Ty::kStr));
        e->text = t.text;
        return e;
    }
    if (accept_op("(")) {
        ExprP e = parse_expr();
        expect_op(")");
        e->parenthesized = true;
        return e;
    }
    if (t.kind == Tok::kName) return parse_name_expr(false);
    if (t.kind == Tok::kKeyword) {
        // A statement's word that is a function too: SCREEN(row, col).
        if (const BuiltinInfo* b = find_builtin(t.text, 0)) {
            next();
            return parse_builtin(*b);
        }
        if (const ReservedWord* r = find_reserved(t.text); r && !r->implemented)
            throw SyntaxError(t.line, "Feature not supported: " + t.text);
    }
    fail("Expected: expression");
}

std::vector<ExprP> Parser::parse_paren_args() {
    std::vector<ExprP> args;
    if (!accept_op("(")) return args;
    if (accept_op(")")) return args;
    do args.push_back(parse_expr());
    while (accept_op(","));
    expect_op(")");
    return args;
}

// An argument of a call: an expression, or a whole array a().
ExprP Parser::parse_argument() {
    if (peek().kind == Tok::kName && is_op("(", 1) && is_op(")", 2) && !find_builtin(peek().text, peek().suffix)) {
        const Token& n = next();
        next(), next();
        Sym s = variable(n.text, n.suffix, true);
        ExprP e = node(Op::kWholeArray, s.type);
        e->slot = s.slot;
        return e;
    }
    return parse_expr();
}

// Field access after a place: .NAME, repeated.
ExprP Parser::fields(ExprP base, std::string rest) {
    while (!rest.empty()) {
        if (base->type.ty != Ty::kRec || base->type.record < 0) fail("Element not defined");
        std::size_t dot = rest.find('.');
        std::string name = rest.substr(0, dot);
        rest = dot == std::string::npos ? "" : rest.substr(dot + 1);
        const RecordType& r = prog_.records[base->type.record];
        const Field* f = nullptr;
        for (const Field& x : r.fields)
            if (x.name == name) f = &x;
        if (!f) fail("Element not defined");
        ExprP e = node(Op::kField, f->type);
        e->offset = f->offset;
        e->args.push_back(std::move(base));
        base = std::move(e);
    }
    return base;
}

ExprP Parser::trailing_fields(ExprP base) {
    while (is_op(".") && peek(1).kind == Tok::kName) {
        next();
        base = fields(std::move(base), next().text);
    }
    return base;
}

// A name in an expression (or, with for_place, as a target).
ExprP Parser::parse_name_expr(bool for_place) {
    const Token t = next();
    std::string name = t.text;
    std::string rest;
    std::size_t dot = name.find('.');
    if (dot != std::string::npos && is_record_variable(name.substr(0, dot))) {
        rest = name.substr(dot + 1);
        name = name.substr(0, dot);
    }
    if (!for_place) {
        if (const BuiltinInfo* b = find_builtin(name, t.suffix)) return parse_builtin(*b);
        if (auto c = find_const(name, t.suffix)) {
            ExprP e = node(c->op, c->type);
            e->number = c->number;
            e->text = c->text;
            return e;
        }
        if (const Procedure* p = find_proc(name); p && p->is_function) return call_function(t);
        if (const Routine* r = find_library(name); r && r->is_function) {
            ExprP e = node(Op::kCallLibrary, scalar_type(Ty::kInt));
            e->routine = r;
            if (is_op("(")) {
                next();
                if (!is_op(")")) {
                    do e->args.push_back(parse_argument());
                    while (accept_op(","));
                }
                expect_op(")");
            }
            return e;
        }
    }
    if (is_op("(")) {
        std::vector<ExprP> subs = parse_paren_args();
        if (subs.empty() || subs.size() > 2) fail("Wrong number of dimensions");
        for (auto& s : subs) need_numeric(*s);
        Sym s = variable(name, t.suffix, true, static_cast<int>(subs.size()));
        ExprP e = node(Op::kElement, s.type);
        e->line = t.line;
        e->slot = s.slot;
        e->args = std::move(subs);
        return trailing_fields(fields(std::move(e), rest));
    }
    Sym s = variable(name, t.suffix, false);
    ExprP e = node(Op::kVar, s.type);
    e->line = t.line;
    e->slot = s.slot;
    return fields(std::move(e), rest);
}

ExprP Parser::call_function(const Token& t) {
    int idx = proc_by_name_.at(t.text);
    ExprP e = node(Op::kCallFunction, prog_.procs[idx].result);
    e->fn = idx;
    e->line = t.line;
    if (accept_op("(")) {
        if (!is_op(")")) {
            do e->args.push_back(parse_argument());
            while (accept_op(","));
        }
        expect_op(")");
    }
    return e;
}

ExprP Parser::var_expr(Sym s) {
    ExprP e = node(Op::kVar, s.type);
    e->slot = s.slot;
    return e;
}

ExprP Parser::clone(const Expr& e) {
    auto c = std::make_unique<Expr>();
    c->op = e.op;
    c->type = e.type;
    c->work = e.work;
    c->line = e.line;
    c->number = e.number;
    c->text = e.text;
    c->slot = e.slot;
    c->offset = e.offset;
    c->fn = e.fn;
    c->routine = e.routine;
    for (const ExprP& a : e.args) c->args.push_back(a ? clone(*a) : nullptr);
    return c;
}

}  // namespace keel::basic::parsing
