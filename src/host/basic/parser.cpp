#include "host/basic/parser.hpp"

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "host/library.hpp"

namespace keel::basic {

Type scalar_type(Ty ty) {
    switch (ty) {
        case Ty::kInt: return Type{ty, 2};
        case Ty::kLng: return Type{ty, 4};
        case Ty::kSng: return Type{ty, 4};
        case Ty::kDbl: return Type{ty, 8};
        case Ty::kStr: return Type{ty, 4};
        default: return Type{ty, 0};
    }
}

Ty suffix_type(char suffix) {
    switch (suffix) {
        case '%': return Ty::kInt;
        case '&': return Ty::kLng;
        case '#': return Ty::kDbl;
        case '$': return Ty::kStr;
        default: return Ty::kSng;
    }
}

char type_suffix(Ty ty) {
    switch (ty) {
        case Ty::kInt: return '%';
        case Ty::kLng: return '&';
        case Ty::kSng: return '!';
        case Ty::kDbl: return '#';
        default: return '$';
    }
}

namespace {

struct BuiltinInfo {
    std::string_view name;  // with its suffix
    Builtin id;
    int min_args, max_args;
};

constexpr BuiltinInfo kBuiltins[] = {
    {"ABS", Builtin::kAbs, 1, 1},        {"SGN", Builtin::kSgn, 1, 1},         {"INT", Builtin::kInt, 1, 1},
    {"FIX", Builtin::kFix, 1, 1},        {"CINT", Builtin::kCint, 1, 1},       {"CLNG", Builtin::kClng, 1, 1},
    {"CSNG", Builtin::kCsng, 1, 1},      {"CDBL", Builtin::kCdbl, 1, 1},       {"SQR", Builtin::kSqr, 1, 1},
    {"RND", Builtin::kRnd, 0, 1},        {"LEN", Builtin::kLen, 1, 1},         {"ASC", Builtin::kAsc, 1, 1},
    {"CHR$", Builtin::kChr, 1, 1},       {"SPACE$", Builtin::kSpace, 1, 1},    {"STRING$", Builtin::kStringFn, 2, 2},
    {"LEFT$", Builtin::kLeft, 2, 2},     {"RIGHT$", Builtin::kRight, 2, 2},    {"MID$", Builtin::kMid, 2, 3},
    {"INSTR", Builtin::kInstr, 2, 3},    {"LCASE$", Builtin::kLcase, 1, 1},    {"UCASE$", Builtin::kUcase, 1, 1},
    {"LTRIM$", Builtin::kLtrim, 1, 1},   {"RTRIM$", Builtin::kRtrim, 1, 1},    {"STR$", Builtin::kStr, 1, 1},
    {"VAL", Builtin::kVal, 1, 1},        {"HEX$", Builtin::kHex, 1, 1},        {"OCT$", Builtin::kOct, 1, 1},
    {"MKI$", Builtin::kMki, 1, 1},       {"CVI", Builtin::kCvi, 1, 1},         {"MKL$", Builtin::kMkl, 1, 1},
    {"CVL", Builtin::kCvl, 1, 1},        {"VARPTR", Builtin::kVarptr, 1, 1},   {"VARSEG", Builtin::kVarseg, 1, 1},
    {"SADD", Builtin::kSadd, 1, 1},      {"PEEK", Builtin::kPeek, 1, 1},       {"INP", Builtin::kInp, 1, 1},
    {"LBOUND", Builtin::kLbound, 1, 2},  {"UBOUND", Builtin::kUbound, 1, 2},   {"INKEY$", Builtin::kInkey, 0, 0},
    {"TIMER", Builtin::kTimer, 0, 0},    {"DATE$", Builtin::kDate, 0, 0},      {"TIME$", Builtin::kTime, 0, 0},
    {"SIN", Builtin::kSin, 1, 1},        {"COS", Builtin::kCos, 1, 1},         {"TAN", Builtin::kTan, 1, 1},
    {"ATN", Builtin::kAtn, 1, 1},        {"LOG", Builtin::kLog, 1, 1},         {"EXP", Builtin::kExp, 1, 1},
};

const BuiltinInfo* find_builtin(const std::string& name, char suffix) {
    std::string full = name;
    if (suffix) full += suffix;
    for (const BuiltinInfo& b : kBuiltins)
        if (b.name == full) return &b;
    return nullptr;
}

int rank(Ty t) { return static_cast<int>(t); }
Ty wider(Ty a, Ty b) { return rank(a) > rank(b) ? a : b; }

struct Sym {
    Slot slot;
    Type type;
};

// The names visible in one procedure (or the module).
struct Names {
    std::map<std::string, Sym> scalars;   // NAME + suffix
    std::map<std::string, Sym> declared;  // NAME declared AS a type
    std::map<std::string, Sym> arrays;    // same two ways
    std::map<std::string, Sym> declared_arrays;
    std::map<std::string, int> labels;
    std::vector<std::tuple<int, std::string, int>> gotos;  // statement, label, line
};

struct Loop {
    bool is_for;
    std::vector<int> exits;
};

class Parser {
public:
    Parser(std::string_view source, const std::string& file, std::span<const Routine> extra)
        : toks_(tokenize(source)), extra_(extra) {
        prog_.file = file;
        for (Ty& t : deftype_) t = Ty::kSng;
    }

    Program run() {
        predefine_records();
        prescan();
        prog_.procs.resize(std::max<std::size_t>(prog_.procs.size(), 1));
        prog_.procs[0].name = "";
        prog_.procs[0].defined = true;
        cur_ = 0;
        scope_ = &module_;
        parse_block({});
        if (peek().kind != Tok::kEnd) fail("Syntax error");
        emit(St::kEnd);
        resolve_gotos(module_, 0);
        for (std::size_t i = 1; i < prog_.procs.size(); ++i) {
            const Procedure& p = prog_.procs[i];
            if (!p.defined && p.line) throw SyntaxError(p.line, "Subprogram not defined: " + p.name);
        }
        return std::move(prog_);
    }

private:
    // ---- tokens ----
    const Token& peek(int k = 0) const {
        std::size_t i = std::min(pos_ + k, toks_.size() - 1);
        return toks_[i];
    }
    const Token& next() {
        const Token& t = toks_[pos_];
        if (pos_ + 1 < toks_.size()) ++pos_;
        return t;
    }
    int line() const { return peek().line; }
    [[noreturn]] void fail(const std::string& what) const { throw SyntaxError(line(), what); }
    bool is_kw(std::string_view k, int ahead = 0) const {
        return peek(ahead).kind == Tok::kKeyword && peek(ahead).text == k;
    }
    bool is_op(std::string_view o, int ahead = 0) const { return peek(ahead).kind == Tok::kOp && peek(ahead).text == o; }
    bool accept_kw(std::string_view k) {
        if (!is_kw(k)) return false;
        next();
        return true;
    }
    bool accept_op(std::string_view o) {
        if (!is_op(o)) return false;
        next();
        return true;
    }
    void expect_kw(std::string_view k) {
        if (!accept_kw(k)) fail("Expected: " + std::string(k));
    }
    void expect_op(std::string_view o) {
        if (!accept_op(o)) fail("Expected: " + std::string(o));
    }
    bool at_statement_end() const {
        Tok k = peek().kind;
        return k == Tok::kNewline || k == Tok::kColon || k == Tok::kEnd || is_kw("ELSE");
    }

    // ---- emitting ----
    Procedure& proc() { return prog_.procs[cur_]; }
    int here() { return static_cast<int>(proc().code.size()); }
    Stmt& emit(St op) {
        Stmt s;
        s.op = op;
        s.line = stmt_line_;
        proc().code.push_back(std::move(s));
        return proc().code.back();
    }
    int emit_jump(St op, ExprP cond = nullptr, int target = -1) {
        Stmt& s = emit(op);
        if (cond) s.args.push_back(std::move(cond));
        s.target = target;
        return here() - 1;
    }
    void patch(int at, int target) { proc().code[at].target = target; }

