#pragma once
// Runs a parsed Program on the host data segment of a machine. Variables
// live in the data segment (or, for dynamic arrays, in far memory) at the
// addresses a CALLed routine sees; PRINT goes to a Console; everything that
// touches the machine's devices goes through its BIOS and DOS interrupts.

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/basic/device_errors.hpp"
#include "host/basic/errors.hpp"
#include "host/basic/program.hpp"
#include "host/basic/source.hpp"
#include "host/basic/text_cells.hpp"
#include "host/host.hpp"

namespace keel::basic {

// Little-endian words and doublewords at host bytes, as the PC keeps them.
template <class T>
T load(const std::uint8_t* p) {
    T v = 0;
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&v, p, sizeof v);
    else
        for (std::size_t i = sizeof v; i-- > 0;) v = static_cast<T>(v << 8 | p[i]);
    return v;
}
template <class T>
void store(std::uint8_t* p, T v) {
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(p, &v, sizeof v);
    else
        for (std::size_t i = 0; i < sizeof v; ++i, v = static_cast<T>(v >> 8))
            p[i] = static_cast<std::uint8_t>(v);
}

// A run-time error of the program ("Overflow", "Subscript out of range"),
// with QuickBASIC's number for it (ERR); a message QuickBASIC has no number
// for carries kNone and cannot be trapped.
class RuntimeError : public std::runtime_error {
  public:
    RuntimeError(int line, ErrorCode code)
        : std::runtime_error(std::string(error_message(code))), line_(line), code_(code) {}
    // A message that begins with QuickBASIC's text ("Subprogram not defined:
    // NAME") carries its number too.
    RuntimeError(int line, const std::string& what)
        : std::runtime_error(what),
          line_(line),
          code_(error_code_of(what).value_or(
              error_code_of(what.substr(0, what.find(": "))).value_or(ErrorCode::kNone))) {}
    int line() const { return line_; }
    ErrorCode code() const { return code_; }

  private:
    int line_;
    ErrorCode code_;
};

// The run was cut short from outside the program: a limit the user set was
// reached, or the user interrupted it. No ON ERROR traps it.
class RunStopped : public std::runtime_error {
  public:
    enum class Reason { kLimit, kInterrupt };
    RunStopped(Reason reason, const std::string& what) : std::runtime_error(what), reason_(reason) {}
    Reason reason() const { return reason_; }

  private:
    Reason reason_;
};

// Bounds on a run that the program cannot change.
struct RunLimits {
    // Statements the program may run (0: no bound).
    std::uint64_t statements = 0;
    // Called every check_every statements; it throws RunStopped to end the
    // run (a time limit, an interrupt from the user).
    std::function<void()> check;
    std::uint64_t check_every = 4096;
};

// Where PRINT writes: the emulated screen or the host's standard output.
class Console {
  public:
    virtual ~Console() = default;
    // Code page 437 bytes, control characters included.
    virtual void write(std::string_view text, std::uint8_t attribute) = 0;
    // The column the next character goes to, from 1.
    virtual int column() = 0;
    virtual int width() = 0;
    // A line being typed for INPUT: shown from where the cursor stood at
    // begin_input, with the cursor at `cursor`; done once Enter ends it,
    // the cursor then after the line. Without a screen to edit on, only
    // the finished line is written.
    virtual void begin_input() {}
    virtual void show_input(std::string_view line, std::size_t cursor, bool done, std::uint8_t attribute) {
        (void)cursor;
        if (done) write(line, attribute);
    }
    // The rows PRINT scrolls (VIEW PRINT), from 1; bottom 0 for the
    // screen's last.
    virtual void set_view(int top, int bottom) { (void)top, (void)bottom; }
    // The cursor was put somewhere (LOCATE, CLS, a mode set): a line that
    // filled its last column no longer waits to wrap.
    virtual void cursor_moved() {}
    // The Hercules graphics page (0 or 1) text is drawn on while the card
    // shows graphics (SCREEN 3's active page).
    virtual void set_hercules_page(int page) { (void)page; }
};

