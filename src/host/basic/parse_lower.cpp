// A finished statement lowered from its parsed tree into the program's
// flat arrays: its arguments become consecutive nodes, each operator's
// operands the consecutive nodes it names, literal texts go to the
// program's text pool and routines to its routine table. The tree is
// dropped at once, so a long program holds only its flat form.

#include <limits>

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

// Appends the pending statement to the procedure it was emitted for, pending_proc_. With nothing
// pending that is -1 and the call does nothing, so flushing twice is harmless.
void Parser::flush() {
    if (pending_proc_ < 0) return;
    const Stmt& p = pending_;
    basic::Stmt s;
    s.op = p.op;
    s.flag = p.flag;
    s.fn = static_cast<std::uint8_t>(p.fn);
    s.line = p.line;
    s.target = p.target;
    s.scope = static_cast<std::uint8_t>(p.slot.scope);
    // Carries the variable's slot or, for graphics statements, their flags. PRINT and the call
    // statements overwrite it in the switch below.
    s.index = p.slot.index;
    // The count is stored in 16 bits, so more than 65535 arguments must be refused before the cast
    // would wrap it.
    if (p.args.size() > std::numeric_limits<std::uint16_t>::max()) throw SyntaxError(p.line, "Too many arguments");
    s.first = lower_args(p.args);
    s.count = static_cast<std::uint16_t>(p.args.size());
    switch (p.op) {
        case St::kPrint:
            if (p.items.size() > std::numeric_limits<std::uint16_t>::max()) throw SyntaxError(p.line, "Too many items");
            // PRINT reuses target and index for its run in the shared item list. With 10 items
            // already there and 3 in this statement, target is 10 and index 3; the start must be
            // taken before the insert.
            s.target = static_cast<std::int32_t>(prog_.print_items.size());
            s.index = static_cast<std::uint16_t>(p.items.size());
            prog_.print_items.insert(prog_.print_items.end(), p.items.begin(), p.items.end());
            break;
        case St::kCallSub: s.index = static_cast<std::uint16_t>(p.proc); break;
        case St::kCallLibrary:
            // The flag says how to read index: set, it is a place in the routine table; clear, it
            // is the number from fn.
            s.flag = p.routine != nullptr;
            if (p.routine) {
                s.index = static_cast<std::uint16_t>(prog_.routines.size());
                prog_.routines.push_back(p.routine);
            } else {
                s.index = static_cast<std::uint16_t>(p.fn);
            }
            break;
        default: break;
    }
    prog_.procs[pending_proc_].code.push_back(s);
    // Drops the argument trees. p refers to pending_, so nothing may read p after this.
    pending_ = Stmt{};
    pending_proc_ = -1;
}

// Room for the arguments as consecutive nodes, each then filled with its
// own tree (whose operands go after it).
std::uint32_t Parser::lower_args(const std::vector<ExprP>& args) {
    // With 10 nodes present and 3 arguments, nodes 10 to 12 are reserved and the first argument's
    // operands start at 13. Lowering each argument straight to the end would scatter them among
    // their operands. A null argument keeps its default node, so later ones hold their places.
    const auto first = static_cast<std::uint32_t>(prog_.nodes.size());
    prog_.nodes.resize(prog_.nodes.size() + args.size());
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i]) lower(*args[i], first + static_cast<std::uint32_t>(i));
    return first;
}

