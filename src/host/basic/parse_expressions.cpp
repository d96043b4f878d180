// Expressions: operators and their precedence, literals, parentheses, and
// the names an expression may hold (variables, array elements, record
// fields, CONSTs, FUNCTIONs of the program and of the library). Every node
// is typed here as it is built.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {
namespace {

int rank(Ty t) { return static_cast<int>(t); }
Ty wider(Ty a, Ty b) { return rank(a) > rank(b) ? a : b; }

}  // namespace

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


ExprP Parser::parse_expr() {
    Nest nest(*this);
    return parse_imp();
}

ExprP Parser::parse_imp() {
    ExprP a = parse_eqv();
    while (accept_kw("IMP")) a = binary(Op::kImp, std::move(a), parse_eqv());
    return a;
}

ExprP Parser::parse_eqv() {
    ExprP a = parse_xor();
    while (accept_kw("EQV")) a = binary(Op::kEqv, std::move(a), parse_xor());
    return a;
}

ExprP Parser::parse_xor() {
    ExprP a = parse_or();
    while (accept_kw("XOR")) a = binary(Op::kXor, std::move(a), parse_or());
    return a;
}

ExprP Parser::parse_or() {
    ExprP a = parse_and();
    while (accept_kw("OR")) a = binary(Op::kOr, std::move(a), parse_and());
    return a;
}

ExprP Parser::parse_and() {
    ExprP a = parse_not();
    while (accept_kw("AND")) a = binary(Op::kAnd, std::move(a), parse_not());
    return a;
}

ExprP Parser::parse_not() {
    Nest nest(*this);
    if (accept_kw("NOT")) {
        ExprP x = parse_not();
        need_numeric(*x);
        Ty t = x->type.ty == Ty::kInt ? Ty::kInt : Ty::kLng;
        ExprP e = node(Op::kNot, scalar_type(t));
        e->work = t;
        e->args.push_back(std::move(x));
        return e;
    }
    return parse_relation();
}

ExprP Parser::parse_relation() {
    ExprP a = parse_additive();
    for (;;) {
        Op op;
        if (is_op("="))
            op = Op::kEq;
        else if (is_op("<>"))
            op = Op::kNe;
        else if (is_op("<"))
            op = Op::kLt;
        else if (is_op("<="))
            op = Op::kLe;
        else if (is_op(">"))
            op = Op::kGt;
        else if (is_op(">="))
            op = Op::kGe;
        else
            return a;
        next();
        a = binary(op, std::move(a), parse_additive());
    }
}

ExprP Parser::parse_additive() {
    ExprP a = parse_mod();
    for (;;) {
        if (accept_op("+"))
            a = binary(Op::kAdd, std::move(a), parse_mod());
        else if (accept_op("-"))
            a = binary(Op::kSub, std::move(a), parse_mod());
        else
            return a;
    }
}

ExprP Parser::parse_mod() {
    ExprP a = parse_idiv();
    while (accept_kw("MOD")) a = binary(Op::kMod, std::move(a), parse_idiv());
    return a;
}

ExprP Parser::parse_idiv() {
    ExprP a = parse_mul();
    while (accept_op("\\")) a = binary(Op::kIDiv, std::move(a), parse_mul());
    return a;
}

ExprP Parser::parse_mul() {
    ExprP a = parse_unary();
    for (;;) {
        if (accept_op("*"))
            a = binary(Op::kMul, std::move(a), parse_unary());
        else if (accept_op("/"))
            a = binary(Op::kDiv, std::move(a), parse_unary());
        else
            return a;
    }
}

ExprP Parser::parse_unary() {
    Nest nest(*this);
    if (accept_op("-")) {
        ExprP x = parse_unary();
        need_numeric(*x);
        if (x->op == Op::kNumber && x->type.ty == Ty::kLng && x->number == 32768) {
            return number(-32768, Ty::kInt);
        }
        ExprP e = node(Op::kNeg, x->type);
        e->work = x->type.ty;
        e->args.push_back(std::move(x));
        return e;
    }
    if (accept_op("+")) return parse_unary();
    return parse_power();
}

ExprP Parser::parse_power() {
    ExprP a = parse_primary();
    while (accept_op("^")) {
        ExprP b;
        if (accept_op("-")) {
            ExprP x = parse_primary();
            need_numeric(*x);
            b = node(Op::kNeg, x->type);
            b->work = x->type.ty;
            b->args.push_back(std::move(x));
        } else {
            b = parse_primary();
        }
        a = binary(Op::kPow, std::move(a), std::move(b));
    }
    return a;
}


ExprP Parser::parse_number_literal(const Token& t) {
    if (t.radix) {
        if (t.suffix == '&' || t.radix_value > 0xFFFF) return number(static_cast<std::int32_t>(t.radix_value), Ty::kLng);
        return number(static_cast<std::int16_t>(t.radix_value), Ty::kInt);
    }
    std::string text = t.text;
    bool is_double = false, real = false;
    for (char& c : text) {
        if (c == 'D' || c == 'd') {
            c = 'E';
            is_double = true;
        }
        if (c == '.' || c == 'E' || c == 'e') real = true;
    }
    double v = std::strtod(text.c_str(), nullptr);
    int digits = 0;
    for (char c : t.text) {
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') break;
        if (std::isdigit(static_cast<unsigned char>(c))) ++digits;
    }
    switch (t.suffix) {
        case '%':
            if (std::nearbyint(v) < -32768 || std::nearbyint(v) > 32767) throw SyntaxError(t.line, "Overflow");
            return number(std::nearbyint(v), Ty::kInt);
        case '&':
            if (std::nearbyint(v) < -2147483648.0 || std::nearbyint(v) > 2147483647.0) throw SyntaxError(t.line, "Overflow");
            return number(std::nearbyint(v), Ty::kLng);
        case '!': return number(v, Ty::kSng);
        case '#': return number(v, Ty::kDbl);
    }
    if (!real) {
        if (v <= 32767) return number(v, Ty::kInt);
        if (v <= 2147483647.0) return number(v, Ty::kLng);
    }
    return number(v, (is_double || digits > 7) ? Ty::kDbl : Ty::kSng);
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
