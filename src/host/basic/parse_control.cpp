// The statements that direct the flow of a program: IF (on one line and
// as a block), FOR ... NEXT, DO ... LOOP, WHILE ... WEND, SELECT CASE,
// GOTO, GOSUB and RETURN, END, STOP, SYSTEM and EXIT. Blocks become jumps
// in the procedure's flat list of statements.

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

// Compiles the control statements into jumps between indexes of a flat statement list. A forward
// jump is emitted with its target open, the body is parsed, and patch fills in here() once the
// place it leads to is reached. loops_ is a stack of the open loops, on which EXIT FOR and EXIT DO
// leave their jumps for the code that closes a FOR or DO to patch. Jumps to labels are instead
// noted in the current scope and resolved after its body, so a label may come after its use.
ExprP Parser::condition() {
    ExprP c = parse_expr();
    need_numeric(*c);
    return c;
}

// Builds c = 0, which is true exactly when c counts as false. The bitwise NOT would not do: NOT 1
// is -2, which is still true. work keeps the operand's type for the comparison, while the result
// is an INTEGER.
ExprP Parser::negate(ExprP c) {
    ExprP e = node(Op::kEq, scalar_type(Ty::kInt));
    e->work = c->type.ty;
    e->args.push_back(std::move(c));
    e->args.push_back(number(0, Ty::kInt));
    return e;
}

// The tokens after the condition choose the form: GOTO, THEN at the end of its line (a block), or
// THEN with statements behind it (a single line).
void Parser::if_statement() {
    next();
    ExprP c = condition();
    if (accept_kw("GOTO")) {
        // IF c GOTO label: jump when true.
        int skip = emit_jump(St::kJumpIfFalse, std::move(c));
        goto_statement(St::kJump);
        patch(skip, here());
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
        // Emitted before skip is patched, so that a false condition lands just after this jump, at
        // the ELSE part, while the true part runs into it and passes the ELSE part by.
        int over = emit_jump(St::kJump);
        patch(skip, here());
        single_line_part();
        patch(over, here());
    } else {
        patch(skip, here());
    }
}

