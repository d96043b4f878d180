#pragma once
// The parser's class, shared by the files that define its parts:
//   parser.cpp             set-up, the procedure table, labels, the whole run
//   parse_symbols.cpp      types, variables and the scopes that hold them
//   parse_expressions.cpp  operators, literals, names and calls in expressions
//   parse_builtins.cpp     the built-in functions: their names, arguments, types
//   parse_statements.cpp   the table of statements (a new one is a row there),
//                          blocks, assignment, CALL
//   parse_control.cpp      IF, FOR, DO, WHILE, SELECT CASE, GOTO, END, EXIT
//   parse_declarations.cpp DIM, CONST, TYPE, DECLARE, SUB and FUNCTION, DEFtype
//   parse_io.cpp           PRINT, DATA, READ, RESTORE
//   parse_errors.cpp       ON ERROR, RESUME, ERROR
//   parse_system.cpp       ENVIRON, SHELL, OPTION BASE, DATE$ =, TIME$ =
//   parse_lower.cpp        a finished statement's tree lowered into the
//                          program's flat arrays (program.hpp)
// (numeric_text.cpp reads the text of numeric constants for the lexer.)
// Nothing outside src/host/basic includes it; parser.hpp is the interface.

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "host/basic/lexer.hpp"
#include "host/basic/parser.hpp"
#include "host/basic/program.hpp"
#include "host/basic/reserved_words.hpp"
#include "host/basic/source.hpp"

namespace keel::basic::parsing {

struct BuiltinInfo;

// An expression as parsed: a tree that the parser types, folds and checks,
// lowered into Program::nodes when its statement is complete.
struct Expr;
using ExprP = std::unique_ptr<Expr>;
struct Expr {
    Op op;
    Type type;           // the value's type (kFix reads as a string)
    Ty work = Ty::kSng;  // the type an operator computes in
    int line = 0;
    double number = 0;
    std::string text;
    Slot slot;                 // kVar, kElement (array slot), kWholeArray
    std::uint16_t offset = 0;  // kField
    int fn = 0;
    const Routine* routine = nullptr;
    std::vector<ExprP> args;

    bool parenthesized = false;  // (x): passed by value
    int depth = 1;               // of the tree below, bounded by the parser

    bool is_place() const {
        return !parenthesized && (op == Op::kVar || op == Op::kElement || op == Op::kField);
    }
};

// A statement as parsed (it stands for basic::Stmt inside the parser),
// lowered when the next one begins.
struct Stmt {
    St op;
    int line = 0;
    int target = -1;
    int proc = -1;
    int fn = 0;
    bool flag = false;
    Slot slot;
    const Routine* routine = nullptr;
    std::vector<ExprP> args;       // nullptr for an omitted argument
    std::vector<PrintItem> items;  // kPrint: one item per entry, values take args in order
};

struct Sym {
    Slot slot;
    Type type;
};

// The names visible in one procedure (or the module).
struct Names {
    std::map<std::string, Sym> scalars;   // NAME + suffix
    std::map<std::string, Sym> declared;  // NAME declared AS a type
    std::map<std::string, Sym> arrays;    // same two ways
    std::map<std::string, Sym> declared_arrays;
    std::map<std::string, int> labels;
    std::vector<std::tuple<int, std::string, int>> gotos;        // statement, label, line
    std::vector<std::tuple<int, std::string, int>> table_gotos;  // entry of Program::jump_table, label, line
};

struct Loop {
    bool is_for;
    std::vector<int> exits;
};

// The value of a CONST.
struct ConstValue {
    Op op;
    Type type;
    double number;
    std::string text;
};

// The bounds of one dimension in DIM: lo is null where only the upper is given.
struct Bound {
    ExprP lo, hi;
};

// Where a block ends: keyword pairs such as {"END","IF"}, {"ELSE",""}
// (any second word) or {"END","*"}.
using Stop = std::vector<std::pair<std::string_view, std::string_view>>;

class Parser;

// A statement that begins with a keyword, and what parses it from there.
struct StatementForm {
    std::string_view keyword;
    void (*parse)(Parser&);
};

class Parser {
  public:
    Parser(std::string_view source, const std::string& file, std::span<const Routine> extra,
           SourceReader* reader);
    Program take();
    // The files of the source, the program's first (while parsing, and
    // after a SyntaxError).
    const std::vector<std::string>& files() const { return files_; }