// PRINT to standard output as UTF-8.
class StreamConsole : public Console {
  public:
    explicit StreamConsole(std::ostream& out) : out_(out) {}
    void write(std::string_view text, std::uint8_t attribute) override;
    int column() override { return column_; }
    int width() override { return 80; }

  private:
    std::ostream& out_;
    int column_ = 1;
};

// PRINT to the screen through the video BIOS (int 10h), with QuickBASIC's
// own cursor rules: each character with the COLOR attribute (function 09h)
// at the cursor, which moves on (function 02h); a character in the last
// column leaves the cursor there until the next one wraps it, so that a
// line of exactly the width is followed by no blank line and one that
// fills the bottom row does not scroll; a new line at the bottom of the
// view scrolls the view's rows alone (function 06h).
class ScreenConsole : public Console {
  public:
    explicit ScreenConsole(Machine& m) : m_(m) {}
    void write(std::string_view text, std::uint8_t attribute) override;
    int column() override;
    int width() override;
    void begin_input() override;
    void show_input(std::string_view line, std::size_t cursor, bool done, std::uint8_t attribute) override;
    void set_view(int top, int bottom) override {
        top_ = top;
        bottom_ = bottom;
    }
    void cursor_moved() override { wrap_pending_ = false; }
    void set_hercules_page(int page) override {
        if (page != hercules_page_) wrap_pending_ = false;
        hercules_page_ = page;
    }

  private:
    struct Place {
        int row, column;  // from 0
    };
    TextCells cells() { return TextCells(m_, hercules_page_); }
    Place where();
    void go(Place p);
    int rows();
    void put(std::uint8_t c, std::uint8_t attribute);
    void new_line(std::uint8_t attribute);
    bool pending();

    Machine& m_;
    int input_row_ = 0, input_column_ = 0;
    std::size_t shown_ = 0;  // characters of the line on the screen
    int top_ = 1, bottom_ = 0;
    bool wrap_pending_ = false;
    Place wrap_at_{0, 0};
    std::uint8_t wrap_page_ = 0;
    int hercules_page_ = 0;
};

// A program that CHAIN or RUN names: run once this one has ended.
struct NextProgram {
    std::string file;    // the host's path of it; empty for this program again (RUN)
    bool chain = false;  // CHAIN: COMMON's values go on to it
    int start = 0;       // RUN label: the module statement to start from
};

// A COMMON variable's value on its way to the next program: a scalar's
// bytes (a STRING's text), or an array's shape and its elements.
struct CommonValue {
    Type type;
    bool is_array = false;
    int dims = 0;
    std::int32_t lo[2] = {0, 0}, extent[2] = {0, 0};
    std::vector<std::string> items;
};

class FileTable;
struct OpenFile;

class Interpreter {
  public:
    // Finds a program that CHAIN or RUN names (the name as the program
    // gives it): its host path, or nothing; a name that may not be used
    // throws RuntimeError.
    using ProgramFinder = std::function<std::optional<std::string>(const std::string& name)>;

    // Time one statement costs under virtual time (about 0.43 ms, the pace
    // of compiled BASIC on an early PC).
    static constexpr std::uint64_t kStatementCycles = 512;

    Interpreter(const Program& program, Host& host, Console& console);
    ~Interpreter();

    // Runs the program to its end and returns the exit code (END and
    // SYSTEM give 0). Throws RuntimeError.
    int run();
    int line() const { return line_; }
    void set_limits(RunLimits limits);
    // Statements run so far.
    std::uint64_t statements() const { return statements_; }

    // CHAIN and RUN: the program to run next, once run() has returned.
    void set_program_finder(ProgramFinder finder) { finder_ = std::move(finder); }
    const std::optional<NextProgram>& next_program() const { return next_; }
    // The values of COMMON's variables, in their order; and those the
    // program gets from the one that chained to it, with the module
    // statement to start from (set before run()).
    std::vector<CommonValue> common_values();
    void receive(std::vector<CommonValue> values, int start) {
        incoming_ = std::move(values);
        start_ = start;
    }

