// The statements of files, devices and the keyboard's lines: OPEN (both
// forms), CLOSE and RESET, WRITE, INPUT and LINE INPUT (from the keyboard
// or a file), GET and PUT, FIELD, LSET and RSET, SEEK, LPRINT, and those
// on the names of files and folders (KILL, NAME, MKDIR, RMDIR, CHDIR,
// FILES). Their words are matched as keywords or as names alike.

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

const StatementForm* Parser::find_io_statement(std::string_view word) {
    static constexpr StatementForm kForms[] = {
        {"OPEN", [](Parser& p) { p.open_statement(); }},
        {"CLOSE", [](Parser& p) { p.close_statement(false); }},
        {"RESET", [](Parser& p) { p.close_statement(true); }},
        {"WRITE", [](Parser& p) { p.write_statement(); }},
        {"INPUT", [](Parser& p) { p.input_statement(false); }},
        {"LINE", [](Parser& p) { p.input_statement(true); }},
        {"GET", [](Parser& p) { p.get_put_statement(0); }},
        {"PUT", [](Parser& p) { p.get_put_statement(1); }},
        {"FIELD", [](Parser& p) { p.field_statement(); }},
        {"LSET", [](Parser& p) { p.lset_statement(0); }},
        {"RSET", [](Parser& p) { p.lset_statement(1); }},
        {"SEEK", [](Parser& p) { p.seek_statement(); }},
        {"LPRINT", [](Parser& p) { p.print(print_form::kPrinter); }},
        {"KILL", [](Parser& p) { p.file_op_statement(FileOp::kKill); }},
        {"NAME", [](Parser& p) { p.file_op_statement(FileOp::kName); }},
        {"MKDIR", [](Parser& p) { p.file_op_statement(FileOp::kMkdir); }},
        {"RMDIR", [](Parser& p) { p.file_op_statement(FileOp::kRmdir); }},
        {"CHDIR", [](Parser& p) { p.file_op_statement(FileOp::kChdir); }},
        {"FILES", [](Parser& p) { p.file_op_statement(FileOp::kFiles); }},
    };
    for (const StatementForm& f : kForms)
        if (f.keyword == word) return &f;
    return nullptr;
}

ExprP Parser::numeric_expr() {
    ExprP e = parse_expr();
    need_numeric(*e);
    return e;
}

ExprP Parser::string_expr() {
    ExprP e = parse_expr();
    need_string(*e);
    return e;
}

// [#]n
ExprP Parser::file_number(bool hash_required) {
    if (!accept_op("#") && hash_required) fail("Expected: #");
    return numeric_expr();
}

ExprP Parser::string_place() {
    ExprP p = parse_name_expr(true);
    if (!p->is_place() || !p->type.string()) fail("Expected: string variable");
    return p;
}