  private:
    // ---- parser.cpp ----
    Program run();
    void prescan();
    int proc_index(const std::string& name);
    const Procedure* find_proc(const std::string& name) const;
    const Routine* find_library(const std::string& name) const;
    void resolve_gotos(Names& s, int proc_idx);
    void finish_restores();

    // ---- tokens ----
    const Token& peek(int k = 0) const { return toks_[pos_ + static_cast<std::size_t>(k)]; }
    const Token& next() {
        const Token& t = toks_[pos_];
        if (t.kind != Tok::kEnd) ++pos_;
        return t;
    }
    int line() const { return peek().line; }
    [[noreturn]] void fail(const std::string& what) const { throw SyntaxError(line(), what); }
    bool is_kw(std::string_view k, int ahead = 0) const {
        return peek(ahead).kind == Tok::kKeyword && peek(ahead).text == k;
    }
    bool is_op(std::string_view o, int ahead = 0) const {
        return peek(ahead).kind == Tok::kOp && peek(ahead).text == o;
    }
    bool accept_kw(std::string_view k) {
        if (!is_kw(k)) return false;
        next();
        return true;
    }
    bool accept_op(std::string_view o) {
        if (!is_op(o)) return false;
        next();
        return true;
    }
    void expect_kw(std::string_view k) {
        if (!accept_kw(k)) fail("Expected: " + std::string(k));
    }
    void expect_op(std::string_view o) {
        if (!accept_op(o)) fail("Expected: " + std::string(o));
    }
    bool at_statement_end() const {
        Tok k = peek().kind;
        return k == Tok::kNewline || k == Tok::kColon || k == Tok::kEnd || is_kw("ELSE");
    }

    // ---- emitting ----
    // The statement being parsed is the pending one; it is lowered into its
    // procedure's code when the next one is emitted (or the parse ends), so
    // that jump targets may still be patched in either form.
    Procedure& proc() { return prog_.procs[cur_]; }
    int here() { return static_cast<int>(proc().code.size()) + (pending_proc_ == cur_ ? 1 : 0); }
    Stmt& emit(St op) {
        flush();
        pending_ = Stmt{};
        pending_.op = op;
        pending_.line = stmt_line_;
        pending_proc_ = cur_;
        return pending_;
    }
    // The statement emitted last, still in its parsed form.
    Stmt& pending() { return pending_; }
    int emit_jump(St op, ExprP cond = nullptr, int target = -1) {
        Stmt& s = emit(op);
        if (cond) s.args.push_back(std::move(cond));
        s.target = target;
        return here() - 1;
    }
    void patch(int at, int target) { set_target(cur_, at, target); }
    void set_target(int proc_idx, int at, int target) {
        std::vector<basic::Stmt>& code = prog_.procs[proc_idx].code;
        if (pending_proc_ == proc_idx && at == static_cast<int>(code.size()))
            pending_.target = target;
        else
            code[at].target = target;
    }

    // ---- parse_lower.cpp ----
    void flush();
    std::uint32_t lower_args(const std::vector<ExprP>& args);
    void lower(const Expr& e, std::uint32_t at);
    static bool exact_integer(const Expr& e, bool operands);

    // ---- nesting ----
    // Nesting of expressions and blocks is bounded, so that the parser and
    // the interpreter never recurse without limit.
    static constexpr int kMaxExpressionDepth = 256;
    static constexpr int kMaxNesting = 128;
    struct Nest {
        Parser& p;
        int levels;
        explicit Nest(Parser& parser, int n = 1) : p(parser), levels(n) {
            p.nesting_ += levels;
            if (p.nesting_ > kMaxNesting) p.fail("Program too complex: nesting too deep");
        }
        ~Nest() { p.nesting_ -= levels; }
    };