// Fills the node already reserved at index at, after recursively lowering the operands.
void Parser::lower(const Expr& e, std::uint32_t at) {
    // Built as a local and stored last: lower_args grows prog_.nodes, which may move it, so a
    // reference into the vector would dangle.
    Node n;
    n.op = e.op;
    n.ty = e.type.ty;
    n.work = e.work;
    n.size = e.type.size;
    n.record = e.type.record;
    if (e.parenthesized) n.flags |= Node::kParenthesized;
    switch (e.op) {
        case Op::kNumber: n.number = e.number; break;
        case Op::kText:
            // Texts are joined without separators, so the start must be read before appending and
            // the length is needed to find the end.
            n.text.at = static_cast<std::uint32_t>(prog_.texts.size());
            n.text.length = static_cast<std::uint32_t>(e.text.size());
            prog_.texts += e.text;
            break;
        case Op::kVar:
        case Op::kElement:
        case Op::kWholeArray:
            if (e.slot.scope == Scope::kLocal) n.flags |= Node::kLocal;
            n.index = e.slot.index;
            break;
        case Op::kField: n.index = e.offset; break;
        case Op::kBuiltin:
        case Op::kCallFunction: n.index = static_cast<std::uint16_t>(e.fn); break;
        case Op::kCallLibrary:
            n.index = static_cast<std::uint16_t>(prog_.routines.size());
            prog_.routines.push_back(e.routine);
            break;
        default: break;
    }
    if (e.args.size() > std::numeric_limits<std::uint16_t>::max()) throw SyntaxError(e.line, "Too many arguments");
    n.count = static_cast<std::uint16_t>(e.args.size());
    n.first = lower_args(e.args);
    // Both marks are gathered from the operands' finished nodes, so this has to follow lower_args.
    // One FUNCTION or library call anywhere below makes every enclosing node impure.
    bool pure = e.op != Op::kCallFunction && e.op != Op::kCallLibrary, exact = true;
    for (std::uint32_t i = 0; i < n.count; ++i) {
        const std::uint8_t f = prog_.nodes[n.first + i].flags;
        pure = pure && (f & Node::kPure);
        exact = exact && (f & Node::kExact);
    }
    if (pure) n.flags |= Node::kPure;
    if (is_integer(n.ty) && exact_integer(e, exact)) n.flags |= Node::kExact;
    prog_.nodes[at] = n;
}

// Whether an expression of INTEGER or LONG type has a value that the
// integer path computes exactly as the general one does (operands: whether
// all of its operands do).
bool Parser::exact_integer(const Expr& e, bool operands) {
    // These operators are exact whatever their operands are, so the operands flag is not
    // consulted.
    if (integer_valued(e.op)) return true;
    switch (e.op) {
        case Op::kNumber: {
            const double lo = e.type.ty == Ty::kInt ? -32768 : -2147483648.0;
            const double hi = e.type.ty == Ty::kInt ? 32767 : 2147483647.0;
            // The range test must come first, since converting an out-of-range double to int32 is
            // undefined. 40000 typed INTEGER fails the range; 2.5 converts to 2 and fails the
            // comparison.
            return e.number >= lo && e.number <= hi && e.number == static_cast<double>(static_cast<std::int32_t>(e.number));
        }
        case Op::kNeg:
        case Op::kAdd:
        case Op::kSub:
        // Needs integer working type and exact operands: in A% + B% * C%, an inexact product makes
        // the sum inexact too.
        case Op::kMul: return is_integer(e.work) && operands;
        case Op::kVar:
        case Op::kElement:
        case Op::kField:
        case Op::kBuiltin:
        case Op::kCallFunction:
        // These yield a value already of the integer type, so inexact subscripts or arguments do
        // not matter.
        case Op::kCallLibrary: return true;
        default: return false;
    }
}

}  // namespace keel::basic::parsing

namespace keel::basic {

// Estimates the memory held, counting vector capacity rather than size. Routines count as pointers
// only, not what they point to.
std::size_t Program::bytes() const {
    std::size_t n = sizeof(Program) + file.capacity() + texts.capacity() + unknown_subs.capacity() * sizeof(std::string) +
                    nodes.capacity() * sizeof(Node) + print_items.capacity() + routines.capacity() * sizeof(void*) +
                    data.capacity() * sizeof(DataItem) + globals.capacity() * sizeof(Type) +
                    records.capacity() * sizeof(RecordType) + global_arrays.capacity() * sizeof(ArrayDecl) +
                    procs.capacity() * sizeof(Procedure) + files.capacity() * sizeof(std::string) +
                    line_numbers.capacity() * sizeof(LineNumber) + jump_table.capacity() * sizeof(std::int32_t) +
                    common.capacity() * sizeof(Common);
    // Capacity up to 15 is taken as text kept inside the string object, already counted by its
    // sizeof; only longer texts add a heap block.
    for (const DataItem& d : data) n += d.text.capacity() > 15 ? d.text.capacity() : 0;
    for (const std::string& s : unknown_subs) n += s.capacity() > 15 ? s.capacity() : 0;
    for (const std::string& s : files) n += s.capacity() > 15 ? s.capacity() : 0;
    for (const RecordType& r : records) n += r.fields.capacity() * sizeof(Field);
    for (const Procedure& p : procs)
        n += p.code.capacity() * sizeof(Stmt) + p.params.capacity() * sizeof(Param) + p.locals.capacity() * sizeof(Type) +
             p.arrays.capacity() * sizeof(ArrayDecl);
    return n;
}

}  // namespace keel::basic
