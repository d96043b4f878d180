// Declarations: DIM and REDIM, STATIC and SHARED, ERASE, CONST (folded
// here), TYPE records, DECLARE (checked against the library's routines),
// SUB and FUNCTION definitions with their parameters, and DEFtype.

#include <cmath>

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

// Reads the declaring statements and enters what they name in the parser's tables: variables and
// arrays in a scope's Names, constants in consts_, records and procedures in prog_. cur_ is the
// index of the procedure being parsed, 0 for the module, and scope_ points at its names; procedure
// and def_fn switch both for a body and must put them back, since the other statements choose
// storage and legality by them. Array DIMs, REDIM and ERASE also emit statements, while plain
// declarations leave nothing to run. Tables change as the text is read, so a constant or type must
// come before its use.
std::vector<Bound> Parser::parse_bounds() {
    std::vector<Bound> b;
    // An empty list tells dim_statement that the name is a scalar.
    if (!accept_op("(")) return b;
    do {
        Bound x;
        // The first expression counts as the upper bound until a TO shows that it was the lower
        // one: (5 TO 10) moves 5 to lo and reads 10 into hi.
        x.hi = parse_expr();
        need_numeric(*x.hi);
        if (accept_kw("TO")) {
            x.lo = std::move(x.hi);
            x.hi = parse_expr();
            need_numeric(*x.hi);
        } else if (prog_.option_base) {
            // With OPTION BASE 1, DIM a(10) gets a lower bound of 1. With base 0 lo stays null,
            // and users of the bounds must allow for that.
            x.lo = number(prog_.option_base, Ty::kInt);
        }
        b.push_back(std::move(x));
    } while (accept_op(","));
    expect_op(")");
    if (b.size() > 2) fail("Wrong number of dimensions");
    return b;
}

// A name without bounds is only declared. An array also emits a kDim statement, whose arguments
// are a lower and an upper bound for each dimension in turn.
void Parser::dim_statement(bool redim) {
    next();
    bool shared = accept_kw("SHARED");
    if (shared && cur_ != 0) fail("SHARED only at module level");
    do {
        stmt_line_ = line();
        // Copied rather than referred to, because bounds and type are read before the name is
        // used.
        const Token n = next();
        if (n.kind != Tok::kName) fail("Expected: name");
        std::vector<Bound> bounds = parse_bounds();
        std::optional<Type> as;
        if (accept_kw("AS")) as = parse_as_type();
        if (as && as->ty == Ty::kRec && as->record < 0) fail("Type mismatch");
        if (bounds.empty()) {
            if (redim) fail("Expected: (");
            Sym s = declare(n.text, n.suffix, as, false, 0, cur_ == 0, *scope_);
            // The set holds indexes of module storage, which is why SHARED is refused inside a
            // procedure, where the index would count something else.
            if (shared) shared_.insert(s.slot.index);
            continue;
        }
        // One bound that cannot be worked out now is enough to make the array dynamic: DIM a(10)
        // is constant, DIM a(n) with a variable n is not. A missing lower bound does not count
        // against it.
        bool constant_bounds = true;
        for (Bound& b : bounds) {
            double v;
            if ((b.lo && !constant(*b.lo, v)) || !constant(*b.hi, v)) constant_bounds = false;
        }
        // REDIM may name an array that exists already, so it looks first; DIM goes straight to
        // declare.
        Sym s = redim ? lookup_or_declare_array(n, as, static_cast<int>(bounds.size()))
                      : declare(n.text, n.suffix, as, true, static_cast<int>(bounds.size()), cur_ == 0, *scope_);
        if (shared) shared_arrays_.insert(s.slot.index);
        ArrayDecl& d = s.slot.scope == Scope::kGlobal ? prog_.global_arrays[s.slot.index] : proc().arrays[s.slot.index];
        // dims is 0 while the number is unknown, as after STATIC a() or COMMON a(). The first DIM
        // or REDIM fixes it and later ones must agree.
        if (d.dims && d.dims != static_cast<int>(bounds.size())) fail("Wrong number of dimensions");
        d.dims = static_cast<int>(bounds.size());
        Stmt& st = emit(St::kDim);
        st.slot = s.slot;
        st.fn = redim;
        // Set for an array whose size is not fixed by the text: by REDIM, by dynamic_, or by a
        // bound that is not constant. fn tells REDIM from DIM.
        st.flag = redim || dynamic_ || !constant_bounds;
        for (Bound& b : bounds) {
            // Pushed even when null, so that the bounds of dimension i are always arguments 2i and
            // 2i + 1.
            st.args.push_back(std::move(b.lo));
            st.args.push_back(std::move(b.hi));
        }
    } while (accept_op(","));
}