    // Where the run time's critical-error handler records the last device
    // error, for ERDEV and ERDEV$ (the handler outlives the interpreter).
    void set_device_errors(const DeviceError* errors) { device_error_ = errors ? errors : &no_device_error_; }

    struct ArrayInfo;
    struct Frame;
    struct Storage;
    struct Media;
    struct Lowered;

  private:
    // interpreter.cpp: the loop over statements, and assignment. pc: the
    // next statement, kept where an error trapped at module level finds it.
    void execute(const Procedure& proc, Frame& frame, int& pc);
    void run_module(Frame& frame);
    // An error the program's ON ERROR handler takes: true when it does, the
    // handler then entered (the failing module statement: failed).
    bool trap(const RuntimeError& e, int failed);
    void on_jump(const Stmt& s, Frame& frame, int& pc);
    // TRON: each new line run, to the machine's diagnostics.
    void trace(const Stmt& s) {
        if (s.line == traced_) return;
        traced_ = s.line;
        m_.diagnose("TRON " + program_.where(s.line));
    }
    void assign(const Node& place, const Node& value);
    void swap(const Stmt& s);
    void mid_assign(const Stmt& s);
    void charge() {
        m_.clock().charge(kStatementCycles - Machine::kSafePointCycles);
        m_.safe_point();
        if (++statements_ >= next_check_) checkpoint();
    }
    // The statement count up to which quiet statements pass their safe
    // points by the count alone (see run_lowered.cpp).
    std::uint64_t quiet_horizon() const;
    void checkpoint();
    [[noreturn]] void fail(const std::string& what) const;
    [[noreturn]] void fail(ErrorCode code) const;
    std::uint16_t ds() const { return ds_; }
    Registers bios_registers() const;
    const Node& arg(const Node& e, std::size_t i) const { return nodes_[e.first + i]; }
    const Node& arg(const Stmt& s, std::size_t i) const { return nodes_[s.first + i]; }
    // Where the arguments of a call begin; a call of none may point past the
    // program's nodes (or at none at all) and is never read.
    const Node* args(const Node& e) const { return nodes_ + e.first; }
    const Node* args(const Stmt& s) const { return nodes_ + s.first; }

    // run_expressions.cpp
    double num(const Node& e) { return e.flags & Node::kExact ? ival(e) : real(e); }
    double real(const Node& e);
    // An exact value, by the evaluator chosen for its node when the program
    // was loaded (run_lowered.cpp).
    std::int32_t ival(const Node& e) { return run(fast_[static_cast<std::size_t>(&e - nodes_)]); }
    // The same by the tree: constants and variables here, operators in
    // ival_op.
    std::int32_t ival_tree(const Node& e) {
        if (e.op == Op::kNumber) return static_cast<std::int32_t>(e.number);
        if (e.op == Op::kVar) {
            if (const std::uint8_t* p = host_of(e))
                return e.ty == Ty::kInt ? static_cast<std::int16_t>(load<std::uint16_t>(p))
                                        : static_cast<std::int32_t>(load<std::uint32_t>(p));
            return read_integer(address(e), e.ty);
        }
        return ival_op(e);
    }
    std::int32_t ival_op(const Node& e);
    std::uint64_t reciprocal(const Node& constant) const {
        const auto at = static_cast<std::size_t>(&constant - nodes_);
        return at < reciprocals_.size() ? reciprocals_[at] : 0;
    }
    bool truth(const Node& e);
    int compare(const Node& e);
    std::string str(const Node& e);
    // The text of a string expression: a view of the variable's own bytes
    // or of the literal where it has them, else of scratch.
    std::string_view text(const Node& e, std::string& scratch);
    // Appends a string expression's value to out.
    void append_text(const Node& e, std::string& out);
    // run_varptr.cpp: VARPTR$, and PLAY's and DRAW's commands with the
    // strings and numbers it names put in their place.
    std::string varptr_text(const Node& e);
    std::string expand_varptr(std::string_view commands, bool negative_numbers);
    std::int32_t integer(const Node& e, Ty work) {
        if (!(e.flags & Node::kExact)) return to_integer(real(e), work);
        const std::int32_t v = ival(e);
        if (work == Ty::kInt && (v < -32768 || v > 32767)) fail("Overflow");
        return v;
    }
    std::int32_t to_integer(double v, Ty work);
    double check(Ty work, double v);
    std::int32_t check_integer(Ty work, std::int64_t v) {
        if (work == Ty::kInt ? (v < -32768 || v > 32767) : (v < INT32_MIN || v > INT32_MAX)) fail("Overflow");
        return static_cast<std::int32_t>(v);
    }

