// The statements that move data in and out of the program: PRINT to the
// console, a file or the printer, and DATA, READ and RESTORE over the
// program's own data.

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

// PRINT, PRINT #n, and LPRINT (form: print_form::kPrinter), each with
// USING: the format is an argument before the values, the file number
// before that.
void Parser::print(std::uint8_t form) {
    next();
    ExprP number;
    if (!(form & print_form::kPrinter) && is_op("#")) {
        number = file_number(true);
        expect_op(",");
        form |= print_form::kFile;
    }
    ExprP format;
    if (accept_word("USING")) {
        format = string_expr();
        expect_op(";");
        form |= print_form::kUsing;
    }
    Stmt& s = emit(St::kPrint);
    s.fn = form;
    if (number) s.args.push_back(std::move(number));
    if (format) s.args.push_back(std::move(format));
    while (!at_statement_end()) {
        Stmt& p = pending();
        if (accept_op(";")) {
            p.items.push_back(PrintItem::kSemicolon);
        } else if (accept_op(",")) {
            p.items.push_back(PrintItem::kComma);
        } else if (peek().kind == Tok::kName && (peek().text == "TAB" || peek().text == "SPC") && !peek().suffix &&
                   is_op("(", 1)) {
            PrintItem item = peek().text == "TAB" ? PrintItem::kTab : PrintItem::kSpc;
            next(), next();
            ExprP n = parse_expr();
            need_numeric(*n);
            expect_op(")");
            Stmt& q = pending();
            q.items.push_back(item);
            q.args.push_back(std::move(n));
        } else {
            ExprP v = parse_expr();
            if (v->type.ty == Ty::kRec) fail("Type mismatch");
            Stmt& q = pending();
            q.items.push_back(PrintItem::kValue);
            q.args.push_back(std::move(v));
        }
    }
    if ((form & print_form::kUsing) &&
        std::none_of(pending().items.begin(), pending().items.end(), [](PrintItem i) { return i == PrintItem::kValue; }))
        fail("Expected: expression");
}

void Parser::data_statement() {
    next();
    const Token t = next();
    // Items separated by commas; quotes keep commas and blanks.
    const std::string& s = t.text;
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        DataItem item{"", false};
        if (i < s.size() && s[i] == '"') {
            std::size_t j = s.find('"', i + 1);
            // An unclosed quote runs to the end of the text and leaves i one past it, which is why
            // the loop's end is tested with >=.
            if (j == std::string::npos) j = s.size();
            item = DataItem{s.substr(i + 1, j - i - 1), true};
            i = j + 1;
            while (i < s.size() && s[i] != ',') ++i;
        } else {
            std::size_t j = s.find(',', i);
            if (j == std::string::npos) j = s.size();
            std::string v = s.substr(i, j - i);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.pop_back();
            item = DataItem{v, false};
            i = j;
        }
        // A comma at the end yields one more, empty item: "1," is stored as 1 and an empty text.
        prog_.data.push_back(item);
        if (i >= s.size()) break;
        ++i;  // the comma
    }
}

void Parser::read_statement() {
    next();
    emit(St::kRead);
    do {
        ExprP p = parse_name_expr(true);
        // Each target must be a place for one value: a record is refused, its field is not.
        if (!p->is_place() || p->type.ty == Ty::kRec) fail("Expected: variable");
        pending().args.push_back(std::move(p));
    } while (accept_op(","));
}

void Parser::restore_statement() {
    next();
    Stmt& s = emit(St::kRestore);
    s.target = 0;
    if (!at_statement_end()) {
        const Token t = next();
        // The label may stand further down, so its name is queued with the procedure and the
        // position of this statement. Without a label the target stays 0.
        pending_restores_.emplace_back(cur_, here() - 1, t.text, t.line);
    }
}

}  // namespace keel::basic::parsing
