// The program in the form it runs in, chosen once when it is loaded.
//
// Every node gets an evaluator of its exact (INTEGER or LONG) value: a
// function picked from the operator, the working type and the operands'
// kinds, reading a variable's bytes where the variable lies and an array
// element's in the array's block, with constant operands folded where
// their value computes without an error (an operation that overflows is
// left to fail when it runs). A node with no such evaluator of its own
// goes by the tree (Interpreter::ival_tree). The errors are those of the
// tree: "Overflow" out of the working type's range, "Division by zero",
// "Subscript out of range".
//
// Every statement gets a kind that names a fast path in execute() and
// whether it is quiet: it does nothing but compute and store (no call, no
// device, no trap or trace switched), so nothing it does can bring the
// machine's next event nearer. A quiet statement charges its time and
// passes its safe point by a count alone while the count is below the
// horizon: the statements that, each charging at most a NEXT's three
// statements' time, cannot reach the machine's next event, the next limit
// check, or a statement that is not quiet.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <string>
#include <vector>

#include "host/basic/interpreter_internal.hpp"

namespace keel::basic {

namespace {

// The most time one statement charges before the next safe point: NEXT's
// own and its jump's and test's.
constexpr std::uint64_t kMostCyclesPerStatement = 3 * Interpreter::kStatementCycles;

enum class Arith : std::uint8_t { kAdd, kSub, kMul };
enum class Logic : std::uint8_t { kAnd, kOr, kXor, kEqv, kImp };
enum class Cmp : std::uint8_t { kEq, kNe, kLt, kLe, kGt, kGe };

template <Cmp c>
bool holds(std::int32_t a, std::int32_t b) {
    if constexpr (c == Cmp::kEq) return a == b;
    if constexpr (c == Cmp::kNe) return a != b;
    if constexpr (c == Cmp::kLt) return a < b;
    if constexpr (c == Cmp::kLe) return a <= b;
    if constexpr (c == Cmp::kGt) return a > b;
    return a >= b;
}

}  // namespace

struct Interpreter::Lowered {
    static std::int32_t tree(Interpreter& in, const Fast& f) { return in.ival_tree(in.nodes_[f.node]); }
    static std::int32_t constant(Interpreter&, const Fast& f) { return f.k; }

    // LEN of a STRING variable: the length word of its descriptor.
    static std::int32_t length(Interpreter& in, const Fast& f) {
        if (in.ds_bytes_) [[likely]] {
            const std::uint16_t at = in.address(in.nodes_[f.a]).offset;
            if (at < 0xFFFF) return in.ds_bytes_[at] | in.ds_bytes_[at + 1] << 8;
        }
        return in.ival_tree(in.nodes_[f.node]);
    }

    template <bool local, Ty ty>
    static std::int32_t var(Interpreter& in, const Fast& f) {
        const Node& e = in.nodes_[f.node];
        if (const std::uint8_t* p = (local ? in.locals_host_ : in.globals_host_)[e.index]) [[likely]] {
            if constexpr (ty == Ty::kInt) return static_cast<std::int16_t>(load<std::uint16_t>(p));
            return static_cast<std::int32_t>(load<std::uint32_t>(p));
        }
        return in.read_integer((local ? in.locals_ : in.globals_)[e.index], ty);
    }

    // A one-subscript element with an exact subscript.
    template <Ty ty>
    static std::int32_t element(Interpreter& in, const Fast& f) {
        const Node& e = in.nodes_[f.node];
        if (const std::uint8_t* p = in.element_host(e)) [[likely]] {
            if constexpr (ty == Ty::kInt) return static_cast<std::int16_t>(load<std::uint16_t>(p));
            return static_cast<std::int32_t>(load<std::uint32_t>(p));
        }
        return in.read_integer(in.element_at(e), ty);
    }

    template <Arith op, Ty work, bool constant_right>
    static std::int32_t arith(Interpreter& in, const Fast& f) {
        const std::int64_t a = in.run_int(f.a);
        const std::int64_t b = constant_right ? f.k : in.run_int(f.a + 1);
        std::int64_t v;
        if constexpr (op == Arith::kAdd) v = a + b;
        if constexpr (op == Arith::kSub) v = a - b;
        if constexpr (op == Arith::kMul) v = a * b;
        return in.check_integer(work, v);
    }