    // ---- setup ----
    void predefine_records() {
        // RegType and RegTypeX of QuickBASIC's QB.BI, for CALL INTERRUPT(X).
        const char* regs[] = {"AX", "BX", "CX", "DX", "BP", "SI", "DI", "FLAGS", "DS", "ES"};
        for (int x = 0; x < 2; ++x) {
            RecordType r;
            r.name = x ? "REGTYPEX" : "REGTYPE";
            for (int i = 0; i < (x ? 10 : 8); ++i) r.fields.push_back(Field{regs[i], scalar_type(Ty::kInt), static_cast<std::uint16_t>(2 * i)});
            r.size = static_cast<std::uint16_t>(x ? 20 : 16);
            prog_.records.push_back(r);
        }
    }

    // Finds the program's SUBs and FUNCTIONs before parsing, so that calls
    // may come before definitions.
    void prescan() {
        prog_.procs.resize(1);
        Ty saved[26];
        std::copy(std::begin(deftype_), std::end(deftype_), saved);
        for (std::size_t i = 0; i + 1 < toks_.size(); ++i) {
            const Token& t = toks_[i];
            // DEFtype statements before a FUNCTION decide its type.
            if (t.kind == Tok::kKeyword && t.text.size() == 6 && t.text.rfind("DEF", 0) == 0 && t.text != "DEFSEG") {
                pos_ = i;
                try {
                    deftype();
                } catch (const SyntaxError&) {
                }
                continue;
            }
            if (t.kind != Tok::kKeyword || (t.text != "SUB" && t.text != "FUNCTION")) continue;
            bool at_start = i == 0 || toks_[i - 1].kind == Tok::kNewline || toks_[i - 1].kind == Tok::kColon ||
                            toks_[i - 1].kind == Tok::kLineNumber ||
                            (toks_[i - 1].kind == Tok::kKeyword && toks_[i - 1].text == "DECLARE");
            if (!at_start || toks_[i + 1].kind != Tok::kName) continue;
            const Token& n = toks_[i + 1];
            // DECLARE of a library routine names no procedure of the program.
            if (i > 0 && toks_[i - 1].kind == Tok::kKeyword && toks_[i - 1].text == "DECLARE" && find_library(n.text))
                continue;
            int idx = proc_index(n.text);
            Procedure& p = prog_.procs[idx];
            p.is_function = t.text == "FUNCTION";
            if (!p.line) p.line = n.line;
            if (p.is_function && n.suffix) p.result = scalar_type(suffix_type(n.suffix));
            if (p.is_function && !n.suffix) p.result = named_type(n.text, 0);
        }
        std::copy(std::begin(saved), std::end(saved), deftype_);
        pos_ = 0;
    }
    int proc_index(const std::string& name) {
        auto it = proc_by_name_.find(name);
        if (it != proc_by_name_.end()) return it->second;
        prog_.procs.emplace_back();
        prog_.procs.back().name = name;
        int idx = static_cast<int>(prog_.procs.size() - 1);
        proc_by_name_[name] = idx;
        return idx;
    }
    const Procedure* find_proc(const std::string& name) const {
        auto it = proc_by_name_.find(name);
        return it == proc_by_name_.end() ? nullptr : &prog_.procs[it->second];
    }

    void resolve_gotos(Names& s, int proc_idx) {
        for (auto& [at, label, ln] : s.gotos) {
            auto it = s.labels.find(label);
            if (it == s.labels.end()) throw SyntaxError(ln, "Label not defined: " + label);
            prog_.procs[proc_idx].code[at].target = it->second;
        }
    }

    // ---- types ----
    Ty default_type(const std::string& name) const {
        char c = name.empty() ? 'A' : name[0];
        return (c >= 'A' && c <= 'Z') ? deftype_[c - 'A'] : Ty::kSng;
    }
    Type named_type(const std::string& name, char suffix) const {
        return scalar_type(suffix ? suffix_type(suffix) : default_type(name));
    }
    std::string key(const std::string& name, Type t) const { return name + type_suffix(t.ty); }

    // AS type.
    Type parse_as_type() {
        const Token& t = next();
        if (t.kind == Tok::kKeyword) {
            if (t.text == "INTEGER") return scalar_type(Ty::kInt);
            if (t.text == "LONG") return scalar_type(Ty::kLng);
            if (t.text == "SINGLE") return scalar_type(Ty::kSng);
            if (t.text == "DOUBLE") return scalar_type(Ty::kDbl);
            if (t.text == "ANY") return Type{Ty::kRec, 0, -2};
            if (t.text == "STRING") {
                if (accept_op("*")) {
                    ExprP n = parse_expr();
                    double v;
                    if (!constant(*n, v) || v < 1 || v > 32767) fail("Illegal number");
                    return Type{Ty::kFix, static_cast<std::uint16_t>(v)};
                }
                return scalar_type(Ty::kStr);
            }
        }
        if (t.kind == Tok::kName) {
            for (std::size_t i = 0; i < prog_.records.size(); ++i)
                if (prog_.records[i].name == t.text)
                    return Type{Ty::kRec, prog_.records[i].size, static_cast<std::int16_t>(i)};
        }
        throw SyntaxError(t.line, "Type not defined");
    }

    // ---- symbols ----
    Sym new_scalar(Type t, bool global) {
        if (global) {
            prog_.globals.push_back(t);
            return Sym{Slot{Scope::kGlobal, static_cast<std::uint16_t>(prog_.globals.size() - 1)}, t};
        }
        proc().locals.push_back(t);
        return Sym{Slot{Scope::kLocal, static_cast<std::uint16_t>(proc().locals.size() - 1)}, t};
    }
    Sym new_array(const std::string& name, Type t, int dims, bool global) {
        ArrayDecl d{name, t, dims, false};
        if (global) {
            prog_.global_arrays.push_back(d);
            return Sym{Slot{Scope::kGlobal, static_cast<std::uint16_t>(prog_.global_arrays.size() - 1)}, t};
        }
        proc().arrays.push_back(d);
        return Sym{Slot{Scope::kLocal, static_cast<std::uint16_t>(proc().arrays.size() - 1)}, t};
    }

    // Looks a scalar up in a scope's two tables.
    std::optional<Sym> lookup(Names& s, const std::string& name, char suffix, bool array) {
        auto& declared = array ? s.declared_arrays : s.declared;
        auto& keyed = array ? s.arrays : s.scalars;
        auto d = declared.find(name);
        if (d != declared.end()) {
            if (!suffix || (suffix_type(suffix) == d->second.type.ty)) return d->second;
            fail("Duplicate definition");
        }
        auto k = keyed.find(key(name, named_type(name, suffix)));
        if (k != keyed.end()) return k->second;
        return std::nullopt;
    }

    // The variable a name refers to here, created on first use: a local in
    // a procedure unless the module shares it.
    Sym variable(const std::string& name, char suffix, bool array, int dims = 0) {
        if (auto s = lookup(*scope_, name, suffix, array)) return *s;
        if (cur_ != 0) {
            if (auto s = lookup(module_, name, suffix, array)) {
                if ((array ? shared_arrays_ : shared_).count(s->slot.index)) return *s;
            }
        }
        Type t = named_type(name, suffix);
        Sym s = array ? new_array(name, t, dims, cur_ == 0) : new_scalar(t, cur_ == 0);
        (array ? scope_->arrays : scope_->scalars)[key(name, t)] = s;
        return s;
    }

    // Declares a name with DIM, SHARED, STATIC or as a parameter.
    Sym declare(const std::string& name, char suffix, std::optional<Type> as, bool array, int dims, bool global,
                Names& scope) {
        Type t = as ? *as : named_type(name, suffix);
        if (as && suffix) fail("Duplicate definition");
        if (auto existing = lookup(scope, name, suffix, array)) {
            if (existing->type == t) return *existing;
            fail("Duplicate definition");
        }
        Sym s = array ? new_array(name, t, dims, global) : new_scalar(t, global);
        if (as)
            (array ? scope.declared_arrays : scope.declared)[name] = s;
        else
            (array ? scope.arrays : scope.scalars)[key(name, t)] = s;
        return s;
    }