// Stops in front of ELSE or the line's end without consuming it, so that if_statement can look for
// its ELSE. In a nested IF a THEN IF b THEN x ELSE y the inner IF sees the ELSE first and takes
// it.
void Parser::single_line_part() {
    // A plain number after THEN or ELSE is a line to go to, as in IF a THEN 100; one written in &H
    // or &O is not.
    if (peek().kind == Tok::kNumber && !peek().number.radix) {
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

// skip is the open jump of the latest condition, ends the jumps from finished branches to END IF.
// With one statement in each branch, IF a, ELSEIF b, ELSE gives: 0 test a, else to 3; 1 body; 2
// jump to 7; 3 test b, else to 6; 4 body; 5 jump to 7; 6 the ELSE body.
void Parser::block_if(ExprP c) {
    // Kept apart because stmt_line_ moves on as the body is parsed.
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
            // After ELSE no condition is left open. Without an ELSE the last skip stays set and is
            // patched to the end of the block.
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

// Stores limit, step and start once, tests before the first pass and closes with kNext. Storing
// the limit before the counter matters: with i at 3, FOR i = 1 TO i + 5 runs to 8, not to 6.
void Parser::for_statement() {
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
    // Hidden variables of the counter's type hold limit and step, so a body that changes the
    // variables they were computed from does not change the loop.
    Sym lim = hidden(ct), stp = hidden(ct);
    auto assign = [&](ExprP place, ExprP v) {
        Stmt& s = emit(St::kAssign);
        s.args.push_back(std::move(place));
        s.args.push_back(std::move(v));
    };
    // Each node owns its arguments, so the assignment, the test and NEXT each need a copy of the
    // counter.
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
    // NEXT adds the step, jumps back and makes the loop's test again: the
    // time of three statements (the addition, the jump and the test), the
    // body entered straight after a test that holds.
    Stmt& nx = emit(St::kNext);
    nx.args.push_back(clone_counter());
    nx.args.push_back(var_expr(lim));
    nx.args.push_back(var_expr(stp));
    // top is the test before the first pass and top + 1 the first statement of the body.
    nx.target = top + 1;
    patch(exit, here());
    for (int e : loops_.back().exits) patch(e, here());
    loops_.pop_back();
    if (more) {
        // Leave "NEXT" for the outer loop to consume.
        --pos_;
        // After NEXT j, i the inner loop has taken j and the comma. Stepping back and writing NEXT
        // over the comma leaves NEXT i for the enclosing loop's block to end on.
        toks_[pos_] = Token{Tok::kKeyword, "NEXT", 0, toks_[pos_].line};
        next_pending_ = true;
    }
}

// The test may stand at the top, at the bottom, at both or nowhere. Since the only conditional
// jump is on false, UNTIL is negated at the top, where true must leave, and WHILE at the bottom,
// where true must go back to top.
void Parser::do_statement() {
    const int opened = stmt_line_;
    next();
    const int top = here();
    // Stays -1 for a DO without a test at its top, which then has no jump to patch.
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

void Parser::while_statement() {
    const int opened = stmt_line_;
    next();
    // Taken before the condition is emitted, so that WEND's jump evaluates the condition anew for
    // each pass.
    const int top = here();
    int exit = emit_jump(St::kJumpIfFalse, condition());
    loops_.push_back(Loop{false, {}});
    parse_block({{"WEND", ""}}, opened);
    next();
    emit_jump(St::kJump, nullptr, top);
    patch(exit, here());
    loops_.pop_back();
}

// Evaluates the selector once into a hidden variable; each CASE becomes a test of that variable
// with a jump to the next CASE when it fails.
void Parser::select_statement() {
    const int opened = stmt_line_;
    next();
    expect_kw("CASE");
    ExprP sel = parse_expr();
    if (sel->type.ty == Ty::kRec) fail("Type mismatch");
    // A string selector of whatever kind is kept in an ordinary variable-length string.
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
        // Looks ahead without consuming, because END SELECT is read after the loop whichever way
        // it is left.
        if (is_kw("END") && is_kw("SELECT", 1)) break;
        expect_kw("CASE");
        // From the second CASE on, the body before it must first jump to the end; then the failed
        // test before it lands here. At the first CASE skip is -1 and there is neither.
        if (skip >= 0) {
            ends.push_back(emit_jump(St::kJump));
            patch(skip, here());
            skip = -1;
        }
        if (accept_kw("ELSE")) {
            parse_block({{"END", "SELECT"}}, opened);
            break;
        }
        // The items of one CASE are joined by OR: CASE 1, 5 TO 7, IS > 9 becomes h = 1 OR (h >= 5
        // AND h <= 7) OR h > 9.
        ExprP cond;
        do {
            ExprP one;
            if (accept_kw("IS")) {
                // Set by whichever comparison matches; the code counts on fail not returning when
                // none does.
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

// op is the kind of jump to emit, so that different statements can share the reading of a label.
// Only the jump's index, the label and its line are noted here; the target is filled in later.
void Parser::goto_statement(St op) {
    const Token& t = next();
    if (t.kind != Tok::kName && t.kind != Tok::kNumber) fail("Expected: label");
    int j = emit_jump(op);
    scope_->gotos.emplace_back(j, t.text, t.line);
}

void Parser::return_statement() {
    next();
    if (!at_statement_end()) next();
    emit(St::kReturn);
}

// Only a bare END ends the program. END IF and its like are consumed by the code that parses their
// blocks, so a word found here belongs to no open block and is an error.
void Parser::end_statement() {
    next();
    if (at_statement_end()) {
        emit(St::kEnd);
        return;
    }
    const std::string what = peek().text;
    if (peek().kind == Tok::kNumber)
        fail("Expected: end of statement: END takes no exit code (CALL SETERROR sets the one the program ends with)");
    if (what == "SUB" || what == "FUNCTION") fail(what + " without a definition");
    fail("END " + what + " without " + what);
}

void Parser::exit_statement() {
    next();
    const Token& t = next();
    if (t.text == "FOR" || t.text == "DO") {
        bool want_for = t.text == "FOR";
        // Searches from the innermost loop outwards for one of the right kind, so EXIT FOR in a DO
        // inside a FOR leaves both loops.
        for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
            if (it->is_for == want_for) {
                it->exits.push_back(emit_jump(St::kJump));
                return;
            }
        }
        fail("EXIT " + t.text + " not within " + t.text);
    }
    if (t.text == "DEF" && cur_ != 0 && proc().is_def_fn) {
        emit(St::kExitProc);
        return;
    }
    // The word must fit the procedure: EXIT SUB inside a FUNCTION, or in the module's own code,
    // falls through to the error.
    if ((t.text == "SUB" || t.text == "FUNCTION") && cur_ != 0 && !proc().is_def_fn &&
        proc().is_function == (t.text == "FUNCTION")) {
        emit(St::kExitProc);
        return;
    }
    fail("Syntax error");
}

}  // namespace keel::basic::parsing