    template <Ty work>
    static std::int32_t neg(Interpreter& in, const Fast& f) {
        return in.check_integer(work, -std::int64_t{in.run_int(f.a)});
    }

    // An exact operand taken in the working type (an INTEGER operator's
    // operand must fit an INTEGER).
    template <Ty work>
    static std::int32_t operand(Interpreter& in, std::uint32_t at) {
        const std::int32_t v = in.run_int(at);
        if (work == Ty::kInt && (v < -32768 || v > 32767)) in.fail("Overflow");
        return v;
    }

    // \ and MOD by a constant from 2 up: |a| times 2^64 / b rounded up
    // gives the quotient in its high word and, multiplied by b again, the
    // remainder (exact for every 32-bit |a|); the signs are the dividend's.
    template <bool mod, Ty work>
    static std::int32_t divide_by_constant(Interpreter& in, const Fast& f) {
        const std::int32_t a = operand<work>(in, f.a);
        const std::uint32_t n = a < 0 ? 0u - static_cast<std::uint32_t>(a) : static_cast<std::uint32_t>(a);
        const std::uint64_t low = f.reciprocal * n;
        const auto magnitude =
            mod ? static_cast<std::uint32_t>((static_cast<unsigned __int128>(low) * static_cast<std::uint32_t>(f.k)) >>
                                             64)
                : static_cast<std::uint32_t>((static_cast<unsigned __int128>(f.reciprocal) * n) >> 64);
        return a < 0 ? -static_cast<std::int32_t>(magnitude) : static_cast<std::int32_t>(magnitude);
    }

    template <bool mod, Ty work>
    static std::int32_t divide(Interpreter& in, const Fast& f) {
        const std::int32_t a = operand<work>(in, f.a), b = operand<work>(in, f.a + 1);
        if (b == 0) in.fail("Division by zero");
        if (b == -1) return in.check_integer(work, mod ? 0 : -std::int64_t{a});
        return mod ? a % b : a / b;
    }

    template <Logic op, Ty work>
    static std::int32_t logic(Interpreter& in, const Fast& f) {
        const std::int32_t a = operand<work>(in, f.a), b = operand<work>(in, f.a + 1);
        if constexpr (op == Logic::kAnd) return a & b;
        if constexpr (op == Logic::kOr) return a | b;
        if constexpr (op == Logic::kXor) return a ^ b;
        if constexpr (op == Logic::kEqv) return ~(a ^ b);
        return ~a | b;
    }

    template <Ty work>
    static std::int32_t logical_not(Interpreter& in, const Fast& f) {
        return ~operand<work>(in, f.a);
    }

