// Statements about DOS and the run: ENVIRON, SHELL (refused), OPTION BASE,
// and DATE$ = and TIME$ =, which set DOS's clock.

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

void Parser::environ_statement() {
    next();
    ExprP v = parse_expr();
    need_string(*v);
    emit(St::kEnviron).args.push_back(std::move(v));
}

void Parser::shell_statement() {
    fail("Feature not supported: SHELL (there is no command interpreter to run)");
}

// OPTION BASE 0 or 1, once, before any array.
void Parser::option_statement() {
    next();
    expect_kw("BASE");
    const Token t = next();
    if (t.kind != Tok::kNumber || t.number.radix || (t.number.value != 0 && t.number.value != 1))
        fail("Expected: 0 or 1");
    if (option_set_ || !prog_.global_arrays.empty()) fail("Array already dimensioned");
    option_set_ = true;
    prog_.option_base = static_cast<int>(t.number.value);
}

void Parser::clear_statement() {
    next();
    if (cur_ != 0) fail("CLEAR not allowed in a SUB or FUNCTION");
    // CLEAR [, [memory][, stack]]: the sizes mean nothing here.
    while (!at_statement_end()) {
        if (!accept_op(",")) need_numeric(*parse_expr());
    }
    emit(St::kClear);
}

// CHAIN file$; RUN file$; RUN [line or label]: another program of the
// program's folder, or this one again from its start or a label.
void Parser::chain_statement(bool run) {
    next();
    if (run && at_statement_end()) {
        Stmt& s = emit(St::kChain);
        s.fn = 2;
        s.target = 0;
        return;
    }
    const bool label =
        peek().kind == Tok::kNumber || (peek().kind == Tok::kName && !peek().suffix &&
                                        peek(1).kind != Tok::kOp && !lookup(*scope_, peek().text, 0, false));
    if (run && label) {
        Stmt& s = emit(St::kChain);
        s.fn = 2;
        const Token t = next();
        scope_->gotos.emplace_back(here() - 1, t.text, t.line);
        return;
    }
    ExprP file = parse_expr();
    need_string(*file);
    Stmt& s = emit(St::kChain);
    s.fn = run ? 1 : 0;
    s.args.push_back(std::move(file));
}

// KEY ON, KEY OFF, KEY LIST, KEY n, text$; KEY(n) is event trapping.
void Parser::key_statement() {
    next();
    if (is_op("(")) fail("Feature not supported: KEY(n) event trapping");
    Stmt& s = emit(St::kKey);
    if (accept_kw("ON")) return;
    if (accept_kw("OFF")) {
        s.fn = 1;
        return;
    }
    if (accept_kw("LIST")) {
        s.fn = 2;
        return;
    }
    ExprP n = parse_expr();
    need_numeric(*n);
    expect_op(",");
    ExprP text = parse_expr();
    need_string(*text);
    Stmt& k = pending();
    k.fn = 3;
    k.args.push_back(std::move(n));
    k.args.push_back(std::move(text));
}

void Parser::clock_statement() {
    const bool time = next().text == "TIME";
    expect_op("=");
    ExprP v = parse_expr();
    need_string(*v);
    Stmt& s = emit(St::kSetClock);
    s.fn = time;
    s.args.push_back(std::move(v));
}

}  // namespace keel::basic::parsing