    // run_storage.cpp
    FarAddress place(const Node& e) { return e.op == Op::kVar ? address(e) : place_op(e); }
    FarAddress place_op(const Node& e);
    ArrayInfo& array(Slot slot);
    FarAddress& address(Slot slot) {
        return slot.scope == Scope::kGlobal ? globals_[slot.index] : locals_[slot.index];
    }
    FarAddress address(const Node& var) const {
        return (var.flags & Node::kLocal ? locals_ : globals_)[var.index];
    }
    void enter(Frame* frame);
    // Finds where each variable of a frame whose addresses are set lies.
    void index_frame(Frame& frame, const std::vector<Type>& types);
    std::uint8_t* host_of(const Node& var) const {
        return (var.flags & Node::kLocal ? locals_host_ : globals_host_)[var.index];
    }
    // Host bytes behind a place in conventional memory that does not wrap
    // its segment, or null: variables are read and written there directly.
    std::uint8_t* direct(FarAddress a, std::uint32_t n) const {
        const std::uint32_t at = (std::uint32_t{a.segment} << 4) + a.offset;
        return a.offset + n <= 0x10000 && at + n <= conventional_top_ ? conventional_ + at : nullptr;
    }
    void allocate_array(ArrayInfo& a, int dims, const std::int32_t* lo, const std::int32_t* hi, bool dynamic);
    void dim(const Stmt& s);
    void erase(ArrayInfo& a);
    double read_number(FarAddress a, Ty ty);
    std::int32_t read_integer(FarAddress a, Ty ty) {
        if (const std::uint8_t* p = direct(a, 4)) {
            if (ty == Ty::kInt) return static_cast<std::int16_t>(load<std::uint16_t>(p));
            return static_cast<std::int32_t>(load<std::uint32_t>(p));
        }
        return read_integer_mapped(a, ty);
    }
    std::int32_t read_integer_mapped(FarAddress a, Ty ty);
    void write_number(FarAddress a, Ty ty, double v);
    void write_integer(FarAddress a, Ty ty, std::int32_t v) {
        std::uint8_t* p = direct(a, 4);
        if (!p || (ty == Ty::kInt && (v < -32768 || v > 32767))) return write_integer_mapped(a, ty, v);
        if (ty == Ty::kInt)
            store(p, static_cast<std::uint16_t>(v));
        else
            store(p, static_cast<std::uint32_t>(v));
    }
    void write_integer_mapped(FarAddress a, Ty ty, std::int32_t v);
    std::string read_text(FarAddress a, const Type& t);
    void write_text(FarAddress a, const Type& t, std::string_view v);
    std::uint16_t allocate(const Type& t);

    // run_calls.cpp
    double call_procedure(int index, const Node* args, std::size_t count, std::string* text_result);
    void call_library(const Routine* routine, const Node* args, std::size_t count, const std::string& name,
                      std::int16_t* result);
    void call_interrupt(const Stmt& s);

    // run_builtins.cpp
    double builtin_number(const Node& e);
    std::string builtin_text(const Node& e);
    std::string_view substring(const Node& e, std::string& scratch);
    static bool is_substring(const Node& e) {
        return e.op == Op::kBuiltin && (static_cast<Builtin>(e.index) == Builtin::kLeft ||
                                        static_cast<Builtin>(e.index) == Builtin::kRight ||
                                        static_cast<Builtin>(e.index) == Builtin::kMid);
    }
    std::string keyboard_read();
    double rnd(const Node* arg);
    void randomize(const Stmt& s);

    // run_io.cpp
    void print(const Stmt& s);
    void read(const Stmt& s);
    void sleep(const Stmt& s);