// Looks in the current scope, then, inside a procedure, among the module's arrays, and otherwise
// declares a new one. A module array counts only if it was declared SHARED, so REDIM a(5) in a SUB
// makes a local array when the module's a is not shared.
Sym Parser::lookup_or_declare_array(const Token& n, std::optional<Type> as, int dims) {
    if (auto s = lookup(*scope_, n.text, n.suffix, true)) return *s;
    if (cur_ != 0)
        if (auto s = lookup(module_, n.text, n.suffix, true); s && shared_arrays_.count(s->slot.index)) return *s;
    return declare(n.text, n.suffix, as, true, dims, cur_ == 0, *scope_);
}

// STATIC x, y() inside a procedure: kept between calls, as module
// storage that only this procedure names.
void Parser::static_statement() {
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
        // The name goes into the procedure's table but the storage is the module's, which is what
        // keeps the value between calls. An array gets 0 dimensions until its DIM.
        declare(n.text, n.suffix, as, array, 0, true, *scope_);
    } while (accept_op(","));
}

void Parser::shared_statement() {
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
        // With an AS clause the name is looked up bare, without its suffix.
        std::optional<Sym> s = lookup(module_, n.text, as ? 0 : n.suffix, array);
        // A name the module has not used yet is declared in module_, not in this procedure, so
        // that both mean the same variable.
        if (!s) s = declare(n.text, n.suffix, as, array, 0, true, module_);
        std::string k = as ? n.text : key(n.text, s->type);
        // Names typed by AS are filed under the bare name, the others under name and type
        // together, which keeps x% and x$ apart. The procedure's entry is the module's symbol
        // itself, so both reach the same storage.
        auto& table = as ? (array ? scope_->declared_arrays : scope_->declared) : (array ? scope_->arrays : scope_->scalars);
        table[k] = *s;
    } while (accept_op(","));
}

// COMMON [SHARED] [/block/] name[()] [AS type], ...: module variables in
// the order CHAIN hands them to the next program; SHARED shares them with
// every procedure too. Arrays are dimensioned by a DIM of their own.
void Parser::common_statement() {
    next();
    if (cur_ != 0) fail("COMMON only at module level");
    const bool shared = accept_kw("SHARED");
    if (accept_op("/")) {
        // The block's name is read and dropped; variables are matched by their order alone.
        next();
        expect_op("/");
    }
    do {
        const Token n = next();
        if (n.kind != Tok::kName) fail("Expected: name");
        bool array = false;
        if (accept_op("(")) {
            if (peek().kind == Tok::kNumber) next();  // QuickBASIC's old count of dimensions
            expect_op(")");
            array = true;
        }
        std::optional<Type> as;
        if (accept_kw("AS")) as = parse_as_type();
        const Sym s = declare(n.text, n.suffix, as, array, 0, true, module_);
        if (shared) (array ? shared_arrays_ : shared_).insert(s.slot.index);
        prog_.common.push_back(Common{s.type, s.slot.index, array});
    } while (accept_op(","));
}

void Parser::erase_statement() {
    next();
    do {
        const Token n = next();
        Sym s = variable(n.text, n.suffix, true);
        // One statement for each name, so ERASE a, b emits two.
        Stmt& st = emit(St::kErase);
        st.slot = s.slot;
    } while (accept_op(","));
}

void Parser::const_statement() {
    next();
    do {
        const Token n = next();
        if (n.kind != Tok::kName) fail("Expected: name");
        expect_op("=");
        ExprP v = parse_expr();
        ConstValue c;
        // fold returns false for what it cannot reduce, such as a variable, but throws on an
        // overflow, which keeps its own message.
        if (!fold(*v, c)) fail("Invalid constant");
        // A suffix decides the constant's type but cannot turn text into a number or back: CONST
        // A$ = 5 is refused.
        if (n.suffix) {
            Ty t = suffix_type(n.suffix);
            if ((t == Ty::kStr) != (c.op == Op::kText)) fail("Type mismatch");
            c.type = scalar_type(t);
        }
        // Stored under the bare name, so A% and A$ cannot both be constants; find_const compares
        // the suffix.
        consts_[n.text] = c;
    } while (accept_op(","));
}