// OPEN file FOR mode [ACCESS access] [lock] AS [#]n [LEN = length]
// OPEN mode$, [#]n, file [, length]
void Parser::open_statement() {
    next();
    ExprP first = string_expr();
    ExprP number, length, letter;
    FileMode mode = FileMode::kRandom;
    std::uint16_t clauses = 0;
    if (accept_op(",")) {
        letter = std::move(first);
        number = file_number(false);
        expect_op(",");
        first = string_expr();
        if (accept_op(",")) length = numeric_expr();
        mode = FileMode::kByLetter;
    } else {
        if (accept_word("FOR")) {
            static constexpr std::pair<std::string_view, FileMode> kModes[] = {
                {"INPUT", FileMode::kInput},   {"OUTPUT", FileMode::kOutput}, {"APPEND", FileMode::kAppend},
                {"RANDOM", FileMode::kRandom}, {"BINARY", FileMode::kBinary},
            };
            bool found = false;
            for (auto [word, m] : kModes)
                if (accept_word(word)) mode = m, found = true;
            if (!found) fail("Expected: INPUT, OUTPUT, APPEND, RANDOM or BINARY");
        }
        if (accept_word("ACCESS")) {
            if (accept_word("READ"))
                clauses |= accept_word("WRITE") ? open_clause::kAccessReadWrite : open_clause::kAccessRead;
            else if (accept_word("WRITE"))
                clauses |= open_clause::kAccessWrite;
            else
                fail("Expected: READ or WRITE");
        }
        // SHARED, LOCK READ, LOCK WRITE, LOCK READ WRITE: deny none, read,
        // write, all (DOS's sharing modes, plus one).
        std::uint16_t share = 0;
        if (accept_word("SHARED")) {
            share = 4;
        } else if (accept_word("LOCK")) {
            if (accept_word("READ"))
                share = accept_word("WRITE") ? 1 : 3;
            else if (accept_word("WRITE"))
                share = 2;
            else
                fail("Expected: READ or WRITE");
        }
        if (share) clauses |= static_cast<std::uint16_t>((share + 1) << open_clause::kLockShift);
        expect_word("AS");
        number = file_number(false);
        if (accept_word("LEN")) {
            expect_op("=");
            length = numeric_expr();
        }
    }
    Stmt& s = emit(St::kOpen);
    s.fn = static_cast<int>(mode);
    s.slot.index = clauses;
    s.args.push_back(std::move(first));
    s.args.push_back(std::move(number));
    s.args.push_back(std::move(length));
    s.args.push_back(std::move(letter));
}

// CLOSE [[#]n [, [#]n] ...], RESET
void Parser::close_statement(bool reset) {
    next();
    Stmt& s = emit(St::kClose);
    s.flag = reset;
    if (reset) return;
    std::vector<ExprP> numbers;
    if (!at_statement_end()) {
        do numbers.push_back(file_number(false));
        while (accept_op(","));
    }
    pending().args = std::move(numbers);
}

// WRITE [#n,] values: separated by commas or semicolons alike.
void Parser::write_statement() {
    next();
    ExprP number;
    if (is_op("#")) {
        number = file_number(true);
        if (!accept_op(",") && !at_statement_end()) fail("Expected: ,");
    }
    std::vector<ExprP> values;
    while (!at_statement_end()) {
        ExprP v = parse_expr();
        if (v->type.ty == Ty::kRec) fail("Type mismatch");
        values.push_back(std::move(v));
        if (!accept_op(",") && !accept_op(";")) break;
    }
    Stmt& s = emit(St::kWrite);
    s.flag = number != nullptr;
    if (number) s.args.push_back(std::move(number));
    for (ExprP& v : values) s.args.push_back(std::move(v));
}

// INPUT [;] ["prompt" {; | ,}] places, INPUT #n, places;
// LINE INPUT [;] ["prompt";] place$, LINE INPUT #n, place$.
void Parser::input_statement(bool line) {
    // LINE [STEP] (x1, y1)-(x2, y2) is the graphics statement.
    if (line && !is_word("INPUT", 1)) return line_statement();
    next();
    if (line) next();
    std::vector<ExprP> args;
    bool from_file = false;
    std::uint8_t form = 0;
    if (is_op("#")) {
        args.push_back(file_number(true));
        expect_op(",");
        from_file = true;
    } else {
        if (accept_op(";")) form |= input_form::kStayOnLine;
        ExprP prompt;
        if (peek().kind == Tok::kString && (is_op(";", 1) || is_op(",", 1))) {
            prompt = node(Op::kText, scalar_type(Ty::kStr));
            prompt->text = next().text;
            if (accept_op(",")) {
                form |= input_form::kNoQuestion;
            } else {
                next();
            }
        }
        if (line) form |= input_form::kNoQuestion;
        args.push_back(std::move(prompt));
    }
    if (line) {
        args.push_back(string_place());
    } else {
        do {
            ExprP p = parse_name_expr(true);
            if (!p->is_place() || p->type.ty == Ty::kRec) fail("Expected: variable");
            args.push_back(std::move(p));
        } while (accept_op(","));
    }
    Stmt& s = emit(line ? St::kLineInput : St::kInput);
    s.flag = from_file;
    s.fn = form;
    s.args = std::move(args);
}