    // run_screen.cpp
    void screen_statement(const Stmt& s);
    // The cursor of the active page: row and column from 1.
    std::pair<int, int> cursor();
    int screen_cell(std::int32_t row, std::int32_t column, bool attribute);
    // The text cells of the screen, SCREEN 3's on its active page.
    TextCells text_cells();
    static constexpr int kOtherAdapter = 0, kEgaAdapter = 1, kVgaAdapter = 2;
    int adapter();
    void reset_view();

    // run_system.cpp: DOS's environment and command line, the clock, ports.
    std::string command_line();
    std::string environment_entry(const Node& which);
    void set_environment(const Stmt& s);
    void set_date_or_time(const Stmt& s);
    void wait_port(const Stmt& s);

    // run_files.cpp: files and devices.
    FileTable& files();
    OpenFile& open_file(const Node& number);  // 52 when not open
    void open(const Stmt& s);
    void close(const Stmt& s);
    void write_values(const Stmt& s);
    void input_from_file(const Stmt& s);
    void get_put(const Stmt& s);
    void field(const Stmt& s);
    void lset(const Stmt& s);
    void seek(const Stmt& s);
    void file_op(const Stmt& s);
    void file_width(const Stmt& s);
    double file_number_function(const Node& e);
    std::string file_text_function(const Node& e);
    Console& file_console(const Node& number);
    Console& printer();
    // Sequential input: the next byte (-1 at the end), taken or only looked at.
    int next_byte(OpenFile& f, bool take);
    std::string file_field(OpenFile& f, bool text);
    void file_write(OpenFile& f, std::string_view bytes);
    [[noreturn]] void dos_fail(std::uint16_t code) const;
    std::uint32_t record_offset(std::int32_t at, std::uint16_t length);

    // run_input.cpp: the keyboard's lines and characters.
    std::string keyboard_wait();
    std::string edit_line();
    void input(const Stmt& s);
    void line_input(const Stmt& s);
    // Puts a field's text in a place: false when it is no number and the
    // place wants one.
    bool store_field(const Node& place, std::string_view text, bool quoted);

    // print_using.cpp
    void print_using(const Stmt& s, Console& out, std::size_t first);

    // run_media.cpp: sound and event trapping; run_graphics.cpp: graphics.
    Media& media();
    void sound_statement(const Stmt& s);
    void event_statement(const Stmt& s);
    // KEY n, text$ for the keys 15-25 a program defines for trapping.
    void define_trap_key(std::int32_t n, const Node& text);
    // A trap whose event came runs its handler (a GOSUB in the module's
    // code), at the boundary before the statement at pc.
    void check_traps(const Procedure& proc, int& pc);
    void trap_returned(const Frame& frame);
    void update_traps();
    void finish_sound();
    void graphics_statement(const Stmt& s);
    void graphics_screen(int mode, int active_page);
    bool graphics_color(const Stmt& s);
    // CLS's graphics view: with VIEW's view set, CLS alone or CLS 1
    // clears only it, to the background. False where the screen or the
    // text view is cleared instead.
    bool graphics_cls(std::optional<std::int32_t> what);
    // WIDTH in a graphics mode, whose text the mode's own (columns, rows).
    void graphics_width(const Node* columns_arg, const Node* rows_arg, int columns, int rows);
    double graphics_function(const Node& e);