    template <Cmp c, bool constant_right>
    static std::int32_t compare(Interpreter& in, const Fast& f) {
        const std::int32_t a = in.run_int(f.a);
        const std::int32_t b = constant_right ? f.k : in.run_int(f.a + 1);
        return holds<c>(a, b) ? -1 : 0;
    }
};


Interpreter::Fast Interpreter::lower_node(std::uint32_t at) {
    using L = Lowered;
    const Node& e = nodes_[at];
    Fast f;
    f.node = at;
    f.a = e.first;
    f.fn = &L::tree;
    if (!(e.flags & Node::kExact)) return f;
    const Fast* x = e.count > 0 ? &fast_[e.first] : nullptr;
    const Fast* y = e.count > 1 ? &fast_[e.first + 1] : nullptr;
    const bool operands_exact =
        e.count > 0 && (nodes_[e.first].flags & Node::kExact) && (e.count < 2 || (nodes_[e.first + 1].flags & Node::kExact));
    const bool lng = e.work == Ty::kLng;
    const bool integer_work = e.work == Ty::kInt || lng;
    const bool right_constant = y && y->constant;
    if (right_constant) f.k = y->k;

    switch (e.op) {
        case Op::kNumber:
            f.fn = &L::constant;
            f.k = static_cast<std::int32_t>(e.number);
            f.constant = true;
            f.leaf = Leaf::kConstant;
            return f;
        case Op::kVar:
            f.index = e.index;
            if (!(e.flags & Node::kLocal) && e.ty == Ty::kInt) f.leaf = Leaf::kInteger;
            if (!(e.flags & Node::kLocal) && e.ty == Ty::kLng) f.leaf = Leaf::kLong;
            if (e.ty == Ty::kInt)
                f.fn = e.flags & Node::kLocal ? &L::var<true, Ty::kInt> : &L::var<false, Ty::kInt>;
            else if (e.ty == Ty::kLng)
                f.fn = e.flags & Node::kLocal ? &L::var<true, Ty::kLng> : &L::var<false, Ty::kLng>;
            return f;
        case Op::kBuiltin:
            if (static_cast<Builtin>(e.index) == Builtin::kLen && e.count == 1 && nodes_[e.first].op == Op::kVar &&
                nodes_[e.first].ty == Ty::kStr && nodes_[e.first].is_place())
                f.fn = &L::length;
            return f;
        case Op::kElement:
            if (e.count == 1 && (nodes_[e.first].flags & Node::kExact)) {
                // A variable, or a variable plus or minus a constant, in the
                // variable's own type.
                const Node& sub = nodes_[e.first];
                const Fast& fs = fast_[e.first];
                if (fs.leaf == Leaf::kInteger || fs.leaf == Leaf::kLong) {
                    f.subscript = fs.leaf;
                    f.index = fs.index;
                } else if ((sub.op == Op::kAdd || sub.op == Op::kSub) && fs.leaf == Leaf::kNone) {
                    const Fast &l = fast_[sub.first], &r = fast_[sub.first + 1];
                    const bool same = (l.leaf == Leaf::kInteger && sub.work == Ty::kInt) ||
                                      (l.leaf == Leaf::kLong && sub.work == Ty::kLng);
                    if (same && r.leaf == Leaf::kConstant && r.k > -32768 && r.k < 32768) {
                        f.subscript = l.leaf;
                        f.index = l.index;
                        f.k = sub.op == Op::kSub ? -r.k : r.k;
                    }
                }
                if (e.ty == Ty::kInt) f.fn = &L::element<Ty::kInt>;
                if (e.ty == Ty::kLng) f.fn = &L::element<Ty::kLng>;
            }
            return f;
        default: break;
    }
    if (!operands_exact || !integer_work) return f;

    auto arith = [&]<Arith op>() -> IntFn {
        if (right_constant) return lng ? &L::arith<op, Ty::kLng, true> : &L::arith<op, Ty::kInt, true>;
        return lng ? &L::arith<op, Ty::kLng, false> : &L::arith<op, Ty::kInt, false>;
    };
    auto logic = [&]<Logic op>() -> IntFn { return lng ? &L::logic<op, Ty::kLng> : &L::logic<op, Ty::kInt>; };
    auto compare = [&]<Cmp c>() -> IntFn { return right_constant ? &L::compare<c, true> : &L::compare<c, false>; };
    switch (e.op) {
        case Op::kAdd: f.fn = arith.operator()<Arith::kAdd>(); break;
        case Op::kSub: f.fn = arith.operator()<Arith::kSub>(); break;
        case Op::kMul: f.fn = arith.operator()<Arith::kMul>(); break;
        case Op::kNeg: f.fn = lng ? &L::neg<Ty::kLng> : &L::neg<Ty::kInt>; break;
        case Op::kNot: f.fn = lng ? &L::logical_not<Ty::kLng> : &L::logical_not<Ty::kInt>; break;
        case Op::kAnd: f.fn = logic.operator()<Logic::kAnd>(); break;
        case Op::kOr: f.fn = logic.operator()<Logic::kOr>(); break;
        case Op::kXor: f.fn = logic.operator()<Logic::kXor>(); break;
        case Op::kEqv: f.fn = logic.operator()<Logic::kEqv>(); break;
        case Op::kImp: f.fn = logic.operator()<Logic::kImp>(); break;
        case Op::kIDiv:
        case Op::kMod: {
            const bool mod = e.op == Op::kMod;
            if (right_constant && y->k >= 2 && (lng || y->k <= 32767)) {
                f.reciprocal = UINT64_MAX / static_cast<std::uint64_t>(y->k) + 1;
                f.fn = mod ? (lng ? &L::divide_by_constant<true, Ty::kLng> : &L::divide_by_constant<true, Ty::kInt>)
                           : (lng ? &L::divide_by_constant<false, Ty::kLng> : &L::divide_by_constant<false, Ty::kInt>);
            } else {
                f.fn = mod ? (lng ? &L::divide<true, Ty::kLng> : &L::divide<true, Ty::kInt>)
                           : (lng ? &L::divide<false, Ty::kLng> : &L::divide<false, Ty::kInt>);
            }
            break;
        }
        case Op::kEq: f.fn = compare.operator()<Cmp::kEq>(); break;
        case Op::kNe: f.fn = compare.operator()<Cmp::kNe>(); break;
        case Op::kLt: f.fn = compare.operator()<Cmp::kLt>(); break;
        case Op::kLe: f.fn = compare.operator()<Cmp::kLe>(); break;
        case Op::kGt: f.fn = compare.operator()<Cmp::kGt>(); break;
        case Op::kGe: f.fn = compare.operator()<Cmp::kGe>(); break;
        default: return f;
    }
    // Constant operands: the value itself, unless computing it fails (the
    // error is then the program's, when it gets there).
    if (x->constant && (!y || y->constant)) {
        try {
            f.k = f.fn(*this, f);
            f.fn = &L::constant;
            f.constant = true;
            f.leaf = Leaf::kConstant;
        } catch (const RuntimeError&) {
            if (right_constant) f.k = y->k;
        }
    }
    return f;
}

// What the expression computes without touching a device, a call or the
// clock.
bool Interpreter::quiet(const Node& e) const {
    switch (e.op) {
        case Op::kCallFunction:
        case Op::kCallLibrary:
        case Op::kWholeArray: return false;
        case Op::kBuiltin:
            switch (static_cast<Builtin>(e.index)) {
                case Builtin::kAbs:
                case Builtin::kSgn:
                case Builtin::kInt:
                case Builtin::kFix:
                case Builtin::kCint:
                case Builtin::kClng:
                case Builtin::kCsng:
                case Builtin::kCdbl:
                case Builtin::kSqr:
                case Builtin::kLen:
                case Builtin::kAsc:
                case Builtin::kChr:
                case Builtin::kSpace:
                case Builtin::kStringFn:
                case Builtin::kLeft:
                case Builtin::kRight:
                case Builtin::kMid:
                case Builtin::kInstr:
                case Builtin::kLcase:
                case Builtin::kUcase:
                case Builtin::kLtrim:
                case Builtin::kRtrim:
                case Builtin::kStr:
                case Builtin::kVal:
                case Builtin::kHex:
                case Builtin::kOct:
                case Builtin::kMki:
                case Builtin::kCvi:
                case Builtin::kMkl:
                case Builtin::kCvl:
                case Builtin::kMks:
                case Builtin::kMkd:
                case Builtin::kCvs:
                case Builtin::kCvd:
                case Builtin::kSin:
                case Builtin::kCos:
                case Builtin::kTan:
                case Builtin::kAtn:
                case Builtin::kLog:
                case Builtin::kExp:
                case Builtin::kLbound:
                case Builtin::kUbound: break;
                default: return false;
            }
            break;
        default: break;
    }
    for (std::uint32_t i = 0; i < e.count; ++i)
        if (!quiet(nodes_[e.first + i])) return false;
    return true;
}

Interpreter::StmtForm Interpreter::lower_statement(const Stmt& s) const {
    StmtForm form;
    switch (s.op) {
        case St::kAssign:
        case St::kJump:
        case St::kJumpIfFalse:
        case St::kNext:
        case St::kSwap:
        case St::kMidAssign:
        case St::kNop: form.quiet = true; break;
        default: break;
    }
    for (std::uint32_t i = 0; form.quiet && i < s.count; ++i) form.quiet = quiet(nodes_[s.first + i]);
    if (s.op == St::kAssign) {
        const Node& target = nodes_[s.first];
        if (target.ty == Ty::kRec) form.quiet = false;
        const Node& value = nodes_[s.first + 1];
        if (is_integer(target.ty) && (value.flags & Node::kExact)) {
            form.kind = Kind::kAssignInteger;
            if (target.op == Op::kVar && (value.op == Op::kAdd || value.op == Op::kSub) && is_integer(value.work) &&
                (nodes_[value.first].flags & nodes_[value.first + 1].flags & Node::kExact)) {
                form.kind = value.op == Op::kSub ? Kind::kAssignDifference : Kind::kAssignSum;
            }
        }
        if (target.ty == Ty::kStr && target.op == Op::kVar && form.quiet) form.kind = Kind::kAssignString;
    }
    if (s.op == St::kJump) form.kind = Kind::kJump;
    if (s.op == St::kJumpIfFalse && (nodes_[s.first].flags & Node::kExact)) {
        const Node& c = nodes_[s.first];
        form.kind = Kind::kJumpUnlessExact;
        if (c.op >= Op::kEq && c.op <= Op::kGe && c.count == 2 && (nodes_[c.first].flags & Node::kExact) &&
            (nodes_[c.first + 1].flags & Node::kExact) && c.work != Ty::kStr) {
            form.kind = Kind::kJumpUnlessCompare;
            form.holds = holds_for(c.op);
        }
    }
    if (s.op == St::kNext) {
        const Node &counter = nodes_[s.first], &limit = nodes_[s.first + 1];
        const Node& step = nodes_[s.first + 2];
        // The limit and the step are the loop's own variables, of the
        // counter's type.
        if (counter.op == Op::kVar && is_integer(counter.ty) && limit.op == Op::kVar && step.op == Op::kVar &&
            limit.ty == counter.ty && step.ty == counter.ty)
            form.kind = counter.ty == Ty::kLng ? Kind::kNextLong : Kind::kNextInteger;
    }
    if (s.op == St::kSwap) {
        const Node &a = nodes_[s.first], &b = nodes_[s.first + 1];
        auto simple = [&](const Node& e) {
            return e.op == Op::kElement && !(e.flags & Node::kParenthesized) && e.count == 1 && e.ty != Ty::kStr &&
                   e.ty != Ty::kRec && e.ty != Ty::kFix && (nodes_[e.first].flags & Node::kExact) &&
                   (nodes_[e.first].flags & Node::kPure);
        };
        if (simple(a) && simple(b) && a.ty == b.ty) form.kind = Kind::kSwapElements;
    }
    return form;
}

void Interpreter::lower_program() {
    const std::size_t n = program_.nodes.size();
    fast_.assign(n, Fast{});
    // Operands come after the node that uses them.
    for (std::size_t i = n; i-- > 0;) fast_[i] = lower_node(static_cast<std::uint32_t>(i));
    forms_.resize(program_.procs.size());
    for (std::size_t p = 0; p < program_.procs.size(); ++p) {
        const std::vector<Stmt>& code = program_.procs[p].code;
        forms_[p].reserve(code.size());
        for (const Stmt& s : code) forms_[p].push_back(lower_statement(s));
    }
}

// NEXT where a variable is not in plain memory.
bool Interpreter::next_mapped(const Stmt& s, Ty ty) {
    const Node &counter = arg(s, 0), &limit = arg(s, 1), &step = arg(s, 2);
    const std::int32_t by = read_integer(address(step), ty);
    const std::int32_t v = check_integer(ty, std::int64_t{read_integer(address(counter), ty)} + by);
    write_integer(address(counter), ty, v);
    m_.clock().charge(2 * kStatementCycles);
    const std::int32_t last = read_integer(address(limit), ty);
    return by >= 0 ? v <= last : v >= last;
}

// SWAP of two elements of one-subscript numeric arrays: both places found
// (the first, then the second) before either value moves.
void Interpreter::swap_elements(const Stmt& s) {
    const Node &a = arg(s, 0), &b = arg(s, 1);
    auto ready = [&](const Node& e) {
        const ArrayInfo& x = array(e.slot());
        return x.vector != nullptr;
    };
    // The subscripts call nothing, so neither array changes while they are
    // computed.
    if (!ready(a) || !ready(b)) [[unlikely]]
        return swap(s);
    std::uint8_t* da = element_host(a);
    std::uint8_t* db = element_host(b);
    exchange_bytes(da, db, a.size);
}

// A STRING variable given a value that calls nothing: nothing while it is
// built can start another, so it is built in the one buffer.
void Interpreter::assign_string(const Stmt& s) {
    quiet_text_.clear();
    append_text(arg(s, 1), quiet_text_);
    data_.assign(StringRef{address(arg(s, 0)).offset}, quiet_text_);
}

std::uint64_t Interpreter::quiet_horizon() const {
    if (traps_on_ || trace_) return 0;
    const std::uint64_t quiet_until = m_.quiet_until();
    const std::uint64_t now = m_.clock().virtual_now();
    if (quiet_until <= now) return 0;
    const std::uint64_t ahead = (quiet_until - now - 1) / kMostCyclesPerStatement;
    return std::min(next_check_, statements_ + 1 + ahead);
}

}  // namespace keel::basic
