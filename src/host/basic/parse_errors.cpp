// The statements of error trapping (ON ERROR GOTO, RESUME, ERROR), the
// other forms of ON (ON ... GOTO and ON ... GOSUB), and the routines every
// program may call whether it declares them or not: CALL INTERRUPT and
// INTERRUPTX, INT86OLD and INT86XOLD, and ABSOLUTE, which a program's
// include of QB.BI declares.

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

// The word after ON picks the form: ERROR first, then the event names, and whatever is left is
// read as the selector of a computed jump.
void Parser::on_statement() {
    next();
    if (accept_kw("ERROR")) {
        expect_kw("GOTO");
        const Token t = next();
        if (t.kind != Tok::kName && t.kind != Tok::kNumber) fail("Expected: label or 0");
        Stmt& s = emit(St::kOnError);
        s.target = -1;
        // Only a number without a radix whose text is all zeros, such as 0 or 00, keeps the target
        // of -1. Any other number is a line label, like a name.
        if (t.kind == Tok::kNumber && !t.number.radix && t.number.value == 0 &&
            t.text.find_first_not_of('0') == std::string::npos)
            return;
        // here() - 1 is the index of the statement just emitted, and cur_ tells which procedure
        // holds it.
        error_gotos_.emplace_back(cur_, here() - 1, t.text, t.line);
        return;
    }
    // ON KEY(n), ON TIMER(n), ... GOSUB: event trapping.
    for (std::string_view event : {"KEY", "TIMER", "COM", "PEN", "PLAY", "STRIG", "UEVENT"})
        if ((peek().kind == Tok::kName || peek().kind == Tok::kKeyword) && peek().text == event &&
            !peek().suffix)
            fail("Feature not supported: ON " + std::string(event));
    ExprP selector = parse_expr();
    need_numeric(*selector);
    St op;
    if (accept_kw("GOTO"))
        op = St::kJump;
    else if (accept_kw("GOSUB"))
        op = St::kGosub;
    else
        fail("Expected: GOTO or GOSUB");
    Stmt& s = emit(St::kOnJump);
    s.flag = op == St::kGosub;
    s.args.push_back(std::move(selector));
    // The labels of one statement lie side by side in the jump table, target being the index of
    // the first and fn their count. With 5 entries already there, ON n GOTO A, B, C gets target 5
    // and fn 3 and fills entries 5 to 7.
    s.target = static_cast<int>(prog_.jump_table.size());
    int count = 0;
    do {
        const Token t = next();
        if (t.kind != Tok::kName && t.kind != Tok::kNumber) fail("Expected: label");
        // The index is taken before the push, so it names the entry that the next line adds with
        // -1 as a placeholder.
        scope_->table_gotos.emplace_back(static_cast<int>(prog_.jump_table.size()), t.text, t.line);
        prog_.jump_table.push_back(-1);
        ++count;
    } while (accept_op(","));
    if (count > 255) fail("Too many labels");
    pending().fn = count;
}

// fn tells the forms apart: it is left alone for a bare RESUME and for RESUME 0, is 1 for NEXT and
// 2 for a label.
void Parser::resume_statement() {
    next();
    if (cur_ != 0) fail("RESUME not allowed in a SUB or FUNCTION: the error handler is in the module's code");
    Stmt& s = emit(St::kResume);
    if (at_statement_end()) return;
    if (accept_kw("NEXT")) {
        pending().fn = 1;
        return;
    }
    const Token t = next();
    if (t.kind != Tok::kName && t.kind != Tok::kNumber) fail("Expected: NEXT, 0 or label");
    if (t.kind == Tok::kNumber && t.text.find_first_not_of('0') == std::string::npos) return;
    s.fn = 2;
    scope_->gotos.emplace_back(here() - 1, t.text, t.line);
}

void Parser::error_statement() {
    // The least and the greatest number of arguments are both 1.
    simple(St::kError, 1, 1);
}

bool Parser::machine_routine(const std::string& name) {
    return name == "INTERRUPT" || name == "INTERRUPTX" || name == "INT86OLD" || name == "INT86XOLD" ||
           name == "ABSOLUTE";
}

// A program's DECLARE of a machine routine, as QB.BI writes it, or with
// AS ANY for the register records.
void Parser::check_machine_declaration(const std::string& name, const std::vector<Type>& params,
                                       const std::vector<bool>& arrays) {
    auto mismatch = [&](const std::string& why) { fail("Parameter type mismatch: " + name + " " + why); };
    if (name == "ABSOLUTE") return;  // any arguments, the address last
    if (params.size() != 3) fail("Argument-count mismatch: " + name + " takes 3 arguments");
    if (params[0].ty != Ty::kInt || arrays[0]) mismatch("takes an INTEGER interrupt number first");
    // INT86XOLD does not end in X, so it is named outright.
    const bool x = name.back() == 'X' || name == "INT86XOLD";
    for (std::size_t i = 1; i < 3; ++i) {
        if (name.rfind("INT86", 0) == 0) {
            if (!arrays[i] || params[i].ty != Ty::kInt) mismatch("takes INTEGER arrays of the registers");
            continue;
        }
        // AS ANY is a record type numbered -2. It escapes the size test here, and machine_call
        // measures the record actually passed.
        const bool any = params[i].ty == Ty::kRec && params[i].record == -2;
        if (arrays[i] || params[i].ty != Ty::kRec || (!any && params[i].size < (x ? 20 : 16)))
            mismatch(x ? "takes records of the registers (RegTypeX)"
                       : "takes records of the registers (RegType)");
    }
}

// Checks the arguments themselves, since a program may call these routines without a DECLARE.
void Parser::machine_call(const Token& name, std::vector<ExprP> args) {
    if (name.text == "ABSOLUTE") fail("Feature not supported: ABSOLUTE (machine code does not run here)");
    const bool old = name.text.rfind("INT86", 0) == 0;
    const bool x = name.text == "INTERRUPTX" || name.text == "INT86XOLD";
    // This must come before the checks below, which index args[0] to args[2].
    if (args.size() != 3) fail("Argument-count mismatch");
    need_numeric(*args[0]);
    for (int i = 1; i < 3; ++i) {
        if (old) {
            // The old forms take whole arrays, written a(), which parse_argument turns into
            // kWholeArray.
            if (args[i]->op != Op::kWholeArray || args[i]->type.ty != Ty::kInt)
                fail("Parameter type mismatch");
        } else if (args[i]->type.ty != Ty::kRec || !args[i]->is_place() ||
                   args[i]->type.size < (x ? 20 : 16)) {
            fail("Parameter type mismatch");
        }
    }
    Stmt& s = emit(St::kCallInterrupt);
    // Bit 1 marks the array forms and bit 0 the X forms: INTERRUPT is 0, INTERRUPTX 1, INT86OLD 2
    // and INT86XOLD 3.
    s.fn = (old ? 2 : 0) + (x ? 1 : 0);
    s.args = std::move(args);
}

}  // namespace keel::basic::parsing