    // run_lowered.cpp: the program in the form it runs in. Each node has an
    // evaluator of its exact value chosen from its operator and its
    // operands' types and places (constant operands folded); each statement
    // a kind that names its fast path, if any, and whether it is quiet: it
    // can neither schedule an event nor change what traps or traces, so
    // its safe point is a count until the machine's next event.
    struct Fast;
    using IntFn = std::int32_t (*)(Interpreter&, const Fast&);
    enum class Leaf : std::uint8_t { kNone, kConstant, kInteger, kLong };  // the module's INTEGER, LONG
    struct Fast {
        IntFn fn = nullptr;
        Leaf leaf = Leaf::kNone;
        // An element's subscript where it is one of the module's INTEGER or
        // LONG variables plus a constant (in k, the variable's slot in
        // index); kNone: its node's value.
        Leaf subscript = Leaf::kNone;
        std::uint16_t index = 0;  // a variable's slot
        std::uint32_t node = 0;  // its node
        std::uint32_t a = 0;     // its operands, from here in fast_
        std::int32_t k = 0;      // a constant's value, or a constant operand's
        std::uint64_t reciprocal = 0;
        bool constant = false;
    };
    enum class Kind : std::uint8_t {
        kGeneric,
        kAssignInteger,
        kAssignSum,         // an INTEGER or LONG variable = the sum of two exact values
        kAssignDifference,  // ... their difference
        kAssignString,      // a STRING variable = a string that calls nothing
        kJump,
        kJumpUnlessExact,
        kJumpUnlessCompare,  // of two exact values: holds is the comparison's
        kNextInteger,
        kNextLong,
        kSwapElements
    };
    // A comparison as the orders it holds for: bit 0 less, bit 1 equal,
    // bit 2 greater.
    static constexpr std::uint8_t holds_for(Op op) {
        switch (op) {
            case Op::kEq: return 2;
            case Op::kNe: return 5;
            case Op::kLt: return 1;
            case Op::kLe: return 3;
            case Op::kGt: return 4;
            default: return 6;
        }
    }
    struct StmtForm {
        Kind kind = Kind::kGeneric;
        bool quiet = false;
        std::uint8_t holds = 0;
        std::uint8_t unused = 0;
    };
    static_assert(sizeof(StmtForm) == 4);
    // The address of a one-subscript element of an array with its
    // subscript exact.
    FarAddress element_at(const Node& e);
    std::uint8_t* element_host(const Node& e);
    template <Ty ty>
    bool next_integer(const Stmt& s);
    bool next_mapped(const Stmt& s, Ty ty);
    void swap_elements(const Stmt& s);
    void lower_program();
    Fast lower_node(std::uint32_t at);
    bool quiet(const Node& e) const;
    StmtForm lower_statement(const Stmt& s) const;
    // Constants and the module's variables are read here, everything else
    // by the node's evaluator.
    std::int32_t run(const Fast& f) {
        switch (f.leaf) {
            case Leaf::kConstant: return f.k;
            case Leaf::kInteger:
                if (const std::uint8_t* p = globals_host_[f.index]) [[likely]]
                    return static_cast<std::int16_t>(load<std::uint16_t>(p));
                break;
            case Leaf::kLong:
                if (const std::uint8_t* p = globals_host_[f.index]) [[likely]]
                    return static_cast<std::int32_t>(load<std::uint32_t>(p));
                break;
            case Leaf::kNone: break;
        }
        return f.fn(*this, f);
    }
    std::int32_t run_int(std::uint32_t at) { return run(fast_[at]); }
    std::int32_t subscript(const Fast& element) {
        if (element.subscript != Leaf::kNone) {
            if (const std::uint8_t* p = globals_host_[element.index]) [[likely]] {
                if (element.subscript == Leaf::kInteger)
                    return check_integer(Ty::kInt, std::int64_t{static_cast<std::int16_t>(load<std::uint16_t>(p))} +
                                                       element.k);
                return check_integer(Ty::kLng,
                                     std::int64_t{static_cast<std::int32_t>(load<std::uint32_t>(p))} + element.k);
            }
        }
        return run_int(element.a);
    }
    std::vector<Fast> fast_;
    std::vector<std::vector<StmtForm>> forms_;  // by procedure, by statement
    std::uint64_t horizon_ = 0;
    // Statements whose time the clock has: a quiet statement's is added
    // at the next statement that is not, or when the loop is left.
    std::uint64_t charged_ = 0;
    void charge_quiet() {
        m_.clock().charge((statements_ - charged_) * kStatementCycles);
        charged_ = statements_;
    }
    std::string quiet_text_;  // the value of a quiet string assignment, built here
    template <bool subtract>
    void assign_sum(const Stmt& s);
    void assign_string(const Stmt& s);

