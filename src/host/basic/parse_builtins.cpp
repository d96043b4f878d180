// The built-in functions as the parser sees them: each one's name (with
// its suffix), how many arguments it takes, the types it wants and the
// type of its result. A new built-in is a Builtin in program.hpp, a row in
// kBuiltins, its case in Parser::parse_builtin, and its evaluation in
// run_builtins.cpp.

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

// Turns a call of a built-in function into one kBuiltin expression node whose type is settled
// while parsing. find_builtin matches a name against a constant table of names and argument
// counts, and parse_builtin takes the row it found, reads the arguments from the tokens, checks
// their count and types and sets the result type. LBOUND and UBOUND leave by a path of their own,
// because their first argument is an array and not an expression. Rows are handed out as pointers
// into the static table, so they stay valid and nobody owns them.
struct BuiltinInfo {
    std::string_view name;  // with its suffix
    Builtin id;
    int min_args, max_args;
};

namespace {

// The suffix is part of the name, so ERDEV and ERDEV$ are two rows. Where the two counts differ an
// argument is optional: RND takes 0 or 1, MID$ takes 2 or 3. In INSTR the optional one comes
// first, which parse_builtin sorts out by the count.
constexpr BuiltinInfo kBuiltins[] = {
    {"ABS", Builtin::kAbs, 1, 1},           {"SGN", Builtin::kSgn, 1, 1},
    {"INT", Builtin::kInt, 1, 1},           {"FIX", Builtin::kFix, 1, 1},
    {"CINT", Builtin::kCint, 1, 1},         {"CLNG", Builtin::kClng, 1, 1},
    {"CSNG", Builtin::kCsng, 1, 1},         {"CDBL", Builtin::kCdbl, 1, 1},
    {"SQR", Builtin::kSqr, 1, 1},           {"RND", Builtin::kRnd, 0, 1},
    {"LEN", Builtin::kLen, 1, 1},           {"ASC", Builtin::kAsc, 1, 1},
    {"CHR$", Builtin::kChr, 1, 1},          {"SPACE$", Builtin::kSpace, 1, 1},
    {"STRING$", Builtin::kStringFn, 2, 2},  {"LEFT$", Builtin::kLeft, 2, 2},
    {"RIGHT$", Builtin::kRight, 2, 2},      {"MID$", Builtin::kMid, 2, 3},
    {"INSTR", Builtin::kInstr, 2, 3},       {"LCASE$", Builtin::kLcase, 1, 1},
    {"UCASE$", Builtin::kUcase, 1, 1},      {"LTRIM$", Builtin::kLtrim, 1, 1},
    {"RTRIM$", Builtin::kRtrim, 1, 1},      {"STR$", Builtin::kStr, 1, 1},
    {"VAL", Builtin::kVal, 1, 1},           {"HEX$", Builtin::kHex, 1, 1},
    {"OCT$", Builtin::kOct, 1, 1},          {"MKI$", Builtin::kMki, 1, 1},
    {"CVI", Builtin::kCvi, 1, 1},           {"MKL$", Builtin::kMkl, 1, 1},
    {"CVL", Builtin::kCvl, 1, 1},           {"VARPTR", Builtin::kVarptr, 1, 1},
    {"VARSEG", Builtin::kVarseg, 1, 1},     {"SADD", Builtin::kSadd, 1, 1},
    {"PEEK", Builtin::kPeek, 1, 1},         {"INP", Builtin::kInp, 1, 1},
    {"LBOUND", Builtin::kLbound, 1, 2},     {"UBOUND", Builtin::kUbound, 1, 2},
    {"INKEY$", Builtin::kInkey, 0, 0},      {"TIMER", Builtin::kTimer, 0, 0},
    {"DATE$", Builtin::kDate, 0, 0},        {"TIME$", Builtin::kTime, 0, 0},
    {"SIN", Builtin::kSin, 1, 1},           {"COS", Builtin::kCos, 1, 1},
    {"TAN", Builtin::kTan, 1, 1},           {"ATN", Builtin::kAtn, 1, 1},
    {"LOG", Builtin::kLog, 1, 1},           {"EXP", Builtin::kExp, 1, 1},
    {"EOF", Builtin::kEof, 1, 1},           {"LOF", Builtin::kLof, 1, 1},
    {"LOC", Builtin::kLoc, 1, 1},           {"SEEK", Builtin::kSeekFn, 1, 1},
    {"FREEFILE", Builtin::kFreefile, 0, 0}, {"FILEATTR", Builtin::kFileattr, 2, 2},
    {"INPUT$", Builtin::kInputFn, 1, 2},    {"MKS$", Builtin::kMks, 1, 1},
    {"MKD$", Builtin::kMkd, 1, 1},          {"CVS", Builtin::kCvs, 1, 1},
    {"CVD", Builtin::kCvd, 1, 1},           {"MKSMBF$", Builtin::kMksmbf, 1, 1},
    {"MKDMBF$", Builtin::kMkdmbf, 1, 1},    {"CVSMBF", Builtin::kCvsmbf, 1, 1},
    {"CVDMBF", Builtin::kCvdmbf, 1, 1},     {"ERR", Builtin::kErr, 0, 0},
    {"ERL", Builtin::kErl, 0, 0},           {"ERDEV", Builtin::kErdev, 0, 0},
    {"ERDEV$", Builtin::kErdevText, 0, 0},  {"CSRLIN", Builtin::kCsrlin, 0, 0},
    {"POS", Builtin::kPos, 1, 1},           {"SCREEN", Builtin::kScreen, 2, 3},
    {"FRE", Builtin::kFre, 1, 1},           {"POINT", Builtin::kPoint, 1, 2},
    {"PMAP", Builtin::kPmap, 2, 2},         {"COMMAND$", Builtin::kCommand, 0, 0},
    {"ENVIRON$", Builtin::kEnviron, 1, 1},
    {"VARPTR$", Builtin::kVarptrText, 1, 1},
};

}  // namespace