// Without a suffix the name alone decides; with one the types must agree. After CONST N% = 5, both
// N and N% are found and N& is not.
std::optional<ConstValue> Parser::find_const(const std::string& name, char suffix) const {
    auto it = consts_.find(name);
    if (it == consts_.end()) return std::nullopt;
    if (suffix && suffix_type(suffix) != it->second.type.ty) return std::nullopt;
    return it->second;
}

// Folds a constant expression (CONST).
bool Parser::fold(const Expr& e, ConstValue& out) {
    if (e.op == Op::kNumber || e.op == Op::kText) {
        out = ConstValue{e.op, e.type, e.number, e.text};
        return true;
    }
    ConstValue a, b;
    // An operand of a logical operator is rounded to a LONG; one out of its
    // range is an overflow, as it is when the program runs.
    const auto i = [&](double v) {
        // nearbyint rounds halves to the even number in the default mode: 2.5 gives 2 and 3.5
        // gives 4.
        const double r = std::nearbyint(v);
        // Written as a negated range test so that a NaN, for which each comparison is false, is
        // refused too.
        if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw SyntaxError(e.line, "Overflow");
        return static_cast<std::int32_t>(r);
    };
    if (e.op == Op::kNeg || e.op == Op::kNot) {
        if (!fold(*e.args[0], a)) return false;
        // NOT works on the rounded LONG: NOT 2.5 is the complement of 2, which is -3.
        double v = e.op == Op::kNeg ? -a.number : static_cast<double>(~i(a.number));
        out = ConstValue{Op::kNumber, e.type, v, ""};
        return true;
    }
    // Whatever is left must have two operands that both fold; a function call, for one, ends here
    // unless its arguments happen to number two, and then the switch refuses it.
    if (e.args.size() != 2 || !fold(*e.args[0], a) || !fold(*e.args[1], b)) return false;
    if (e.op == Op::kConcat) {
        out = ConstValue{Op::kText, e.type, 0, a.text + b.text};
        return true;
    }
    const double x = a.number, y = b.number;
    double v;
    switch (e.op) {
        case Op::kAdd: v = x + y; break;
        case Op::kSub: v = x - y; break;
        case Op::kMul: v = x * y; break;
        case Op::kDiv:
            // A zero divisor makes the expression unfoldable, which const_statement reports as an
            // invalid constant.
            if (y == 0) return false;
            v = x / y;
            break;
        case Op::kIDiv:
            if (i(y) == 0) return false;
            v = i(x) / i(y);
            break;
        case Op::kMod:
            if (i(y) == 0) return false;
            // The remainder takes the sign of the left operand: -7 MOD 3 is -1.
            v = i(x) % i(y);
            break;
        case Op::kAnd: v = i(x) & i(y); break;
        case Op::kOr: v = i(x) | i(y); break;
        case Op::kXor: v = i(x) ^ i(y); break;
        default: return false;
    }
    // An expression typed INTEGER must fit 16 bits even though it is computed as a double: 200 *
    // 200 as an INTEGER gives 40000 and is an overflow.
    if (e.type.ty == Ty::kInt && (v < -32768 || v > 32767)) throw SyntaxError(e.line, "Overflow");
    out = ConstValue{Op::kNumber, e.type, v, ""};
    return true;
}

// Lays the fields out one after another without padding, each at the size reached so far. An
// INTEGER, a LONG and an INTEGER get offsets 0, 2 and 6, and the record takes 8 bytes.
void Parser::type_statement() {
    next();
    // A record's name may be a reserved word (TYPE Point), as its fields' may.
    const Token n = next();
    if (n.kind != Tok::kName && n.kind != Tok::kKeyword) fail("Expected: name");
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
        // A variable-length string has no fixed size to reserve inside a record.
        if (t.ty == Ty::kStr) fail("Fixed-length string expected");
        if (t.ty == Ty::kRec && t.record < 0) fail("Type mismatch");
        r.fields.push_back(Field{f.text, t, r.size});
        r.size = static_cast<std::uint16_t>(r.size + t.size);
    }
    for (RecordType& old : prog_.records)
        if (old.name == r.name) {
            // Overwritten in place, so the record keeps its index and types that already hold the
            // index now mean the new record.
            old = r;  // a program's own RegType replaces the built-in one
            return;
        }
    prog_.records.push_back(r);
}

