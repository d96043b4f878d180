// The graphics statements: points as [STEP](x, y), the options each
// statement takes, and arrays for GET, PUT and PALETTE USING. All lower to
// St::kGraphics with the GraphicsOp and flags of program.hpp.

#include "host/basic/parser_internal.hpp"

namespace keel::basic::parsing {

namespace gf = graphics_flags;

// [STEP] (x, y): x is returned, y set.
ExprP Parser::coordinate_pair(ExprP& y, bool& step) {
    // The flag is written on every call, false when the keyword is missing, so callers may declare
    // it without a value and read it afterwards.
    step = accept_kw("STEP");
    expect_op("(");
    ExprP x = parse_expr();
    need_numeric(*x);
    expect_op(",");
    y = parse_expr();
    need_numeric(*y);
    expect_op(")");
    return x;
}

// A numeric argument that may be left out (before a comma or the end).
ExprP Parser::numeric_arg() {
    // The comma is left in place for the caller's own accept_op: in CIRCLE (x, y), r, , 1 the
    // first option comes back null and the second is still found.
    if (is_op(",") || at_statement_end()) return nullptr;
    ExprP v = parse_expr();
    need_numeric(*v);
    return v;
}

// Serves the operations that take one point and an optional colour, told apart by op in fn. The
// three arguments are x, y and colour, the last null when left out, so their positions never
// shift.
void Parser::pset_statement(GraphicsOp op) {
    next();
    ExprP y;
    bool step;
    ExprP x = coordinate_pair(y, step);
    ExprP colour;
    if (accept_op(",")) colour = numeric_arg();
    Stmt& s = emit(St::kGraphics);
    s.fn = static_cast<int>(op);
    s.slot.index = step ? gf::kStep : 0;
    s.args.push_back(std::move(x));
    s.args.push_back(std::move(y));
    s.args.push_back(std::move(colour));
}

// Emits six arguments in fixed places: x1, y1, x2, y2, colour and style, null where one was left
// out. The box option and the two STEPs travel as flags in slot.index.
void Parser::line_statement() {
    next();
    std::uint16_t flags = 0;
    ExprP x1, y1;
    // LINE -(x2, y2) gives no first point: x1 and y1 stay null and kStep stays clear.
    if (!is_op("-")) {
        bool step;
        x1 = coordinate_pair(y1, step);
        if (step) flags |= gf::kStep;
    }
    expect_op("-");
    ExprP y2;
    bool step2;
    ExprP x2 = coordinate_pair(y2, step2);
    if (step2) flags |= gf::kStep2;
    ExprP colour, style;
    if (accept_op(",")) {
        colour = numeric_arg();
        if (accept_op(",")) {
            // B and BF are plain names to the tokenizer, so they are only peeked at and B% does
            // not count. When neither is there nothing is taken, which lets , , , style skip the
            // box option.
            if (peek().kind == Tok::kName && !peek().suffix && (peek().text == "B" || peek().text == "BF")) {
                flags |= next().text == "B" ? gf::kBox : gf::kBox | gf::kFill;
            }
            if (accept_op(",")) style = numeric_arg();
        }
    }
    Stmt& s = emit(St::kGraphics);
    s.fn = static_cast<int>(GraphicsOp::kLine);
    s.slot.index = flags;
    s.args.push_back(std::move(x1));
    s.args.push_back(std::move(y1));
    s.args.push_back(std::move(x2));
    s.args.push_back(std::move(y2));
    s.args.push_back(std::move(colour));
    s.args.push_back(std::move(style));
}

// CIRCLE needs its point and radius; up to four numeric options follow, each of which may be empty
// between commas.
void Parser::circle_statement() {
    next();
    ExprP y;
    bool step;
    ExprP x = coordinate_pair(y, step);
    expect_op(",");
    ExprP r = parse_expr();
    need_numeric(*r);
    std::vector<ExprP> more;
    while (more.size() < 4 && accept_op(",")) more.push_back(numeric_arg());
    // Fills up with nulls so that seven arguments are emitted whatever was written: with one
    // option after the radius, the list is x, y, r, that option and three nulls.
    more.resize(4);
    Stmt& s = emit(St::kGraphics);
    s.fn = static_cast<int>(GraphicsOp::kCircle);
    s.slot.index = step ? gf::kStep : 0;
    s.args.push_back(std::move(x));
    s.args.push_back(std::move(y));
    s.args.push_back(std::move(r));
    for (auto& m : more) s.args.push_back(std::move(m));
}

void Parser::paint_statement() {
    next();
    ExprP y;
    bool step;
    ExprP x = coordinate_pair(y, step);
    ExprP paint, border, background;
    if (accept_op(",")) {
        // numeric_arg would refuse a string here, so the test for an omitted argument is repeated
        // and either type is let through; only a record is turned away.
        if (!is_op(",") && !at_statement_end()) paint = parse_expr();  // a colour or a tile
        if (paint && paint->type.ty == Ty::kRec) fail("Type mismatch");
        if (accept_op(",")) {
            border = numeric_arg();
            if (accept_op(",")) {
                background = parse_expr();
                need_string(*background);
            }
        }
    }
    Stmt& s = emit(St::kGraphics);
    s.fn = static_cast<int>(GraphicsOp::kPaint);
    s.slot.index = step ? gf::kStep : 0;
    s.args.push_back(std::move(x));
    s.args.push_back(std::move(y));
    s.args.push_back(std::move(paint));
    s.args.push_back(std::move(border));
    s.args.push_back(std::move(background));
}

// The drawing commands are one string expression, checked here for its type alone; its contents
// are not looked at while parsing.
void Parser::draw_statement() {
    next();
    ExprP v = parse_expr();
    need_string(*v);
    Stmt& s = emit(St::kGraphics);
    s.fn = static_cast<int>(GraphicsOp::kDraw);
    s.args.push_back(std::move(v));
}

// (x1, y1)-(x2, y2) of VIEW and WINDOW, as four arguments in that order.
void Parser::rectangle(std::vector<ExprP>& args) {
    ExprP y1, y2;
    bool step;
    ExprP x1 = coordinate_pair(y1, step);
    expect_op("-");
    ExprP x2 = coordinate_pair(y2, step);
    args.push_back(std::move(x1));
    args.push_back(std::move(y1));
    args.push_back(std::move(x2));
    args.push_back(std::move(y2));
}

// Takes no token of its own before SCREEN, so the caller must already have consumed VIEW. Emits
// either no arguments or six: the four corners, then fill and border, null when left out.
void Parser::graphics_view() {
    std::uint16_t flags = accept_kw("SCREEN") ? gf::kScreen : 0;
    std::vector<ExprP> args;
    if (is_op("(")) {
        rectangle(args);
        ExprP fill, border;
        if (accept_op(",")) {
            fill = numeric_arg();
            if (accept_op(",")) border = numeric_arg();
        }
        args.push_back(std::move(fill));
        args.push_back(std::move(border));
    } else if (flags) {
        // SCREEN only qualifies a rectangle, so it cannot stand alone. A bare VIEW is accepted and
        // leaves the argument list empty.
        fail("Expected: (");
    }
    Stmt& e = emit(St::kGraphics);
    e.fn = static_cast<int>(GraphicsOp::kView);
    e.slot.index = flags;
    e.args = std::move(args);
}

// Emits no arguments for a bare WINDOW and four corner values otherwise; unlike VIEW it has no
// options after the rectangle.
void Parser::window_statement() {
    next();
    std::uint16_t flags = accept_kw("SCREEN") ? gf::kScreen : 0;
    std::vector<ExprP> args;
    if (is_op("(")) {
        rectangle(args);
    } else if (flags) {
        fail("Expected: (");
    }
    Stmt& e = emit(St::kGraphics);
    e.fn = static_cast<int>(GraphicsOp::kWindow);
    e.slot.index = flags;
    e.args = std::move(args);
}

// An array for GET, PUT and PALETTE USING: a(i) (from that element) or a
// bare a (from its first).
ExprP Parser::array_argument() {
    const Token& n = peek();
    if (n.kind != Tok::kName) fail("Expected: array");
    // Looks two tokens ahead to tell a(3), parsed as an element, from a(), which means the same as
    // a bare a and is handled below.
    if (is_op("(", 1) && !is_op(")", 2)) {
        ExprP e = parse_name_expr(true);
        // A name with parentheses can parse to something other than an element, such as a function
        // call, and that cannot stand for an array.
        if (e->op != Op::kElement) fail("Expected: array");
        return e;
    }
    next();
    if (accept_op("(")) expect_op(")");
    Sym s = variable(n.text, n.suffix, true);
    ExprP a = node(Op::kWholeArray, s.type);
    a->slot = s.slot;
    return a;
}

// Three forms: USING with an array, a pair of numbers, or nothing. The pair must be complete, so
// kPalette carries two arguments or none.
void Parser::palette_statement() {
    next();
    if (accept_kw("USING")) {
        ExprP a = array_argument();
        // For an element this checks its own type, for a whole array the type of its symbol; both
        // must be INTEGER or LONG.
        if (!a->type.numeric() || !is_integer(a->type.ty)) fail("Type mismatch");
        Stmt& s = emit(St::kGraphics);
        s.fn = static_cast<int>(GraphicsOp::kPaletteUsing);
        s.args.push_back(std::move(a));
        return;
    }
    std::vector<ExprP> args;
    if (!at_statement_end()) {
        ExprP a = parse_expr();
        need_numeric(*a);
        expect_op(",");
        ExprP c = parse_expr();
        need_numeric(*c);
        args.push_back(std::move(a));
        args.push_back(std::move(c));
    }
    Stmt& s = emit(St::kGraphics);
    s.fn = static_cast<int>(GraphicsOp::kPalette);
    s.args = std::move(args);
}

// GET emits five arguments, x1, y1, x2, y2 and the array; PUT emits three, x1, y1 and the array.
// The array is last in both.
void Parser::graphics_get_put(GraphicsOp op) {
    next();
    std::uint16_t flags = 0;
    ExprP y1;
    bool step;
    ExprP x1 = coordinate_pair(y1, step);
    if (step) flags |= gf::kStep;
    ExprP x2, y2;
    if (op == GraphicsOp::kGet) {
        expect_op("-");
        bool step2;
        x2 = coordinate_pair(y2, step2);
        if (step2) flags |= gf::kStep2;
    }
    expect_op(",");
    ExprP a = array_argument();
    // An index into kActions below, so the default and the order of that table must change
    // together.
    int action = 4;  // XOR
    if (op == GraphicsOp::kPut && accept_op(",")) {
        static constexpr std::string_view kActions[] = {"PSET", "PRESET", "AND", "OR", "XOR"};
        const Token& t = next();
        // Clears the default first; otherwise an unknown word would pass as XOR instead of
        // reaching the error.
        action = -1;
        for (int i = 0; i < 5; ++i)
            if (t.text == kActions[i]) action = i;
        if (action < 0) fail("Syntax error");
    }
    Stmt& s = emit(St::kGraphics);
    s.fn = static_cast<int>(op);
    // The shift binds tighter than the or, so the action sits above the STEP bits. GET stores the
    // default 4 there as well.
    s.slot.index = static_cast<std::uint16_t>(flags | action << gf::kActionShift);
    s.args.push_back(std::move(x1));
    s.args.push_back(std::move(y1));
    if (op == GraphicsOp::kGet) {
        s.args.push_back(std::move(x2));
        s.args.push_back(std::move(y2));
    }
    s.args.push_back(std::move(a));
}

// Both numbers are required; neither can be left out as in the statements that use numeric_arg.
void Parser::pcopy_statement() {
    next();
    ExprP a = parse_expr();
    need_numeric(*a);
    expect_op(",");
    ExprP b = parse_expr();
    need_numeric(*b);
    Stmt& s = emit(St::kGraphics);
    s.fn = static_cast<int>(GraphicsOp::kPcopy);
    s.args.push_back(std::move(a));
    s.args.push_back(std::move(b));
}

// BSAVE demands an offset and a length and emits three arguments. BLOAD may omit the offset and
// emits two, the second then null.
void Parser::bsave_statement(GraphicsOp op) {
    next();
    ExprP file = parse_expr();
    need_string(*file);
    ExprP offset, length;
    if (op == GraphicsOp::kBsave) {
        expect_op(",");
        offset = parse_expr();
        need_numeric(*offset);
        expect_op(",");
        length = parse_expr();
        need_numeric(*length);
    } else if (accept_op(",")) {
        offset = parse_expr();
        need_numeric(*offset);
    }
    Stmt& s = emit(St::kGraphics);
    s.fn = static_cast<int>(op);
    s.args.push_back(std::move(file));
    s.args.push_back(std::move(offset));
    if (op == GraphicsOp::kBsave) s.args.push_back(std::move(length));
}

}  // namespace keel::basic::parsing