    // ---- parse_symbols.cpp ----
    void predefine_records();
    Ty default_type(const std::string& name) const;
    Type named_type(const std::string& name, char suffix) const;
    std::string key(const std::string& name, Type t) const { return name + type_suffix(t.ty); }
    Type parse_as_type();
    Sym new_scalar(Type t, bool global);
    Sym new_array(const std::string& name, Type t, int dims, bool global);
    std::optional<Sym> lookup(Names& s, const std::string& name, char suffix, bool array);
    Sym variable(const std::string& name, char suffix, bool array, int dims = 0);
    Sym declare(const std::string& name, char suffix, std::optional<Type> as, bool array, int dims,
                bool global, Names& scope);
    Sym hidden(Type t) { return new_scalar(t, cur_ == 0); }
    bool is_record_variable(const std::string& name);
    void reserved_name(const std::string& name, char suffix) const;

    // ---- parse_expressions.cpp ----
    // An operator of the precedence table and its level there.
    struct Found {
        int level;
        std::optional<Op> op;
    };
    static std::optional<Found> find_operator(const Token& t, bool prefix);
    ExprP parse_expr();
    ExprP climb(int limit);
    ExprP operand(int limit);
    ExprP power_operand();
    ExprP negation(ExprP x);
    ExprP parse_number_literal(const Token& t);
    ExprP parse_primary();
    ExprP parse_name_expr(bool for_place);
    std::vector<ExprP> parse_paren_args();
    ExprP parse_argument();
    ExprP call_function(const Token& t);
    ExprP fields(ExprP base, std::string rest);
    ExprP trailing_fields(ExprP base);
    ExprP node(Op op, Type t);
    ExprP number(double v, Ty t);
    ExprP binary(Op op, ExprP a, ExprP b);
    ExprP var_expr(Sym s);
    ExprP clone(const Expr& e);
    static bool constant(const Expr& e, double& v);
    void need_numeric(const Expr& e) const;
    void need_string(const Expr& e) const;

    // ---- parse_builtins.cpp ----
    static const BuiltinInfo* find_builtin(const std::string& name, char suffix);
    ExprP parse_builtin(const BuiltinInfo& b);

    // ---- parse_statements.cpp ----
    void parse_block(const Stop& stop, int opened = 0);
    bool at_stop(const Stop& stop) const;
    static std::string block_missing(const Stop& stop);
    void define_label(const std::string& label);
    static const StatementForm* find_statement(std::string_view keyword);
    void parse_statement();
    [[noreturn]] void not_supported(const Token& t) const;
    void assignment();
    void check_assignable(const Expr& target, const Expr& value) const;
    void call_statement(bool with_call);
    void swap_statement();
    void mid_statement();
    void def_seg();
    void view_statement();
    void simple(St op, int min_args, int max_args);

    // ---- parse_control.cpp ----
    ExprP condition();
    ExprP negate(ExprP c);
    void if_statement();
    void single_line_part();
    void block_if(ExprP c);
    void for_statement();
    void do_statement();
    void while_statement();
    void select_statement();
    void goto_statement(St op);
    void return_statement();
    void end_statement();
    void exit_statement();

    // ---- parse_declarations.cpp ----
    std::vector<Bound> parse_bounds();
    void dim_statement(bool redim);
    Sym lookup_or_declare_array(const Token& n, std::optional<Type> as, int dims);
    void static_statement();
    void shared_statement();
    void erase_statement();
    void common_statement();
    void const_statement();
    std::optional<ConstValue> find_const(const std::string& name, char suffix) const;
    bool fold(const Expr& e, ConstValue& out);
    void type_statement();
    void declare_statement();
    void procedure();
    void def_fn();
    void deftype();

    // ---- parse_errors.cpp ----
    void on_statement();
    void resume_statement();
    void error_statement();
    // The routines the machine provides to every program, as QB.LIB does:
    // CALL INTERRUPT(X), INT86OLD, INT86XOLD, ABSOLUTE.
    static bool machine_routine(const std::string& name);
    void check_machine_declaration(const std::string& name, const std::vector<Type>& params,
                                   const std::vector<bool>& arrays);
    void machine_call(const Token& name, std::vector<ExprP> args);

