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
