// Statements: the table that picks a statement by its first keyword (the
// place for a new one), the loop over a block's lines (labels,
// metacommands, statements between colons), and the statements of no
// larger family: assignment, CALL and calls without it, SWAP, MID$ =,
// DEF SEG and those of numeric arguments only (CLS, LOCATE, POKE, ...).

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

// Looks at the next one or two tokens without consuming them, so the caller of parse_block still
// has the closing words to read. An empty second word asks for the first keyword alone. "*"
// accepts whatever follows it. Otherwise the second token must match as a keyword or as a plain
// name. With the pair END, SUB, a bare END inside a procedure is therefore an ordinary statement
// and closes nothing.
bool Parser::at_stop(const Stop& stop) const {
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
void Parser::parse_block(const Stop& stop, int opened) {
    // Each pass handles one item: a separator, line number, label, metacommand or statement. The
    // loop ends at a stop or at the end of the source.
    Nest nest(*this);
    for (;;) {
        // At the module's own level and in a procedure's body no statement
        // holds a token: those before the last are let go.
        if (nesting_ == releasing_nesting_ && pos_ > 1) toks_.release_before(pos_ - 1);
        const Token& t = peek();
        if (t.kind == Tok::kEnd) {
            // Only a block with an empty stop list, the module's own, may run to the end of the
            // source. The check also guards block_missing, which reads the list's last pair. An
            // opened of 0 means there is no opening line to blame, so the current one is reported.
            if (!stop.empty()) throw SyntaxError(opened ? opened : line(), block_missing(stop));
            return;
        }
        if (t.kind == Tok::kNewline || t.kind == Tok::kColon) {
            next();
            continue;
        }
        if (t.kind == Tok::kLineNumber) {
            const Token& n = next();
            // Up to nine digits fit an int (999999999), so std::stoi can't overflow. A longer
            // number is left out of line_numbers but still becomes a label, as its text.
            if (n.text.size() < 10) prog_.line_numbers.push_back(LineNumber{n.line, std::stoi(n.text)});
            define_label(n.text);
            continue;
        }
        // A name and a colon make a label only at the start of a line or after its line number. In
        // CLS: Redraw: PRINT the name Redraw follows a colon, so it is taken as a statement. A
        // name with a type suffix is never a label.
        if (t.kind == Tok::kName && peek(1).kind == Tok::kColon && !t.suffix &&
            (pos_ == 0 || toks_[pos_ - 1].kind == Tok::kNewline || toks_[pos_ - 1].kind == Tok::kLineNumber)) {
            define_label(next().text);
            // Eats the label's colon.
            next();
            continue;
        }
        if (t.kind == Tok::kMeta) {
            // A metacommand takes effect from this point of the text on, in the order of the
            // source. Those not named here are passed over.
            const std::string& m = next().text;
            if (m == "$DYNAMIC") dynamic_ = true;
            if (m == "$STATIC") dynamic_ = false;
            continue;
        }
        // Tested after labels and line numbers, so in 100 NEXT the label 100 is defined inside the
        // block before the block closes.
        if (at_stop(stop)) return;
        parse_statement();
        // The flag waives the end-of-statement check for this one statement and must be cleared
        // here, or the next statement would escape the check too.
        if (next_pending_) {
            next_pending_ = false;
            continue;
        }
        // The statement methods stop after their last operand and leave leftovers to this check:
        // in SWAP a, b c it is the c that fails here. The end of the source also ends a statement.
        if (!at_statement_end() && peek().kind != Tok::kEnd) fail("Expected: end of statement");
    }
}

// Judges by the last pair of the list alone, so a caller with several stops must put the one that
// really closes the block last. END, IF gives "IF without END IF".
std::string Parser::block_missing(const Stop& stop) {
    std::string_view a = stop.back().first, b = stop.back().second;
    if (a == "END") return std::string(b) + " without END " + std::string(b);
    if (a == "NEXT") return "FOR without NEXT";
    if (a == "LOOP") return "DO without LOOP";
    if (a == "WEND") return "WHILE without WEND";
    return "Block not ended";
}

// Labels belong to the current scope, so the module and a procedure may each have the same one. A
// label stands for the index of the next statement to be emitted.
void Parser::define_label(const std::string& label) {
    if (scope_->labels.count(label)) fail("Duplicate label");
    scope_->labels[label] = here();
    // A module label also marks a place in the DATA: the count of entries stored so far, which is
    // the index of the first one after the label. With two entries before it, the label gets 2.
    // finish_restores uses these numbers as targets.
    if (cur_ == 0) data_labels_[label] = static_cast<int>(prog_.data.size());
}

// The statements that begin with a keyword, and what parses each. A new
// statement is a row here (and its keyword in the lexer's list), a St in
// program.hpp and its case in Interpreter::execute.
const StatementForm* Parser::find_statement(std::string_view keyword) {
    // The row and its method must agree on who consumes the keyword. Rows that call p.next() hand
    // over to a method that starts after it, or just emit; the other methods step over it
    // themselves. The table is static, so the pointer returned stays valid.
    static constexpr StatementForm kStatements[] = {
        // Assignment, calls and the rest: here.
        {"LET", [](Parser& p) { p.next(), p.assignment(); }},
        {"CALL", [](Parser& p) { p.next(), p.call_statement(true); }},
        {"SWAP", [](Parser& p) { p.swap_statement(); }},
        // The flow of the program: parse_control.cpp.
        {"IF", [](Parser& p) { p.if_statement(); }},
        {"FOR", [](Parser& p) { p.for_statement(); }},
        {"DO", [](Parser& p) { p.do_statement(); }},
        {"WHILE", [](Parser& p) { p.while_statement(); }},
        {"SELECT", [](Parser& p) { p.select_statement(); }},
        {"GOTO", [](Parser& p) { p.next(), p.goto_statement(St::kJump); }},
        {"GOSUB", [](Parser& p) { p.next(), p.goto_statement(St::kGosub); }},
        {"RETURN", [](Parser& p) { p.return_statement(); }},
        {"END", [](Parser& p) { p.end_statement(); }},
        {"SYSTEM", [](Parser& p) { p.next(), p.emit(St::kEnd); }},
        {"STOP", [](Parser& p) { p.next(), p.emit(St::kStop); }},
        {"EXIT", [](Parser& p) { p.exit_statement(); }},
        // Error trapping and ON ... GOTO: parse_errors.cpp.
        {"ON", [](Parser& p) { p.on_statement(); }},
        {"RESUME", [](Parser& p) { p.resume_statement(); }},
        {"ERROR", [](Parser& p) { p.error_statement(); }},
        // The ends of blocks, met where no block is open.
        {"NEXT", [](Parser& p) { p.fail("NEXT without FOR"); }},
        {"LOOP", [](Parser& p) { p.fail("LOOP without DO"); }},
        {"WEND", [](Parser& p) { p.fail("WEND without WHILE"); }},
        {"ELSE", [](Parser& p) { p.fail("ELSE without IF"); }},
        {"ELSEIF", [](Parser& p) { p.fail("ELSEIF without IF"); }},
        {"CASE", [](Parser& p) { p.fail("CASE without SELECT CASE"); }},
        // Declarations: parse_declarations.cpp.
        {"DIM", [](Parser& p) { p.dim_statement(false); }},
        {"REDIM", [](Parser& p) { p.dim_statement(true); }},
        {"STATIC", [](Parser& p) { p.static_statement(); }},
        {"SHARED", [](Parser& p) { p.shared_statement(); }},
        {"ERASE", [](Parser& p) { p.erase_statement(); }},
        {"COMMON", [](Parser& p) { p.common_statement(); }},
        {"CONST", [](Parser& p) { p.const_statement(); }},
        {"TYPE", [](Parser& p) { p.type_statement(); }},
        {"DECLARE", [](Parser& p) { p.declare_statement(); }},
        {"SUB", [](Parser& p) { p.procedure(); }},
        {"FUNCTION", [](Parser& p) { p.procedure(); }},
        {"DEFINT", [](Parser& p) { p.deftype(); }},
        {"DEFLNG", [](Parser& p) { p.deftype(); }},
        {"DEFSNG", [](Parser& p) { p.deftype(); }},
        {"DEFDBL", [](Parser& p) { p.deftype(); }},
        {"DEFSTR", [](Parser& p) { p.deftype(); }},
        // Input and output: parse_io.cpp.
        {"PRINT", [](Parser& p) { p.print(); }},
        {"DATA", [](Parser& p) { p.data_statement(); }},
        {"READ", [](Parser& p) { p.read_statement(); }},
        {"RESTORE", [](Parser& p) { p.restore_statement(); }},
        // The screen, the keyboard, memory and ports, of numeric arguments
        // (the fewest and the most): here.
        {"CLS", [](Parser& p) { p.simple(St::kCls, 0, 1); }},
        {"LOCATE", [](Parser& p) { p.simple(St::kLocate, 0, 5); }},
        {"COLOR", [](Parser& p) { p.simple(St::kColor, 0, 3); }},
        {"SCREEN", [](Parser& p) { p.simple(St::kScreen, 1, 4); }},
        {"WIDTH", [](Parser& p) { p.width_statement(); }},
        {"VIEW", [](Parser& p) { p.view_statement(); }},
        {"SLEEP", [](Parser& p) { p.simple(St::kSleep, 0, 1); }},
        {"RANDOMIZE", [](Parser& p) { p.simple(St::kRandomize, 0, 1); }},
        {"POKE", [](Parser& p) { p.simple(St::kPoke, 2, 2); }},
        {"OUT", [](Parser& p) { p.simple(St::kOut, 2, 2); }},
        {"DEF", [](Parser& p) { p.def_seg(); }},
        // DOS, the machine and the run: parse_system.cpp.
        {"ENVIRON", [](Parser& p) { p.environ_statement(); }},
        {"SHELL", [](Parser& p) { p.shell_statement(); }},
        {"OPTION", [](Parser& p) { p.option_statement(); }},
        {"WAIT", [](Parser& p) { p.simple(St::kWait, 2, 3); }},
        {"TRON", [](Parser& p) { p.next(), p.emit(St::kTrace).flag = true; }},
        {"CLEAR", [](Parser& p) { p.clear_statement(); }},
        {"KEY", [](Parser& p) { p.key_statement(); }},
        {"CHAIN", [](Parser& p) { p.chain_statement(false); }},
        {"RUN", [](Parser& p) { p.chain_statement(true); }},
        {"TROFF", [](Parser& p) { p.next(), p.emit(St::kTrace); }},
    };
    // The first row with the keyword wins. Null isn't yet an error: parse_statement then tries the
    // I/O statements before it gives up.
    for (const StatementForm& f : kStatements)
        if (f.keyword == keyword) return &f;
    return nullptr;
}

void Parser::parse_statement() {
    Nest nest(*this);
    // Taken before the statement's own tokens are consumed.
    stmt_line_ = line();
    const Token& t = peek();
    if (t.kind == Tok::kKeyword) {
        const StatementForm* form = find_statement(t.text);
        if (!form) form = find_io_statement(t.text);
        if (!form) not_supported(t);
        return form->parse(*this);
    }
    // The order of these tests decides what a name means: MID$, I/O words, the clock, calls, and
    // last an assignment, which also reports names that fit nothing.
    if (t.kind == Tok::kName) {
        if (t.text == "MID" && t.suffix == '$') return mid_statement();
        // With "=" after it, such a word is left to be a variable and goes on to assignment().
        if (!t.suffix && !is_op("=", 1))
            if (const StatementForm* form = find_io_statement(t.text)) return form->parse(*this);
        if ((t.text == "DATE" || t.text == "TIME") && t.suffix == '$' && is_op("=", 1)) return clock_statement();
        // NAME args: a SUB of the program or a declared routine.
        if (!t.suffix && !is_op("=", 1) && !is_op("(", 1) && !is_op(".", 1) && t.text.find('.') == std::string::npos) {
            // Only a known routine is called without CALL. An unknown name falls through to
            // assignment(), which has the better message for it.
            const Procedure* p = find_proc(t.text);
            if ((p && !p->is_function) || declared_library_.count(t.text) || machine_routine(t.text))
                return call_statement(false);
        }
        // NAME( may open an array element, as in A(1) = 2, so it is a call only if the name is a
        // SUB or declared. The parenthesis then belongs to the first argument: Foo (a), b passes
        // two.
        if (!t.suffix && is_op("(", 1) && t.text.find('.') == std::string::npos) {
            const Procedure* p = find_proc(t.text);
            if ((p && !p->is_function) || declared_library_.count(t.text)) return call_statement(false);
        }
        return assignment();
    }
    fail("Syntax error");
}

// A reserved word that begins no statement the runner has, or that the
// runner does not carry out at all.
void Parser::not_supported(const Token& t) const {
    // Every path throws. The token's own line is used, not the parser's current one.
    const ReservedWord* r = find_reserved(t.text);
    if (r && !r->implemented) throw SyntaxError(t.line, "Feature not supported: " + t.text);
    throw SyntaxError(t.line, "Syntax error: " + t.text + " does not begin a statement");
}

// place = expression
void Parser::assignment() {
    if (peek().kind != Tok::kName) fail("Syntax error");
    ExprP target;
    const Token& t = peek();
    // Inside a FUNCTION, its name before "=" is the place of its result rather than a variable.
    // Only the text is compared, so a suffix on the name makes no difference.
    if (cur_ != 0 && proc().is_function && t.text == proc().name && is_op("=", 1)) {
        next();
        target = node(Op::kVar, proc().result);
        target->slot = proc().result_slot;
    } else {
        target = parse_name_expr(true);
    }
    if (!target->is_place()) fail("Syntax error");
    if (!is_op("=")) {
        // A bare name with no "=" is most likely a misspelt statement or a missing SUB, so FOO 3
        // is reported as such and not as a missing "=".
        if (t.kind == Tok::kName && !t.suffix && target->op == Op::kVar)
            throw SyntaxError(t.line, "Unknown statement or SUB: " + t.text);
        fail("Expected: =");
    }
    next();
    ExprP value = parse_expr();
    check_assignable(*target, *value);
    Stmt& s = emit(St::kAssign);
    // The order is fixed: the target is args[0], the value args[1].
    s.args.push_back(std::move(target));
    s.args.push_back(std::move(value));
}

// A record can be assigned only from a variable, element or other place of the very same record
// type. Otherwise both sides must be strings or both numbers: a DOUBLE may go into an INTEGER, but
// a string may not.
void Parser::check_assignable(const Expr& target, const Expr& value) const {
    if (target.type.ty == Ty::kRec) {
        if (!(value.type == target.type) || !value.is_place()) throw SyntaxError(value.line, "Type mismatch");
        return;
    }
    if (target.type.string() != value.type.string() || value.type.ty == Ty::kRec)
        throw SyntaxError(value.line, "Type mismatch");
}

void Parser::call_statement(bool with_call) {
    // A copy, since the name is still needed after the arguments have been read.
    const Token name = next();
    if (name.kind != Tok::kName) fail("Expected: name");
    std::vector<ExprP> args;
    // CALL takes its arguments in parentheses, and CALL Foo and CALL Foo() both pass none. Without
    // CALL they run bare to the end of the statement.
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
    // The order sets the precedence: a machine routine, then a SUB of the program, then a library
    // routine. A FUNCTION of that name is no match and falls through.
    if (machine_routine(name.text)) return machine_call(name, std::move(args));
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
    // Read before the push_back, so the size is the index of the name about to be added: 0 for the
    // first unknown call, 1 for the second. Each such call adds its own entry, even for a repeated
    // name.
    s.fn = static_cast<int>(prog_.unknown_subs.size());
    prog_.unknown_subs.push_back(name.text);
}

void Parser::swap_statement() {
    next();
    ExprP a = parse_name_expr(true);
    expect_op(",");
    ExprP b = parse_name_expr(true);
    // Stricter than assignment: the types must be equal, so an INTEGER can't be swapped with a
    // LONG though either may be assigned to the other.
    if (!a->is_place() || !b->is_place() || !(a->type == b->type)) fail("Type mismatch");
    Stmt& s = emit(St::kSwap);
    s.args.push_back(std::move(a));
    s.args.push_back(std::move(b));
}

// Always leaves four arguments: place, start, length, value. Without a length, as in MID$(a$, 2) =
// "xy", args[2] is null, so the value keeps its index 3.
void Parser::mid_statement() {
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

void Parser::def_seg() {
    next();
    // DEF also begins DEF FN. That is handed over before anything is emitted, so no kDefSeg is
    // left behind.
    if (peek().kind == Tok::kName && peek().text.rfind("FN", 0) == 0) return def_fn();
    if (!accept_kw("SEG")) fail("Expected: SEG or FNname");
    emit(St::kDefSeg);
    // DEF SEG alone keeps its args empty, which sets it apart from DEF SEG = 0.
    if (accept_op("=")) {
        ExprP v = parse_expr();
        need_numeric(*v);
        pending().args.push_back(std::move(v));
    }
}

// VIEW PRINT [top TO bottom]; VIEW alone is the graphics viewport.
void Parser::view_statement() {
    next();
    if (!accept_kw("PRINT")) fail("Feature not supported: VIEW (graphics viewport)");
    Stmt& s = emit(St::kViewPrint);
    // VIEW PRINT alone has no args; otherwise there are both bounds, as TO is required after the
    // first.
    if (at_statement_end()) return;
    ExprP top = parse_expr();
    need_numeric(*top);
    expect_kw("TO");
    ExprP bottom = parse_expr();
    need_numeric(*bottom);
    s.args.push_back(std::move(top));
    s.args.push_back(std::move(bottom));
}

// A statement of numeric arguments, some of which may be left out.
void Parser::simple(St op, int min_args, int max_args) {
    next();
    emit(op);
    std::vector<ExprP> args;
    if (!at_statement_end()) {
        for (;;) {
            // An argument left out keeps its place as a null: LOCATE , 5 gives a null and then 5,
            // so the column is still args[1].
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
    // Places count against the maximum, but only arguments really given count towards the minimum.
    // POKE , 5 has two places and one value, and fails the minimum of 2.
    int given = 0;
    for (auto& a : args)
        if (a) ++given;
    if (static_cast<int>(args.size()) > max_args || given < min_args) fail("Argument-count mismatch");
    pending().args = std::move(args);
}

}  // namespace keel::basic::parsing