// Joins name and suffix and wants an exact match, so LEFT with '$' finds LEFT$ while LEFT alone
// gives null. The comparison respects case: the name has to arrive in capitals.
const BuiltinInfo* Parser::find_builtin(const std::string& name, char suffix) {
    std::string full = name;
    // A suffix of 0 means none; appending it would put a NUL character into the string and no row
    // would match.
    if (suffix) full += suffix;
    for (const BuiltinInfo& b : kBuiltins)
        if (b.name == full) return &b;
    return nullptr;
}

// Expects the function's name to be consumed already, so the next token is the opening parenthesis
// if there is one. The node starts as an INTEGER and gets its final type at the end, when the
// arguments' types are known.
ExprP Parser::parse_builtin(const BuiltinInfo& b) {
    ExprP e = node(Op::kBuiltin, scalar_type(Ty::kInt));
    e->fn = static_cast<int>(b.id);
    if (b.id == Builtin::kLbound || b.id == Builtin::kUbound) {
        expect_op("(");
        const Token& n = next();
        if (n.kind != Tok::kName) fail("Expected: array");
        // Empty parentheses after the array are optional: LBOUND(a) and LBOUND(a()) build the same
        // node.
        if (accept_op("(")) expect_op(")");
        Sym s = variable(n.text, n.suffix, true);
        ExprP a = node(Op::kWholeArray, s.type);
        a->slot = s.slot;
        e->args.push_back(std::move(a));
        // The second argument, the dimension, is added only where written, so one argument in the
        // node means it was left out.
        if (accept_op(",")) e->args.push_back(parse_expr());
        expect_op(")");
        return e;
    }
    // With min_args of 0 a parenthesis is read only if one follows, so RND alone is a complete
    // call. With max_args of 0, as for TIMER, none is looked for and whatever follows is left to
    // the caller.
    if (b.max_args > 0 && (is_op("(") || b.min_args > 0)) {
        expect_op("(");
        // An empty pair adds no argument: RND() passes the count check below, LEN() fails it.
        if (!is_op(")")) {
            // INPUT$(n, #f) and EOF(#f)-style numbers: the # is allowed
            // before a file number.
            do {
                // Only after the first argument, so INPUT$(5, #1) is read and INPUT$(#5) is not.
                if (b.id == Builtin::kInputFn && !e->args.empty()) accept_op("#");
                e->args.push_back(parse_expr());
            } while (accept_op(","));
        }
        expect_op(")");
    }
    const int n = static_cast<int>(e->args.size());
    // This has to come before the switch, whose helpers index the arguments without checking that
    // they exist.
    if (n < b.min_args || n > b.max_args) fail("Argument-count mismatch");
    auto arg_ty = [&](int i) { return e->args[i]->type; };
    auto num = [&](int i) { need_numeric(*e->args[i]); };
    auto str = [&](int i) { need_string(*e->args[i]); };
    // INTEGER is the result of each case below that sets no other, such as SGN, ASC and EOF.
    Ty result = Ty::kInt;
    switch (b.id) {
        case Builtin::kAbs:
        case Builtin::kInt:
        case Builtin::kFix:
            // The result has the argument's own type: ABS of a DOUBLE is a DOUBLE, ABS of an
            // INTEGER an INTEGER.
            num(0), result = arg_ty(0).ty;
            break;
        case Builtin::kSgn:
            num(0);
            break;
        case Builtin::kCint:
            num(0);
            break;
        case Builtin::kClng:
            num(0), result = Ty::kLng;
            break;
        case Builtin::kCsng:
            num(0), result = Ty::kSng;
            break;
        case Builtin::kCdbl:
            num(0), result = Ty::kDbl;
            break;
        case Builtin::kSqr:
        case Builtin::kSin:
        case Builtin::kCos:
        case Builtin::kTan:
        case Builtin::kAtn:
        case Builtin::kLog:
        case Builtin::kExp:
            // Computed as a DOUBLE only for a DOUBLE argument; SQR(2), with an INTEGER, gives a
            // SINGLE.
            num(0), result = arg_ty(0).ty == Ty::kDbl ? Ty::kDbl : Ty::kSng;
            break;
        case Builtin::kRnd:
            // RND may have no argument, and then there is nothing at index 0 to check.
            if (n) num(0);
            result = Ty::kSng;
            break;
        case Builtin::kLen:
            // A string may be any expression, but another type must be a place in storage: LEN(n%)
            // is accepted, LEN(5) is not.
            if (!arg_ty(0).string() && !e->args[0]->is_place()) fail("Type mismatch");
            break;
        case Builtin::kAsc:
            str(0);
            break;
        case Builtin::kChr:
        case Builtin::kSpace:
        case Builtin::kHex:
        case Builtin::kOct:
        case Builtin::kMki:
        case Builtin::kStr:
            num(0), result = Ty::kStr;
            break;
        case Builtin::kMkl:
            num(0), result = Ty::kStr;
            break;
        case Builtin::kStringFn:
            // Only the count is checked, since the second argument may be a character code or a
            // string.
            num(0), result = Ty::kStr;
            break;
        case Builtin::kLeft:
        case Builtin::kRight:
            str(0), num(1), result = Ty::kStr;
            break;
        case Builtin::kMid:
            str(0), num(1), result = Ty::kStr;
            if (n == 3) num(2);
            break;
        case Builtin::kInstr:
            // The start position comes first when given, so the strings shift by one: INSTR(a$,
            // b$) has them at 0 and 1, INSTR(3, a$, b$) at 1 and 2.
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
        case Builtin::kVal:
            // The text is not known here, so the widest number type is taken whatever VAL will
            // find.
            str(0), result = Ty::kDbl;
            break;
        case Builtin::kCvi:
            str(0);
            break;
        case Builtin::kCvl:
            str(0), result = Ty::kLng;
            break;
        case Builtin::kVarptr:
        case Builtin::kVarseg:
            // Only something stored has an address, so an expression such as a + 1 is refused.
            if (!e->args[0]->is_place()) fail("Expected: variable");
            break;
        case Builtin::kVarptrText:
            // A string or a number the commands of PLAY and DRAW can name.
            if (!e->args[0]->is_place()) fail("Expected: variable");
            if (!e->args[0]->type.numeric() && e->args[0]->type.ty != Ty::kStr) fail("Type mismatch");
            result = Ty::kStr;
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
        case Builtin::kTimer:
            result = Ty::kSng;
            break;
        case Builtin::kEof:
            num(0);
            break;
        case Builtin::kFreefile:
            break;
        case Builtin::kLof:
        case Builtin::kLoc:
        case Builtin::kSeekFn:
            num(0), result = Ty::kLng;
            break;
        case Builtin::kFileattr:
            num(0), num(1), result = Ty::kLng;
            break;
        case Builtin::kInputFn:
            num(0), result = Ty::kStr;
            if (n == 2) num(1);
            break;
        case Builtin::kMks:
        case Builtin::kMkd:
        case Builtin::kMksmbf:
        case Builtin::kMkdmbf:
            num(0), result = Ty::kStr;
            break;
        case Builtin::kCvs:
        case Builtin::kCvsmbf:
            str(0), result = Ty::kSng;
            break;
        case Builtin::kCvd:
        case Builtin::kCvdmbf:
            str(0), result = Ty::kDbl;
            break;
        case Builtin::kErl:
            result = Ty::kLng;
            break;
        case Builtin::kErdevText:
            result = Ty::kStr;
            break;
        case Builtin::kPos:
            num(0);
            break;
        case Builtin::kScreen:
            num(0), num(1);
            if (n == 3) num(2);
            break;
        case Builtin::kFre:
            result = Ty::kLng;
            break;  // of a string or a number
        case Builtin::kCommand:
        // ENVIRON$ takes a variable's name or a number, so its argument's type is left unchecked.
        case Builtin::kEnviron:
            result = Ty::kStr;
            break;
        // ERR, ERDEV and CSRLIN, for example, have no arguments to check and keep the INTEGER set
        // above.
        default:
            break;
    }
    e->type = scalar_type(result);
    return e;
}

}  // namespace keel::basic::parsing