    // ---- expressions ----
    ExprP node(Op op, Type t) {
        auto e = std::make_unique<Expr>();
        e->op = op;
        e->type = t;
        e->line = line();
        return e;
    }
    ExprP number(double v, Ty t) {
        if (std::isinf(v) || (t == Ty::kSng && std::fabs(v) > 3.402823466e38)) fail("Overflow");
        ExprP e = node(Op::kNumber, scalar_type(t));
        e->number = t == Ty::kSng ? static_cast<double>(static_cast<float>(v)) : v;
        return e;
    }

    static bool constant(const Expr& e, double& v) {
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

    void need_numeric(const Expr& e) const {
        if (!e.type.numeric()) throw SyntaxError(e.line, "Type mismatch");
    }
    void need_string(const Expr& e) const {
        if (!e.type.string()) throw SyntaxError(e.line, "Type mismatch");
    }

    ExprP binary(Op op, ExprP a, ExprP b) {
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

    // Nesting of expressions and blocks is bounded, so that the parser and
    // the interpreter never recurse without limit.
    static constexpr int kMaxExpressionDepth = 256;
    static constexpr int kMaxNesting = 128;
    struct Nest {
        Parser& p;
        explicit Nest(Parser& parser) : p(parser) {
            if (++p.nesting_ > kMaxNesting) p.fail("Program too complex: nesting too deep");
        }
        ~Nest() { --p.nesting_; }
    };

    ExprP parse_expr() {
        Nest nest(*this);
        return parse_imp();
    }
    ExprP parse_imp() {
        ExprP a = parse_eqv();
        while (accept_kw("IMP")) a = binary(Op::kImp, std::move(a), parse_eqv());
        return a;
    }
    ExprP parse_eqv() {
        ExprP a = parse_xor();
        while (accept_kw("EQV")) a = binary(Op::kEqv, std::move(a), parse_xor());
        return a;
    }
    ExprP parse_xor() {
        ExprP a = parse_or();
        while (accept_kw("XOR")) a = binary(Op::kXor, std::move(a), parse_or());
        return a;
    }
    ExprP parse_or() {
        ExprP a = parse_and();
        while (accept_kw("OR")) a = binary(Op::kOr, std::move(a), parse_and());
        return a;
    }
    ExprP parse_and() {
        ExprP a = parse_not();
        while (accept_kw("AND")) a = binary(Op::kAnd, std::move(a), parse_not());
        return a;
    }
    ExprP parse_not() {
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
    ExprP parse_relation() {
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
    ExprP parse_additive() {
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
    ExprP parse_mod() {
        ExprP a = parse_idiv();
        while (accept_kw("MOD")) a = binary(Op::kMod, std::move(a), parse_idiv());
        return a;
    }
    ExprP parse_idiv() {
        ExprP a = parse_mul();
        while (accept_op("\\")) a = binary(Op::kIDiv, std::move(a), parse_mul());
        return a;
    }
    ExprP parse_mul() {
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
    ExprP parse_unary() {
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
    ExprP parse_power() {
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

    ExprP parse_number_literal(const Token& t) {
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

    ExprP parse_primary() {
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

    std::vector<ExprP> parse_paren_args() {
        std::vector<ExprP> args;
        if (!accept_op("(")) return args;
        if (accept_op(")")) return args;
        do args.push_back(parse_expr());
        while (accept_op(","));
        expect_op(")");
        return args;
    }

    // An argument of a call: an expression, or a whole array a().
    ExprP parse_argument() {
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

    ExprP parse_builtin(const BuiltinInfo& b) {
        ExprP e = node(Op::kBuiltin, scalar_type(Ty::kInt));
        e->fn = static_cast<int>(b.id);
        if (b.id == Builtin::kLbound || b.id == Builtin::kUbound) {
            expect_op("(");
            const Token& n = next();
            if (n.kind != Tok::kName) fail("Expected: array");
            if (accept_op("(")) expect_op(")");
            Sym s = variable(n.text, n.suffix, true);
            ExprP a = node(Op::kWholeArray, s.type);
            a->slot = s.slot;
            e->args.push_back(std::move(a));
            if (accept_op(",")) e->args.push_back(parse_expr());
            expect_op(")");
            return e;
        }
        if (b.max_args > 0 && (is_op("(") || b.min_args > 0)) {
            expect_op("(");
            if (!is_op(")")) {
                do e->args.push_back(parse_expr());
                while (accept_op(","));
            }
            expect_op(")");
        }
        const int n = static_cast<int>(e->args.size());
        if (n < b.min_args || n > b.max_args) fail("Argument-count mismatch");
        auto arg_ty = [&](int i) { return e->args[i]->type; };
        auto num = [&](int i) { need_numeric(*e->args[i]); };
        auto str = [&](int i) { need_string(*e->args[i]); };
        Ty result = Ty::kInt;
        switch (b.id) {
            case Builtin::kAbs:
            case Builtin::kInt:
            case Builtin::kFix:
                num(0), result = arg_ty(0).ty;
                break;
            case Builtin::kSgn: num(0); break;
            case Builtin::kCint: num(0); break;
            case Builtin::kClng: num(0), result = Ty::kLng; break;
            case Builtin::kCsng: num(0), result = Ty::kSng; break;
            case Builtin::kCdbl: num(0), result = Ty::kDbl; break;
            case Builtin::kSqr:
            case Builtin::kSin:
            case Builtin::kCos:
            case Builtin::kTan:
            case Builtin::kAtn:
            case Builtin::kLog:
            case Builtin::kExp:
                num(0), result = arg_ty(0).ty == Ty::kDbl ? Ty::kDbl : Ty::kSng;
                break;
            case Builtin::kRnd:
                if (n) num(0);
                result = Ty::kSng;
                break;
            case Builtin::kLen:
                if (!arg_ty(0).string() && !e->args[0]->is_place()) fail("Type mismatch");
                break;
            case Builtin::kAsc: str(0); break;
            case Builtin::kChr:
            case Builtin::kSpace:
            case Builtin::kHex:
            case Builtin::kOct:
            case Builtin::kMki:
            case Builtin::kStr:
                num(0), result = Ty::kStr;
                break;
            case Builtin::kMkl: num(0), result = Ty::kStr; break;
            case Builtin::kStringFn: num(0), result = Ty::kStr; break;
            case Builtin::kLeft:
            case Builtin::kRight:
                str(0), num(1), result = Ty::kStr;
                break;
            case Builtin::kMid:
                str(0), num(1), result = Ty::kStr;
                if (n == 3) num(2);
                break;
            case Builtin::kInstr:
                if (n == 3)
                    num(0), str(1), str(2);
                else
                    str(0), str(1);
                break;
            case Builtin::kLcase:
            case Builtin::kUcase:
            case Builtin::kLtrim:
            case Builtin::kRtrim:
                str(0), result = Ty::kStr;
                break;
            case Builtin::kVal: str(0), result = Ty::kDbl; break;
            case Builtin::kCvi: str(0); break;
            case Builtin::kCvl: str(0), result = Ty::kLng; break;
            case Builtin::kVarptr:
            case Builtin::kVarseg:
                if (!e->args[0]->is_place()) fail("Expected: variable");
                break;
            case Builtin::kSadd:
                if (!e->args[0]->is_place() || e->args[0]->type.ty != Ty::kStr) fail("Expected: string variable");
                break;
            case Builtin::kPeek:
            case Builtin::kInp:
                num(0);
                break;
            case Builtin::kInkey:
            case Builtin::kDate:
            case Builtin::kTime:
                result = Ty::kStr;
                break;
            case Builtin::kTimer: result = Ty::kSng; break;
            default: break;
        }
        e->type = scalar_type(result);
        return e;
    }

    // Field access after a place: .NAME, repeated.
    ExprP fields(ExprP base, std::string rest) {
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
    ExprP trailing_fields(ExprP base) {
        while (is_op(".") && peek(1).kind == Tok::kName) {
            next();
            base = fields(std::move(base), next().text);
        }
        return base;
    }

    bool is_record_variable(const std::string& name) {
        auto check = [&](Names& s) {
            auto d = s.declared.find(name);
            return d != s.declared.end() && d->second.type.ty == Ty::kRec;
        };
        auto check_array = [&](Names& s) {
            auto d = s.declared_arrays.find(name);
            return d != s.declared_arrays.end() && d->second.type.ty == Ty::kRec;
        };
        return check(*scope_) || check(module_) || check_array(*scope_) || check_array(module_);
    }

    // A name in an expression (or, with for_place, as a target).
    ExprP parse_name_expr(bool for_place) {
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

    ExprP call_function(const Token& t) {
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

    const Routine* find_library(const std::string& name) const {
        if (name.find('.') != std::string::npos) return nullptr;
        for (const Routine& r : extra_)
            if (r.name == name) return &r;
        return find_routine(name);
    }

    struct ConstValue {
        Op op;
        Type type;
        double number;
        std::string text;
    };
    std::optional<ConstValue> find_const(const std::string& name, char suffix) const {
        auto it = consts_.find(name);
        if (it == consts_.end()) return std::nullopt;
        if (suffix && suffix_type(suffix) != it->second.type.ty) return std::nullopt;
        return it->second;
    }

    // Folds a constant expression (CONST).
    bool fold(const Expr& e, ConstValue& out) {
        if (e.op == Op::kNumber || e.op == Op::kText) {
            out = ConstValue{e.op, e.type, e.number, e.text};
            return true;
        }
        ConstValue a, b;
        if (e.op == Op::kNeg || e.op == Op::kNot) {
            if (!fold(*e.args[0], a)) return false;
            double v = e.op == Op::kNeg ? -a.number : static_cast<double>(~static_cast<std::int32_t>(a.number));
            out = ConstValue{Op::kNumber, e.type, v, ""};
            return true;
        }
        if (e.args.size() != 2 || !fold(*e.args[0], a) || !fold(*e.args[1], b)) return false;
        if (e.op == Op::kConcat) {
            out = ConstValue{Op::kText, e.type, 0, a.text + b.text};
            return true;
        }
        const double x = a.number, y = b.number;
        const auto i = [&](double v) {
            const double r = std::nearbyint(v);
            if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw SyntaxError(e.line, "Overflow");
            return static_cast<std::int32_t>(r);
        };
        double v;
        switch (e.op) {
            case Op::kAdd: v = x + y; break;
            case Op::kSub: v = x - y; break;
            case Op::kMul: v = x * y; break;
            case Op::kDiv:
                if (y == 0) return false;
                v = x / y;
                break;
            case Op::kIDiv:
                if (i(y) == 0) return false;
                v = i(x) / i(y);
                break;
            case Op::kMod:
                if (i(y) == 0) return false;
                v = i(x) % i(y);
                break;
            case Op::kAnd: v = i(x) & i(y); break;
            case Op::kOr: v = i(x) | i(y); break;
            case Op::kXor: v = i(x) ^ i(y); break;
            default: return false;
        }
        if (e.type.ty == Ty::kInt && (v < -32768 || v > 32767)) throw SyntaxError(e.line, "Overflow");
        out = ConstValue{Op::kNumber, e.type, v, ""};
        return true;
    }

    // ---- statements ----
    // Statements up to (not including) a line starting with one of the
    // given keyword pairs, e.g. {"END","IF"} or {"ELSE",""}.
    using Stop = std::vector<std::pair<std::string_view, std::string_view>>;
    bool at_stop(const Stop& stop) const {
        for (auto& [a, b] : stop) {
            if (!is_kw(a)) continue;
            if (b.empty()) return true;
            if (b == "*" || is_kw(b, 1)) return true;
            if (peek(1).kind == Tok::kName && peek(1).text == b) return true;
        }
        return false;
    }
    // opened: the line of the statement that opened the block, where an
    // unended block is reported.
    void parse_block(const Stop& stop, int opened = 0) {
        Nest nest(*this);
        for (;;) {
            const Token& t = peek();
            if (t.kind == Tok::kEnd) {
                if (!stop.empty()) throw SyntaxError(opened ? opened : line(), block_missing(stop));
                return;
            }
            if (t.kind == Tok::kNewline || t.kind == Tok::kColon) {
                next();
                continue;
            }
            if (t.kind == Tok::kLineNumber) {
                define_label(next().text);
                continue;
            }
            if (t.kind == Tok::kName && peek(1).kind == Tok::kColon && !t.suffix &&
                (pos_ == 0 || toks_[pos_ - 1].kind == Tok::kNewline || toks_[pos_ - 1].kind == Tok::kLineNumber)) {
                define_label(next().text);
                next();
                continue;
            }
            if (t.kind == Tok::kMeta) {
                const std::string& m = next().text;
                if (m == "$DYNAMIC") dynamic_ = true;
                if (m == "$STATIC") dynamic_ = false;
                continue;
            }
            if (at_stop(stop)) return;
            parse_statement();
            if (next_pending_) {
                next_pending_ = false;
                continue;
            }
            if (!at_statement_end() && peek().kind != Tok::kEnd) fail("Expected: end of statement");
        }
    }
    static std::string block_missing(const Stop& stop) {
        std::string_view a = stop.back().first, b = stop.back().second;
        if (a == "END") return std::string(b) + " without END " + std::string(b);
        if (a == "NEXT") return "FOR without NEXT";
        if (a == "LOOP") return "DO without LOOP";
        if (a == "WEND") return "WHILE without WEND";
        return "Block not ended";
    }

    void define_label(const std::string& label) {
        if (scope_->labels.count(label)) fail("Duplicate label");
        scope_->labels[label] = here();
        if (cur_ == 0) data_labels_[label] = static_cast<int>(prog_.data.size());
    }

    void parse_statement() {
        Nest nest(*this);
        stmt_line_ = line();
        const Token& t = peek();
        if (t.kind == Tok::kKeyword) {
            const std::string k = t.text;
            if (k == "LET") {
                next();
                return assignment();
            }
            if (k == "PRINT") return print();
            if (k == "IF") return if_statement();
            if (k == "FOR") return for_statement();
            if (k == "DO") return do_statement();
            if (k == "WHILE") return while_statement();
            if (k == "SELECT") return select_statement();
            if (k == "GOTO" || k == "GOSUB") {
                next();
                return goto_statement(k == "GOTO" ? St::kJump : St::kGosub);
            }
            if (k == "RETURN") {
                next();
                if (!at_statement_end()) next();
                emit(St::kReturn);
                return;
            }
            if (k == "END") return end_statement();
            if (k == "SYSTEM") {
                next();
                emit(St::kEnd);
                return;
            }
            if (k == "STOP") {
                next();
                emit(St::kStop);
                return;
            }
            if (k == "EXIT") return exit_statement();
            if (k == "CALL") {
                next();
                return call_statement(true);
            }
            if (k == "DIM" || k == "REDIM") return dim_statement(k == "REDIM");
            if (k == "STATIC") return static_statement();
            if (k == "SHARED") return shared_statement();
            if (k == "CONST") return const_statement();
            if (k == "TYPE") return type_statement();
            if (k == "DECLARE") return declare_statement();
            if (k == "SUB" || k == "FUNCTION") return procedure();
            if (k == "DEFINT" || k == "DEFLNG" || k == "DEFSNG" || k == "DEFDBL" || k == "DEFSTR") return deftype();
            if (k == "DATA") return data_statement();
            if (k == "READ") return read_statement();
            if (k == "RESTORE") return restore_statement();
            if (k == "SWAP") return swap_statement();
            if (k == "ERASE") return erase_statement();
            if (k == "DEF") return def_seg();
            if (k == "NEXT") fail("NEXT without FOR");
            if (k == "LOOP") fail("LOOP without DO");
            if (k == "WEND") fail("WEND without WHILE");
            if (k == "ELSE" || k == "ELSEIF") fail(k + " without IF");
            if (k == "CASE") fail("CASE without SELECT CASE");
            if (k == "RANDOMIZE") return simple(St::kRandomize, 0, 1);
            if (k == "SLEEP") return simple(St::kSleep, 0, 1);
            if (k == "POKE") return simple(St::kPoke, 2, 2);
            if (k == "OUT") return simple(St::kOut, 2, 2);
            if (k == "CLS") return simple(St::kCls, 0, 1);
            if (k == "LOCATE") return simple(St::kLocate, 0, 5);
            if (k == "COLOR") return simple(St::kColor, 0, 3);
            if (k == "SCREEN") return simple(St::kScreen, 1, 4);
            if (k == "WIDTH") return simple(St::kWidth, 0, 2);
            fail("Syntax error");
        }
        if (t.kind == Tok::kName) {
            if (t.text == "MID" && t.suffix == '$') return mid_statement();
            // NAME args: a SUB of the program or a declared routine.
            if (!t.suffix && !is_op("=", 1) && !is_op("(", 1) && !is_op(".", 1) && t.text.find('.') == std::string::npos) {
                const Procedure* p = find_proc(t.text);
                if ((p && !p->is_function) || declared_library_.count(t.text) || t.text == "INTERRUPT" ||
                    t.text == "INTERRUPTX")
                    return call_statement(false);
            }
            if (!t.suffix && is_op("(", 1) && t.text.find('.') == std::string::npos) {
                const Procedure* p = find_proc(t.text);
                if ((p && !p->is_function) || declared_library_.count(t.text)) return call_statement(false);
            }
            return assignment();
        }
        fail("Syntax error");
    }

    // place = expression
    void assignment() {
        if (peek().kind != Tok::kName) fail("Syntax error");
        ExprP target;
        const Token& t = peek();
        if (cur_ != 0 && proc().is_function && t.text == proc().name && is_op("=", 1)) {
            next();
            target = node(Op::kVar, proc().result);
            target->slot = proc().result_slot;
        } else {
            target = parse_name_expr(true);
        }
        if (!target->is_place()) fail("Syntax error");
        expect_op("=");
        ExprP value = parse_expr();
        check_assignable(*target, *value);
        Stmt& s = emit(St::kAssign);
        s.args.push_back(std::move(target));
        s.args.push_back(std::move(value));
    }
    void check_assignable(const Expr& target, const Expr& value) const {
        if (target.type.ty == Ty::kRec) {
            if (!(value.type == target.type) || !value.is_place()) throw SyntaxError(value.line, "Type mismatch");
            return;
        }
        if (target.type.string() != value.type.string() || value.type.ty == Ty::kRec)
            throw SyntaxError(value.line, "Type mismatch");
    }

    void print() {
        next();
        Stmt& s = emit(St::kPrint);
        const int at = here() - 1;
        while (!at_statement_end()) {
            Stmt& p = proc().code[at];
            if (accept_op(";")) {
                p.items.push_back(PrintItem::kSemicolon);
            } else if (accept_op(",")) {
                p.items.push_back(PrintItem::kComma);
            } else if (peek().kind == Tok::kName && (peek().text == "TAB" || peek().text == "SPC") && !peek().suffix &&
                       is_op("(", 1)) {
                PrintItem item = peek().text == "TAB" ? PrintItem::kTab : PrintItem::kSpc;
                next(), next();
                ExprP n = parse_expr();
                need_numeric(*n);
                expect_op(")");
                Stmt& q = proc().code[at];
                q.items.push_back(item);
                q.args.push_back(std::move(n));
            } else {
                ExprP v = parse_expr();
                if (v->type.ty == Ty::kRec) fail("Type mismatch");
                Stmt& q = proc().code[at];
                q.items.push_back(PrintItem::kValue);
                q.args.push_back(std::move(v));
            }
        }
        (void)s;
    }

    ExprP condition() {
        ExprP c = parse_expr();
        need_numeric(*c);
        return c;
    }

    void if_statement() {
        next();
        ExprP c = condition();
        if (accept_kw("GOTO")) {
            // IF c GOTO label: jump when true.
            ExprP n = node(Op::kNot, scalar_type(Ty::kInt));
            int skip = emit_jump(St::kJumpIfFalse, std::move(c));
            goto_statement(St::kJump);
            patch(skip, here());
            (void)n;
            return;
        }
        expect_kw("THEN");
        if (peek().kind == Tok::kNewline) {
            block_if(std::move(c));
            return;
        }
        // Single-line IF: statements up to ELSE or the end of the line.
        int skip = emit_jump(St::kJumpIfFalse, std::move(c));
        single_line_part();
        if (accept_kw("ELSE")) {
            int over = emit_jump(St::kJump);
            patch(skip, here());
            single_line_part();
            patch(over, here());
        } else {
            patch(skip, here());
        }
    }
    void single_line_part() {
        if (peek().kind == Tok::kNumber && !peek().radix) {
            stmt_line_ = line();
            int j = emit_jump(St::kJump);
            scope_->gotos.emplace_back(j, next().text, stmt_line_);
            return;
        }
        for (;;) {
            if (peek().kind == Tok::kNewline || peek().kind == Tok::kEnd || is_kw("ELSE")) return;
            if (accept_op(":") || peek().kind == Tok::kColon) {
                next();
                continue;
            }
            parse_statement();
        }
    }
    void block_if(ExprP c) {
        const int opened = stmt_line_;
        std::vector<int> ends;
        int skip = emit_jump(St::kJumpIfFalse, std::move(c));
        parse_block({{"ELSEIF", ""}, {"ELSE", ""}, {"END", "IF"}}, opened);
        for (;;) {
            stmt_line_ = line();
            if (accept_kw("ELSEIF")) {
                ends.push_back(emit_jump(St::kJump));
                patch(skip, here());
                ExprP c2 = condition();
                expect_kw("THEN");
                skip = emit_jump(St::kJumpIfFalse, std::move(c2));
                parse_block({{"ELSEIF", ""}, {"ELSE", ""}, {"END", "IF"}}, opened);
                continue;
            }
            if (accept_kw("ELSE")) {
                ends.push_back(emit_jump(St::kJump));
                patch(skip, here());
                skip = -1;
                parse_block({{"END", "IF"}}, opened);
            }
            break;
        }
        expect_kw("END");
        expect_kw("IF");
        if (skip >= 0) patch(skip, here());
        for (int e : ends) patch(e, here());
    }

    ExprP var_expr(Sym s) {
        ExprP e = node(Op::kVar, s.type);
        e->slot = s.slot;
        return e;
    }
    Sym hidden(Type t) { return new_scalar(t, cur_ == 0); }

    void for_statement() {
        const int n_line = stmt_line_;
        next();
        const Token& n = peek();
        if (n.kind != Tok::kName) fail("Expected: variable");
        ExprP counter = parse_name_expr(true);
        if (!counter->type.numeric()) fail("Type mismatch");
        expect_op("=");
        ExprP start = parse_expr();
        need_numeric(*start);
        expect_kw("TO");
        ExprP limit = parse_expr();
        need_numeric(*limit);
        ExprP step;
        if (accept_kw("STEP")) {
            step = parse_expr();
            need_numeric(*step);
        } else {
            step = number(1, Ty::kInt);
        }
        Type ct = counter->type;
        Sym lim = hidden(ct), stp = hidden(ct);
        auto assign = [&](ExprP place, ExprP v) {
            Stmt& s = emit(St::kAssign);
            s.args.push_back(std::move(place));
            s.args.push_back(std::move(v));
        };
        auto clone_counter = [&]() { return clone(*counter); };
        assign(var_expr(lim), std::move(limit));
        assign(var_expr(stp), std::move(step));
        assign(clone_counter(), std::move(start));
        const int top = here();
        ExprP test = node(Op::kForTest, scalar_type(Ty::kInt));
        test->work = ct.ty;
        test->args.push_back(clone_counter());
        test->args.push_back(var_expr(lim));
        test->args.push_back(var_expr(stp));
        const int exit = emit_jump(St::kJumpIfFalse, std::move(test));
        loops_.push_back(Loop{true, {}});
        for_stack_.push_back(counter.get());
        const int opened = n_line;
        parse_block({{"NEXT", ""}}, opened);
        stmt_line_ = line();
        // NEXT [v][, w]: a second name closes the enclosing loop too.
        next();
        bool more = false;
        if (peek().kind == Tok::kName) {
            next();
            if (accept_op(",")) more = true;
        }
        ExprP inc = node(Op::kAdd, ct);
        inc->work = ct.ty;
        inc->args.push_back(clone_counter());
        inc->args.push_back(var_expr(stp));
        assign(clone_counter(), std::move(inc));
        emit_jump(St::kJump, nullptr, top);
        patch(exit, here());
        for (int e : loops_.back().exits) patch(e, here());
        loops_.pop_back();
        for_stack_.pop_back();
        if (more) {
            // Leave "NEXT" for the outer loop to consume.
            --pos_;
            toks_[pos_] = Token{Tok::kKeyword, "NEXT", 0, toks_[pos_].line};
            next_pending_ = true;
        }
    }

    ExprP clone(const Expr& e) {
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

    ExprP negate(ExprP c) {
        ExprP e = node(Op::kEq, scalar_type(Ty::kInt));
        e->work = c->type.ty;
        e->args.push_back(std::move(c));
        e->args.push_back(number(0, Ty::kInt));
        return e;
    }

    void do_statement() {
        const int opened = stmt_line_;
        next();
        const int top = here();
        int exit = -1;
        if (accept_kw("WHILE")) {
            exit = emit_jump(St::kJumpIfFalse, condition());
        } else if (accept_kw("UNTIL")) {
            exit = emit_jump(St::kJumpIfFalse, negate(condition()));
        }
        loops_.push_back(Loop{false, {}});
        parse_block({{"LOOP", ""}}, opened);
        stmt_line_ = line();
        next();
        if (accept_kw("WHILE")) {
            emit_jump(St::kJumpIfFalse, negate(condition()), top);
        } else if (accept_kw("UNTIL")) {
            emit_jump(St::kJumpIfFalse, condition(), top);
        } else {
            emit_jump(St::kJump, nullptr, top);
        }
        if (exit >= 0) patch(exit, here());
        for (int e : loops_.back().exits) patch(e, here());
        loops_.pop_back();
    }

    void while_statement() {
        const int opened = stmt_line_;
        next();
        const int top = here();
        int exit = emit_jump(St::kJumpIfFalse, condition());
        loops_.push_back(Loop{false, {}});
        parse_block({{"WEND", ""}}, opened);
        next();
        emit_jump(St::kJump, nullptr, top);
        patch(exit, here());
        loops_.pop_back();
    }

    void select_statement() {
        const int opened = stmt_line_;
        next();
        expect_kw("CASE");
        ExprP sel = parse_expr();
        if (sel->type.ty == Ty::kRec) fail("Type mismatch");
        Type t = sel->type.string() ? scalar_type(Ty::kStr) : sel->type;
        Sym h = hidden(t);
        {
            Stmt& s = emit(St::kAssign);
            s.args.push_back(var_expr(h));
            s.args.push_back(std::move(sel));
        }
        std::vector<int> ends;
        int skip = -1;
        while (peek().kind == Tok::kNewline || peek().kind == Tok::kColon) next();
        for (;;) {
            stmt_line_ = line();
            if (is_kw("END") && is_kw("SELECT", 1)) break;
            expect_kw("CASE");
            if (skip >= 0) {
                ends.push_back(emit_jump(St::kJump));
                patch(skip, here());
                skip = -1;
            }
            if (accept_kw("ELSE")) {
                parse_block({{"END", "SELECT"}}, opened);
                break;
            }
            ExprP cond;
            do {
                ExprP one;
                if (accept_kw("IS")) {
                    Op op;
                    const std::string o = next().text;
                    if (o == "=") op = Op::kEq;
                    else if (o == "<>") op = Op::kNe;
                    else if (o == "<") op = Op::kLt;
                    else if (o == "<=") op = Op::kLe;
                    else if (o == ">") op = Op::kGt;
                    else if (o == ">=") op = Op::kGe;
                    else fail("Expected: relational operator");
                    one = binary(op, var_expr(h), parse_expr());
                } else {
                    ExprP a = parse_expr();
                    if (accept_kw("TO")) {
                        ExprP b = parse_expr();
                        one = binary(Op::kAnd, binary(Op::kGe, var_expr(h), std::move(a)),
                                     binary(Op::kLe, var_expr(h), std::move(b)));
                    } else {
                        one = binary(Op::kEq, var_expr(h), std::move(a));
                    }
                }
                cond = cond ? binary(Op::kOr, std::move(cond), std::move(one)) : std::move(one);
            } while (accept_op(","));
            skip = emit_jump(St::kJumpIfFalse, std::move(cond));
            parse_block({{"CASE", ""}, {"END", "SELECT"}}, opened);
        }
        expect_kw("END");
        expect_kw("SELECT");
        if (skip >= 0) patch(skip, here());
        for (int e : ends) patch(e, here());
    }

    void goto_statement(St op) {
        const Token& t = next();
        if (t.kind != Tok::kName && t.kind != Tok::kNumber) fail("Expected: label");
        int j = emit_jump(op);
        scope_->gotos.emplace_back(j, t.text, t.line);
    }

    void end_statement() {
        next();
        if (at_statement_end()) {
            emit(St::kEnd);
            return;
        }
        const std::string what = peek().text;
        if (what == "SUB" || what == "FUNCTION") fail(what + " without a definition");
        fail("END " + what + " without " + what);
    }

    void exit_statement() {
        next();
        const Token& t = next();
        if (t.text == "FOR" || t.text == "DO") {
            bool want_for = t.text == "FOR";
            for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
                if (it->is_for == want_for) {
                    it->exits.push_back(emit_jump(St::kJump));
                    return;
                }
            }
            fail("EXIT " + t.text + " not within " + t.text);
        }
        if ((t.text == "SUB" || t.text == "FUNCTION") && cur_ != 0 && proc().is_function == (t.text == "FUNCTION")) {
            emit(St::kExitProc);
            return;
        }
        fail("Syntax error");
    }

    void call_statement(bool with_call) {
        const Token name = next();
        if (name.kind != Tok::kName) fail("Expected: name");
        std::vector<ExprP> args;
        if (with_call) {
            if (accept_op("(")) {
                if (!is_op(")")) {
                    do args.push_back(parse_argument());
                    while (accept_op(","));
                }
                expect_op(")");
            }
        } else if (!at_statement_end()) {
            do args.push_back(parse_argument());
            while (accept_op(","));
        }
        if (name.text == "INTERRUPT" || name.text == "INTERRUPTX") {
            const bool x = name.text == "INTERRUPTX";
            if (args.size() != 3) fail("Argument-count mismatch");
            need_numeric(*args[0]);
            for (int i = 1; i < 3; ++i)
                if (args[i]->type.ty != Ty::kRec || !args[i]->is_place() || args[i]->type.size < (x ? 20 : 16))
                    fail("Parameter type mismatch");
            Stmt& s = emit(St::kCallInterrupt);
            s.fn = x;
            s.args = std::move(args);
            return;
        }
        if (const Procedure* p = find_proc(name.text); p && !p->is_function) {
            Stmt& s = emit(St::kCallSub);
            s.proc = proc_by_name_.at(name.text);
            s.args = std::move(args);
            return;
        }
        if (const Routine* r = find_library(name.text)) {
            Stmt& s = emit(St::kCallLibrary);
            s.routine = r;
            s.args = std::move(args);
            return;
        }
        // Not known now: "Subprogram not defined" if the call is reached.
        Stmt& s = emit(St::kCallLibrary);
        s.routine = nullptr;
        s.args = std::move(args);
        s.fn = static_cast<int>(prog_.unknown_subs.size());
        prog_.unknown_subs.push_back(name.text);
    }

    struct Bound {
        ExprP lo, hi;
    };
    std::vector<Bound> parse_bounds() {
        std::vector<Bound> b;
        if (!accept_op("(")) return b;
        do {
            Bound x;
            x.hi = parse_expr();
            need_numeric(*x.hi);
            if (accept_kw("TO")) {
                x.lo = std::move(x.hi);
                x.hi = parse_expr();
                need_numeric(*x.hi);
            }
            b.push_back(std::move(x));
        } while (accept_op(","));
        expect_op(")");
        if (b.size() > 2) fail("Wrong number of dimensions");
        return b;
    }

    void dim_statement(bool redim) {
        next();
        bool shared = accept_kw("SHARED");
        if (shared && cur_ != 0) fail("SHARED only at module level");
        do {
            stmt_line_ = line();
            const Token n = next();
            if (n.kind != Tok::kName) fail("Expected: name");
            std::vector<Bound> bounds = parse_bounds();
            std::optional<Type> as;
            if (accept_kw("AS")) as = parse_as_type();
            if (as && as->ty == Ty::kRec && as->record < 0) fail("Type mismatch");
            if (bounds.empty()) {
                if (redim) fail("Expected: (");
                Sym s = declare(n.text, n.suffix, as, false, 0, cur_ == 0, *scope_);
                if (shared) shared_.insert(s.slot.index);
                continue;
            }
            bool constant_bounds = true;
            for (Bound& b : bounds) {
                double v;
                if ((b.lo && !constant(*b.lo, v)) || !constant(*b.hi, v)) constant_bounds = false;
            }
            Sym s = redim ? lookup_or_declare_array(n, as, static_cast<int>(bounds.size()))
                          : declare(n.text, n.suffix, as, true, static_cast<int>(bounds.size()), cur_ == 0, *scope_);
            if (shared) shared_arrays_.insert(s.slot.index);
            ArrayDecl& d = s.slot.scope == Scope::kGlobal ? prog_.global_arrays[s.slot.index] : proc().arrays[s.slot.index];
            if (d.dims && d.dims != static_cast<int>(bounds.size())) fail("Wrong number of dimensions");
            d.dims = static_cast<int>(bounds.size());
            Stmt& st = emit(St::kDim);
            st.slot = s.slot;
            st.fn = redim;
            st.flag = redim || dynamic_ || !constant_bounds;
            for (Bound& b : bounds) {
                st.args.push_back(std::move(b.lo));
                st.args.push_back(std::move(b.hi));
            }
        } while (accept_op(","));
    }
    Sym lookup_or_declare_array(const Token& n, std::optional<Type> as, int dims) {
        if (auto s = lookup(*scope_, n.text, n.suffix, true)) return *s;
        if (cur_ != 0)
            if (auto s = lookup(module_, n.text, n.suffix, true); s && shared_arrays_.count(s->slot.index)) return *s;
        return declare(n.text, n.suffix, as, true, dims, cur_ == 0, *scope_);
    }

    // STATIC x, y() inside a procedure: kept between calls, as module
    // storage that only this procedure names.
    void static_statement() {
        next();
        if (cur_ == 0) fail("STATIC only in a procedure");
        do {
            const Token n = next();
            bool array = false;
            if (accept_op("(")) {
                expect_op(")");
                array = true;
            }
            std::optional<Type> as;
            if (accept_kw("AS")) as = parse_as_type();
            declare(n.text, n.suffix, as, array, 0, true, *scope_);
        } while (accept_op(","));
    }

    void shared_statement() {
        next();
        if (cur_ == 0) fail("SHARED only in a procedure");
        do {
            const Token n = next();
            bool array = false;
            if (accept_op("(")) {
                expect_op(")");
                array = true;
            }
            std::optional<Type> as;
            if (accept_kw("AS")) as = parse_as_type();
            std::optional<Sym> s = lookup(module_, n.text, as ? 0 : n.suffix, array);
            if (!s) s = declare(n.text, n.suffix, as, array, 0, true, module_);
            std::string k = as ? n.text : key(n.text, s->type);
            auto& table = as ? (array ? scope_->declared_arrays : scope_->declared) : (array ? scope_->arrays : scope_->scalars);
            table[k] = *s;
        } while (accept_op(","));
    }

    void const_statement() {
        next();
        do {
            const Token n = next();
            if (n.kind != Tok::kName) fail("Expected: name");
            expect_op("=");
            ExprP v = parse_expr();
            ConstValue c;
            if (!fold(*v, c)) fail("Invalid constant");
            if (n.suffix) {
                Ty t = suffix_type(n.suffix);
                if ((t == Ty::kStr) != (c.op == Op::kText)) fail("Type mismatch");
                c.type = scalar_type(t);
            }
            consts_[n.text] = c;
        } while (accept_op(","));
    }

    void type_statement() {
        next();
        const Token n = next();
        if (n.kind != Tok::kName) fail("Expected: name");
        RecordType r;
        r.name = n.text;
        for (;;) {
            while (peek().kind == Tok::kNewline || peek().kind == Tok::kColon) next();
            if (accept_kw("END")) {
                expect_kw("TYPE");
                break;
            }
            if (peek().kind == Tok::kEnd) fail("TYPE without END TYPE");
            const Token f = next();
            if (f.kind != Tok::kName && f.kind != Tok::kKeyword) fail("Expected: name");
            expect_kw("AS");
            Type t = parse_as_type();
            if (t.ty == Ty::kStr) fail("Fixed-length string expected");
            if (t.ty == Ty::kRec && t.record < 0) fail("Type mismatch");
            r.fields.push_back(Field{f.text, t, r.size});
            r.size = static_cast<std::uint16_t>(r.size + t.size);
        }
        for (RecordType& old : prog_.records)
            if (old.name == r.name) {
                old = r;  // a program's own RegType replaces the built-in one
                return;
            }
        prog_.records.push_back(r);
    }

    // DECLARE SUB name (params): for a library routine, checked against its
    // declaration in the library.
    void declare_statement() {
        next();
        const bool is_function = accept_kw("FUNCTION");
        if (!is_function) expect_kw("SUB");
        const Token n = next();
        if (n.kind != Tok::kName) fail("Expected: name");
        struct P {
            bool byval, array;
            std::optional<Type> as;
            char suffix;
            std::string name;
        };
        std::vector<P> params;
        bool has_list = false;
        if (accept_op("(")) {
            has_list = true;
            if (!is_op(")")) {
                do {
                    P p{false, false, std::nullopt, 0, ""};
                    if (accept_kw("BYVAL")) p.byval = true;
                    accept_kw("SEG");
                    const Token pn = next();
                    p.name = pn.text;
                    p.suffix = pn.suffix;
                    if (accept_op("(")) {
                        expect_op(")");
                        p.array = true;
                    }
                    if (accept_kw("AS")) p.as = parse_as_type();
                    params.push_back(p);
                } while (accept_op(","));
            }
            expect_op(")");
        }
        if (find_proc(n.text)) return;
        const Routine* r = find_library(n.text);
        if (!r) return;  // defined elsewhere: known when called
        if (r->is_function != is_function)
            fail(std::string(r->name) + " is a " + (r->is_function ? "FUNCTION" : "SUB") + " of the library");
        if (has_list) {
            if (params.size() != r->args.size())
                fail("Argument-count mismatch: " + std::string(r->name) + " takes " + std::to_string(r->args.size()) +
                     " arguments");
            for (std::size_t i = 0; i < params.size(); ++i) {
                const P& p = params[i];
                Type t = p.as ? *p.as : named_type(p.name, p.suffix);
                bool ok = false;
                switch (r->args[i]) {
                    case ArgKind::kInteger: ok = !p.byval && !p.array && t.ty == Ty::kInt; break;
                    case ArgKind::kLong: ok = !p.byval && !p.array && t.ty == Ty::kLng; break;
                    case ArgKind::kString: ok = !p.byval && !p.array && t.ty == Ty::kStr; break;
                    case ArgKind::kArray: ok = p.array; break;
                    case ArgKind::kAny: ok = !p.byval && !p.array; break;
                    case ArgKind::kValue: ok = p.byval && !p.array && (t.ty == Ty::kInt); break;
                }
                if (!ok)
                    fail("Parameter type mismatch: argument " + std::to_string(i + 1) + " of " + std::string(r->name) +
                         " must be " + std::string(kind_name(r->args[i])));
            }
        }
        if (!is_function) declared_library_.insert(n.text);
    }

    void procedure() {
        const bool is_function = next().text == "FUNCTION";
        if (cur_ != 0) fail((is_function ? "FUNCTION" : "SUB") + std::string(" not allowed here"));
        const Token n = next();
        const int idx = proc_index(n.text);
        const int p_line = n.line;
        Procedure& p = prog_.procs[idx];
        if (p.defined) fail("Duplicate definition");
        p.defined = true;
        p.is_function = is_function;
        p.line = n.line;
        const int saved = cur_;
        Names local;
        cur_ = idx;
        scope_ = &local;
        if (is_function) {
            p.result = named_type(n.text, n.suffix);
            Sym r = new_scalar(p.result, false);
            prog_.procs[idx].result_slot = r.slot;
        }
        if (accept_op("(")) {
            if (!is_op(")")) {
                do {
                    const Token pn = next();
                    if (pn.kind != Tok::kName) fail("Expected: parameter");
                    bool array = false;
                    if (accept_op("(")) {
                        expect_op(")");
                        array = true;
                    }
                    std::optional<Type> as;
                    if (accept_kw("AS")) as = parse_as_type();
                    Sym s = declare(pn.text, pn.suffix, as, array, 0, false, local);
                    if (array) proc().arrays[s.slot.index].is_param = true;
                    proc().params.push_back(Param{s.type, array, s.slot});
                } while (accept_op(","));
            }
            expect_op(")");
        }
        if (accept_kw("STATIC")) proc().is_static = true;
        const char* kind = is_function ? "FUNCTION" : "SUB";
        parse_block({{"END", kind}}, p_line);
        stmt_line_ = line();
        next(), next();
        emit(St::kExitProc);
        resolve_gotos(local, idx);
        cur_ = saved;
        scope_ = &module_;
    }

    void deftype() {
        const std::string k = next().text;
        Ty t = k == "DEFINT" ? Ty::kInt : k == "DEFLNG" ? Ty::kLng : k == "DEFDBL" ? Ty::kDbl : k == "DEFSTR" ? Ty::kStr : Ty::kSng;
        do {
            const Token a = next();
            if (a.kind != Tok::kName || a.text.size() != 1) fail("Syntax error");
            char to = a.text[0];
            if (accept_op("-")) {
                const Token b = next();
                if (b.kind != Tok::kName || b.text.size() != 1) fail("Syntax error");
                to = b.text[0];
            }
            for (char c = a.text[0]; c <= to; ++c) deftype_[c - 'A'] = t;
        } while (accept_op(","));
    }

    void data_statement() {
        next();
        const Token t = next();
        // Items separated by commas; quotes keep commas and blanks.
        const std::string& s = t.text;
        std::size_t i = 0;
        for (;;) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
            DataItem item{"", false};
            if (i < s.size() && s[i] == '"') {
                std::size_t j = s.find('"', i + 1);
                if (j == std::string::npos) j = s.size();
                item = DataItem{s.substr(i + 1, j - i - 1), true};
                i = j + 1;
                while (i < s.size() && s[i] != ',') ++i;
            } else {
                std::size_t j = s.find(',', i);
                if (j == std::string::npos) j = s.size();
                std::string v = s.substr(i, j - i);
                while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.pop_back();
                item = DataItem{v, false};
                i = j;
            }
            prog_.data.push_back(item);
            if (i >= s.size()) break;
            ++i;  // the comma
        }
    }

    void read_statement() {
        next();
        Stmt& s = emit(St::kRead);
        const int at = here() - 1;
        (void)s;
        do {
            ExprP p = parse_name_expr(true);
            if (!p->is_place() || p->type.ty == Ty::kRec) fail("Expected: variable");
            proc().code[at].args.push_back(std::move(p));
        } while (accept_op(","));
    }

    void restore_statement() {
        next();
        Stmt& s = emit(St::kRestore);
        s.target = 0;
        if (!at_statement_end()) {
            const Token t = next();
            pending_restores_.emplace_back(cur_, here() - 1, t.text, t.line);
        }
    }

    void swap_statement() {
        next();
        ExprP a = parse_name_expr(true);
        expect_op(",");
        ExprP b = parse_name_expr(true);
        if (!a->is_place() || !b->is_place() || !(a->type == b->type)) fail("Type mismatch");
        Stmt& s = emit(St::kSwap);
        s.args.push_back(std::move(a));
        s.args.push_back(std::move(b));
    }

    void erase_statement() {
        next();
        do {
            const Token n = next();
            Sym s = variable(n.text, n.suffix, true);
            Stmt& st = emit(St::kErase);
            st.slot = s.slot;
        } while (accept_op(","));
    }

    void def_seg() {
        next();
        if (!accept_kw("SEG")) fail("Syntax error");
        Stmt& s = emit(St::kDefSeg);
        const int at = here() - 1;
        (void)s;
        if (accept_op("=")) {
            ExprP v = parse_expr();
            need_numeric(*v);
            proc().code[at].args.push_back(std::move(v));
        }
    }

    // A statement of numeric arguments, some of which may be left out.
    void simple(St op, int min_args, int max_args) {
        next();
        emit(op);
        const int at = here() - 1;
        std::vector<ExprP> args;
        if (!at_statement_end()) {
            for (;;) {
                if (is_op(",")) {
                    args.push_back(nullptr);
                } else {
                    ExprP v = parse_expr();
                    need_numeric(*v);
                    args.push_back(std::move(v));
                }
                if (!accept_op(",")) break;
                if (at_statement_end()) args.push_back(nullptr);
            }
        }
        int given = 0;
        for (auto& a : args)
            if (a) ++given;
        if (static_cast<int>(args.size()) > max_args || given < min_args) fail("Argument-count mismatch");
        proc().code[at].args = std::move(args);
    }

    void mid_statement() {
        next();
        expect_op("(");
        ExprP place = parse_name_expr(true);
        if (!place->is_place() || !place->type.string()) fail("Type mismatch");
        expect_op(",");
        ExprP start = parse_expr();
        need_numeric(*start);
        ExprP length;
        if (accept_op(",")) {
            length = parse_expr();
            need_numeric(*length);
        }
        expect_op(")");
        expect_op("=");
        ExprP v = parse_expr();
        need_string(*v);
        Stmt& s = emit(St::kMidAssign);
        s.args.push_back(std::move(place));
        s.args.push_back(std::move(start));
        s.args.push_back(std::move(length));
        s.args.push_back(std::move(v));
    }

public:
    void finish_restores() {
        for (auto& [p, at, label, ln] : pending_restores_) {
            auto it = data_labels_.find(label);
            if (it == data_labels_.end()) throw SyntaxError(ln, "Label not defined: " + label);
            prog_.procs[p].code[at].target = it->second;
        }
    }
    Program take() {
        Program p = run();
        prog_ = std::move(p);
        finish_restores();
        return std::move(prog_);
    }

private:
    std::vector<Token> toks_;
    std::span<const Routine> extra_;
    std::size_t pos_ = 0;
    Program prog_;
    Ty deftype_[26];
    int cur_ = 0;
    Names module_;
    Names* scope_ = nullptr;
    std::map<std::string, int> proc_by_name_;
    std::set<std::uint16_t> shared_, shared_arrays_;
    std::set<std::string> declared_library_;
    std::map<std::string, ConstValue> consts_;
    std::map<std::string, int> data_labels_;
    std::vector<std::tuple<int, int, std::string, int>> pending_restores_;
    std::vector<Loop> loops_;
    std::vector<Expr*> for_stack_;
    bool dynamic_ = false;
    bool next_pending_ = false;
    int nesting_ = 0;  // NEXT i, j: the outer loop's NEXT is next
    int stmt_line_ = 0;
};

}  // namespace

Program parse(std::string_view source, const std::string& file, std::span<const Routine> extra) {
    Parser p(source, file, extra);
    return p.take();
}

}  // namespace keel::basic