// GET [#]n [, [position] [, variable]], PUT the same.
void Parser::get_put_statement(int put) {
    // GET (x1, y1)-(x2, y2), array and PUT (x, y), array are the graphics
    // statements.
    if (is_op("(", 1) || is_word("STEP", 1))
        return graphics_get_put(put ? GraphicsOp::kPut : GraphicsOp::kGet);
    next();
    ExprP number = file_number(false), position, variable;
    if (accept_op(",")) {
        if (!is_op(",") && !at_statement_end()) position = numeric_expr();
        if (accept_op(",")) {
            variable = parse_name_expr(true);
            if (!variable->is_place()) fail("Expected: variable");
        }
    }
    Stmt& s = emit(St::kGetPut);
    s.fn = put;
    s.args.push_back(std::move(number));
    s.args.push_back(std::move(position));
    s.args.push_back(std::move(variable));
}

// FIELD [#]n, width AS place$ [, width AS place$] ...
void Parser::field_statement() {
    next();
    std::vector<ExprP> args;
    args.push_back(file_number(false));
    while (accept_op(",")) {
        args.push_back(numeric_expr());
        expect_word("AS");
        ExprP p = string_place();
        if (p->type.ty != Ty::kStr) fail("Type mismatch");
        args.push_back(std::move(p));
    }
    if (args.size() < 3) fail("Expected: ,");
    Stmt& s = emit(St::kField);
    s.args = std::move(args);
}

// LSET place = value, RSET the same; LSET of a record copies its bytes.
void Parser::lset_statement(int right) {
    next();
    ExprP place = parse_name_expr(true);
    if (!place->is_place()) fail("Expected: variable");
    expect_op("=");
    ExprP value = parse_expr();
    const bool records =
        place->type.ty == Ty::kRec && value->type.ty == Ty::kRec && value->is_place() && !right;
    if (!records && (!place->type.string() || !value->type.string())) fail("Type mismatch");
    Stmt& s = emit(St::kLset);
    s.fn = right;
    s.args.push_back(std::move(place));
    s.args.push_back(std::move(value));
}

// SEEK [#]n, position
void Parser::seek_statement() {
    next();
    ExprP number = file_number(false);
    expect_op(",");
    Stmt& s = emit(St::kSeek);
    s.args.push_back(std::move(number));
    s.args.push_back(numeric_expr());
}

// KILL pattern$, NAME old$ AS new$, MKDIR/RMDIR/CHDIR path$, FILES [pattern$]
void Parser::file_op_statement(FileOp op) {
    next();
    std::vector<ExprP> args;
    if (op != FileOp::kFiles || !at_statement_end()) args.push_back(string_expr());
    if (op == FileOp::kName) {
        expect_word("AS");
        args.push_back(string_expr());
    }
    Stmt& s = emit(St::kFileOp);
    s.fn = static_cast<int>(op);
    s.args = std::move(args);
}

// WIDTH #n, w; WIDTH "device", w; WIDTH LPRINT w; else the screen's
// WIDTH [columns] [, rows].
void Parser::width_statement() {
    const bool file = is_op("#", 1), printer = is_word("LPRINT", 1), device = peek(1).kind == Tok::kString;
    if (!file && !printer && !device) return simple(St::kWidth, 0, 2);
    next();
    ExprP target;
    if (file) target = file_number(true);
    if (device) target = string_expr();
    if (printer) next();
    if (!printer) expect_op(",");
    Stmt& s = emit(St::kFileWidth);
    s.fn = file ? 0 : device ? 1 : 2;
    s.args.push_back(std::move(target));
    s.args.push_back(numeric_expr());
}

}  // namespace keel::basic::parsing