// DECLARE SUB name (params): for a library routine, checked against its
// declaration in the library.
void Parser::declare_statement() {
    next();
    const bool is_function = accept_kw("FUNCTION");
    if (!is_function) expect_kw("SUB");
    const Token n = next();
    if (n.kind != Tok::kName) fail("Expected: name");
    // One parameter as written. Its type is worked out later, from the AS clause if there is one
    // and else from name and suffix.
    struct P {
        bool byval, array;
        std::optional<Type> as;
        char suffix;
        std::string name;
    };
    std::vector<P> params;
    // Tells DECLARE SUB x from DECLARE SUB x (): without a list nothing is said about the
    // parameters and they are not checked, while an empty list claims there are none.
    bool has_list = false;
    if (accept_op("(")) {
        has_list = true;
        if (!is_op(")")) {
            do {
                P p{false, false, std::nullopt, 0, ""};
                if (accept_kw("BYVAL")) p.byval = true;
                // SEG is accepted and leaves no trace in the parameter.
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
    // A procedure already known needs nothing from its DECLARE. The list has been read to its end
    // by now, so each of the returns below leaves the tokens at the end of the statement.
    if (find_proc(n.text)) return;
    if (machine_routine(n.text)) {
        // Machine routines are all SUBs, so a DECLARE FUNCTION for one is an error whatever its
        // parameters.
        if (is_function) fail(n.text + " is a SUB");
        std::vector<Type> types;
        std::vector<bool> arrays;
        for (const P& p : params) {
            types.push_back(p.as ? *p.as : named_type(p.name, p.suffix));
            arrays.push_back(p.array);
        }
        if (has_list) check_machine_declaration(n.text, types, arrays);
        return;
    }
    const Routine* r = find_library(n.text);
    if (!r) return;  // defined elsewhere: known when called
    if (r->is_function != is_function)
        fail(std::string(r->name) + " is a " + (r->is_function ? "FUNCTION" : "SUB") + " of the library");
    if (has_list) {
        if (params.size() != r->args.size())
            fail("Argument-count mismatch: " + std::string(r->name) + " takes " + std::to_string(r->args.size()) +
                 " arguments");
        // The counts are equal here, so one index serves both lists.
        for (std::size_t i = 0; i < params.size(); ++i) {
            const P& p = params[i];
            Type t = p.as ? *p.as : named_type(p.name, p.suffix);
            bool ok = false;
            // Types must match exactly, since a reference is not converted: a LONG parameter fails
            // where the library wants an INTEGER. kValue is the one kind that requires BYVAL, and
            // kArray accepts any element type.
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
    // Only a SUB that the library has and whose check passed gets here; functions are not noted.
    if (!is_function) declared_library_.insert(n.text);
}

// Reads a SUB or FUNCTION from its first word to its END. Index, names and current procedure are
// set before the parameters are read, so that parameters and body land in the new procedure.
void Parser::procedure() {
    const bool is_function = next().text == "FUNCTION";
    if (cur_ != 0) fail((is_function ? "FUNCTION" : "SUB") + std::string(" not allowed here"));
    const Token n = next();
    const int idx = proc_index(n.text);
    const int p_line = n.line;
    Procedure& p = prog_.procs[idx];
    // The procedure may have an index before its definition is met, so the flag, not the index,
    // shows a duplicate.
    if (p.defined) fail("Duplicate definition");
    p.defined = true;
    p.is_function = is_function;
    p.line = n.line;
    const int saved = cur_;
    // These names live in this call's own frame. scope_ must point elsewhere before the function
    // returns, or it would point at an object that is gone.
    Names local;
    cur_ = idx;
    scope_ = &local;
    if (is_function) {
        // A function's result is a variable without a name of its own, typed by the function's
        // name and suffix.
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
                // Unlike in STATIC, the storage asked for is the procedure's own and not the
                // module's.
                Sym s = declare(pn.text, pn.suffix, as, array, 0, false, local);
                if (array) proc().arrays[s.slot.index].is_param = true;
                proc().params.push_back(Param{s.type, array, s.slot});
            } while (accept_op(","));
        }
        expect_op(")");
    }
    if (accept_kw("STATIC")) proc().is_static = true;
    const char* kind = is_function ? "FUNCTION" : "SUB";
    // The body's statements let their tokens go as the module's do: what
    // this statement needs of its own it has copied.
    releasing_nesting_ = nesting_ + 1;
    parse_block({{"END", kind}}, p_line);
    releasing_nesting_ = 1;
    stmt_line_ = line();
    // parse_block stops in front of END SUB or END FUNCTION; these two calls consume it.
    next(), next();
    // Running off the end of the body thus leaves the procedure just as EXIT SUB does.
    emit(St::kExitProc);
    // Done once the whole body is read, so that jumps to later labels resolve, and while local
    // still exists.
    resolve_gotos(local, idx);
    cur_ = saved;
    scope_ = &module_;
}

// DEF FNname[(params)] = expression, or the lines to END DEF, in the
// module's code: a function of the module whose arguments come by value
// and whose other names are the module's variables.
void Parser::def_fn() {
    // Because nesting is refused here, the end of this function can set cur_ to 0 without saving
    // the old value.
    if (cur_ != 0) fail("DEF FN not allowed in a SUB or FUNCTION");
    const Token n = next();
    // FN itself takes two characters, so a name needs at least three.
    if (n.text.size() < 3) fail("Expected: FNname");
    if (find_proc(n.text)) fail("Duplicate definition");
    const int idx = proc_index(n.text);
    Procedure& p = prog_.procs[idx];
    p.defined = true;
    p.is_function = true;
    p.is_def_fn = true;
    p.line = n.line;
    p.result = named_type(n.text, n.suffix);
    Names local;
    std::vector<Loop> outer_loops;
    // The module's open loops are put aside while the body is parsed, so an EXIT FOR in it cannot
    // jump into a loop around the definition. The second swap brings them back.
    std::swap(outer_loops, loops_);
    cur_ = idx;
    scope_ = &local;
    in_def_fn_ = true;
    prog_.procs[idx].result_slot = new_scalar(p.result, false).slot;
    if (accept_op("(")) {
        do {
            const Token pn = next();
            if (pn.kind != Tok::kName) fail("Expected: parameter");
            std::optional<Type> as;
            if (accept_kw("AS")) as = parse_as_type();
            Sym s = declare(pn.text, pn.suffix, as, false, 0, false, local);
            proc().params.push_back(Param{s.type, false, s.slot});
        } while (accept_op(","));
        expect_op(")");
    }
    // The one-line form becomes an assignment to the result, followed by the kExitProc below: DEF
    // FNsq(x) = x * x stores x * x and leaves.
    if (accept_op("=")) {
        ExprP v = parse_expr();
        ExprP target = node(Op::kVar, proc().result);
        target->slot = proc().result_slot;
        // Checked before both expressions are moved into the statement and the pointers are empty.
        check_assignable(*target, *v);
        Stmt& s = emit(St::kAssign);
        s.args.push_back(std::move(target));
        s.args.push_back(std::move(v));
    } else {
        parse_block({{"END", "DEF"}}, n.line);
        stmt_line_ = line();
        next(), next();
    }
    emit(St::kExitProc);
    resolve_gotos(local, idx);
    in_def_fn_ = false;
    std::swap(outer_loops, loops_);
    cur_ = 0;
    scope_ = &module_;
}

// Sets the default type for names by their first letter. DEFINT A-C, X changes the entries of A,
// B, C and X and leaves the others. A word other than the four compared here gives SINGLE.
void Parser::deftype() {
    const std::string k = next().text;
    Ty t = k == "DEFINT" ? Ty::kInt : k == "DEFLNG" ? Ty::kLng : k == "DEFDBL" ? Ty::kDbl : k == "DEFSTR" ? Ty::kStr : Ty::kSng;
    do {
        const Token a = next();
        if (a.kind != Tok::kName || a.text.size() != 1) fail("Syntax error");
        // A single letter is a range of one, so to starts out equal to it.
        char to = a.text[0];
        if (accept_op("-")) {
            const Token b = next();
            if (b.kind != Tok::kName || b.text.size() != 1) fail("Syntax error");
            to = b.text[0];
        }
        // The letters index the table from 'A' as 0, so C is entry 2; a range written backwards
        // changes nothing.
        for (char c = a.text[0]; c <= to; ++c) deftype_[c - 'A'] = t;
    } while (accept_op(","));
}

}  // namespace keel::basic::parsing