    // ---- parse_system.cpp ----
    void environ_statement();
    void shell_statement();
    void option_statement();
    void clock_statement();
    void clear_statement();
    void key_statement();
    void chain_statement(bool run);

    // ---- parse_media.cpp ----
    void play_statement();
    // ON event(n) GOSUB, after the ON.
    void on_event_statement();
    bool is_event_control() const;
    void event_control();
    ExprP event_number(bool required);
    int event_kind(const Token& t) const;
    void refuse_event(Event kind) const;
    // ---- parse_graphics.cpp ----
    ExprP coordinate_pair(ExprP& y, bool& step);
    void rectangle(std::vector<ExprP>& args);
    ExprP numeric_arg();
    void pset_statement(GraphicsOp op);
    void line_statement();
    void circle_statement();
    void paint_statement();
    void draw_statement();
    // VIEW's graphics viewport, after the VIEW.
    void graphics_view();
    void window_statement();
    void palette_statement();
    void graphics_get_put(GraphicsOp op);
    void pcopy_statement();
    void bsave_statement(GraphicsOp op);
    ExprP array_argument();
    // ---- parse_io.cpp ----
    void print(std::uint8_t form = 0);
    void data_statement();
    void read_statement();
    void restore_statement();

    // ---- parse_files.cpp ----
    // A word of a statement's syntax, whether the lexer made it a keyword
    // or a name (FOR, ACCESS, APPEND, ...).
    bool is_word(std::string_view w, int ahead = 0) const {
        const Token& t = peek(ahead);
        return (t.kind == Tok::kKeyword || (t.kind == Tok::kName && !t.suffix)) && t.text == w;
    }
    bool accept_word(std::string_view w) {
        if (!is_word(w)) return false;
        next();
        return true;
    }
    void expect_word(std::string_view w) {
        if (!accept_word(w)) fail("Expected: " + std::string(w));
    }
    static const StatementForm* find_io_statement(std::string_view word);
    ExprP numeric_expr();
    ExprP string_expr();
    ExprP file_number(bool hash_required);
    ExprP string_place();
    void open_statement();
    void close_statement(bool reset);
    void write_statement();
    void input_statement(bool line);
    void get_put_statement(int put);
    void field_statement();
    void lset_statement(int right);
    void seek_statement();
    void file_op_statement(FileOp op);
    void width_statement();

    // The files read, the program's own first (the token stream adds its
    // includes), and the tokens: read as parsing goes; let go behind each
    // statement of the module's level and of a procedure's body (what a
    // statement keeps of its tokens, it keeps while it is parsed).
    std::vector<std::string> files_;
    mutable TokenStream toks_;
    std::span<const Routine> extra_;
    std::size_t pos_ = 0;
    Program prog_;
    Ty deftype_[26];
    int cur_ = 0;
    Names module_;
    Names* scope_ = nullptr;
    std::map<std::string, int> proc_by_name_;
    std::set<std::uint16_t> shared_, shared_arrays_;
    std::set<std::string> declared_library_;
    std::map<std::string, ConstValue> consts_;
    std::map<std::string, int> data_labels_;
    std::vector<std::tuple<int, int, std::string, int>> pending_restores_;
    // ON ERROR GOTO anywhere names a label of the module's code.
    std::vector<std::tuple<int, int, std::string, int>> error_gotos_;
    SourceReader* reader_ = nullptr;
    std::vector<std::string> file_keys_;  // each file's key (SourceReader::key), by its index
    std::vector<Loop> loops_;
    bool dynamic_ = false;
    bool option_set_ = false;
    bool in_def_fn_ = false;     // names not its parameters are the module's
    bool next_pending_ = false;  // NEXT i, j: the outer loop's NEXT is next
    int nesting_ = 0;
    // The nesting of the blocks whose statements hold no token when the
    // next begins: the module's own, and a SUB's or FUNCTION's body.
    int releasing_nesting_ = 1;
    int stmt_line_ = 0;
    Stmt pending_;
    int pending_proc_ = -1;  // none
};

}  // namespace keel::basic::parsing