    // Buffers for string values, one for each level of evaluation that
    // needs one at once (a FUNCTION's statements inside an expression).
    class Scratch {
      public:
        explicit Scratch(Interpreter& in);
        ~Scratch() { --in_.scratch_depth_; }
        std::string& operator*() { return s_; }
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;

      private:
        Interpreter& in_;
        std::string& s_;
    };

    const Program& program_;
    const Node* nodes_;
    // For each node that is a whole constant from 2 to 2^31 - 1, 2^64 over
    // it rounded up (0 for every other node): \ and MOD by the constant
    // become two multiplications.
    std::vector<std::uint64_t> reciprocals_;
    Host& host_;
    Machine& m_;
    DataSegment& data_;
    Console& console_;
    std::unique_ptr<Storage> storage_;
    Frame* frame_ = nullptr;
    FarAddress* globals_ = nullptr;  // the module's variables' addresses
    FarAddress* locals_ = nullptr;   // those of the running procedure
    std::uint8_t** globals_host_ = nullptr;
    ArrayInfo* const* global_arrays_ = nullptr;  // the module's arrays, set once they are all made
    std::uint8_t** locals_host_ = nullptr;
    std::uint16_t ds_;
    std::uint8_t* conventional_ = nullptr;
    std::uint8_t* ds_bytes_ = nullptr;  // the data segment's 64 KiB where direct() has them
    // The text of a STRING variable, in place, where its descriptor and
    // text are in plain memory.
    bool string_in_place(const Node& var, std::string_view& text) const {
        if (!ds_bytes_) return false;
        const std::uint16_t descriptor = address(var).offset;
        if (descriptor > 0xFFFC) return false;
        const std::uint8_t* d = ds_bytes_ + descriptor;
        const std::uint16_t length = static_cast<std::uint16_t>(d[0] | d[1] << 8);
        const std::uint16_t at = static_cast<std::uint16_t>(d[2] | d[3] << 8);
        if (std::uint32_t{at} + length > 0x10000) return false;
        text = std::string_view(reinterpret_cast<const char*>(ds_bytes_ + at), length);
        return true;
    }
    std::uint32_t conventional_top_ = 0;
    std::vector<std::unique_ptr<std::string>> scratch_;
    std::size_t scratch_depth_ = 0;
    int line_ = 0;
    int depth_ = 0;
    RunLimits limits_;
    std::uint64_t statements_ = 0;
    std::uint64_t next_check_ = UINT64_MAX;
    std::size_t data_pointer_ = 0;
    std::uint16_t def_seg_;
    std::uint8_t attribute_ = 0x07;
    std::unique_ptr<FileTable> files_;
    std::unique_ptr<Console> file_console_, printer_console_;
    int printer_width_ = 80;  // WIDTH LPRINT; 0: lines never wrap
    std::uint32_t rnd_seed_ = 0x50000;
    std::unique_ptr<Media> media_;
    bool traps_on_ = false;  // a trap is on or stopped: statements look for events
    double rnd_last_ = 0;
    // Error trapping: the handler's statement in the module's code (-1 for
    // none), whether it is running, and the error it handles.
    int handler_ = -1;
    bool in_handler_ = false;
    int resume_pc_ = 0;  // the module statement that failed (or called what failed)
    ErrorCode err_ = ErrorCode::kNone;
    int err_place_ = 0;
    std::int32_t erl_ = 0;
    DeviceError no_device_error_;
    const DeviceError* device_error_ = &no_device_error_;
    int view_top_ = 1, view_bottom_ = 0;  // VIEW PRINT's rows (bottom 0: the screen's last)
    ProgramFinder finder_;
    std::optional<NextProgram> next_;
    std::vector<CommonValue> incoming_;
    int start_ = 0;
    void clear_variables(Frame& frame);
    // KEY: the soft keys' texts (F1-F10, then F11 and F12), what is left of
    // one that INKEY$ is giving out, and whether their line shows.
    void key_statement(const Stmt& s);
    void show_keys(bool on);
    std::string soft_keys_[12];
    std::string expansion_;
    bool keys_shown_ = false;
    void chain(const Stmt& s);
    void take_common();
    bool trace_ = false;
    int traced_ = -1;
};

}  // namespace keel::basic
