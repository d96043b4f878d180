// Statements: the loop over a block's lines (labels, metacommands, the
// statements between colons), the choice of statement by its first word,
// and the statements that belong to no larger family: assignment, CALL,
// SWAP, MID$ =, DEF SEG and those of numeric arguments only.

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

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

std::string Parser::block_missing(const Stop& stop) {
    std::string_view a = stop.back().first, b = stop.back().second;
    if (a == "END") return std::string(b) + " without END " + std::string(b);
    if (a == "NEXT") return "FOR without NEXT";
    if (a == "LOOP") return "DO without LOOP";
    if (a == "WEND") return "WHILE without WEND";
    return "Block not ended";
}

void Parser::define_label(const std::string& label) {
    if (scope_->labels.count(label)) fail("Duplicate label");
    scope_->labels[label] = here();
    if (cur_ == 0) data_labels_[label] = static_cast<int>(prog_.data.size());
}

void Parser::parse_statement() {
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
void Parser::assignment() {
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

void Parser::check_assignable(const Expr& target, const Expr& value) const {
    if (target.type.ty == Ty::kRec) {
        if (!(value.type == target.type) || !value.is_place()) throw SyntaxError(value.line, "Type mismatch");
        return;
    }
    if (target.type.string() != value.type.string() || value.type.ty == Ty::kRec)
        throw SyntaxError(value.line, "Type mismatch");
}

void Parser::call_statement(bool with_call) {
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

void Parser::swap_statement() {
    next();
    ExprP a = parse_name_expr(true);
    expect_op(",");
    ExprP b = parse_name_expr(true);
    if (!a->is_place() || !b->is_place() || !(a->type == b->type)) fail("Type mismatch");
    Stmt& s = emit(St::kSwap);
    s.args.push_back(std::move(a));
    s.args.push_back(std::move(b));
}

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
void Parser::simple(St op, int min_args, int max_args) {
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

}  // namespace keel::basic::parsing
