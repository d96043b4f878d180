#pragma once
// Runs a parsed Program on the host data segment of a machine. Variables
// live in the data segment (or, for dynamic arrays, in far memory) at the
// addresses a CALLed routine sees; PRINT goes to a Console; everything that
// touches the machine's devices goes through its BIOS and DOS interrupts.

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/basic/errors.hpp"
#include "host/basic/program.hpp"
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
    RuntimeError(int line, const std::string& what)
        : std::runtime_error(what), line_(line), code_(error_code_of(what).value_or(ErrorCode::kNone)) {}
    int line() const { return line_; }
    ErrorCode code() const { return code_; }

  private:
    int line_;
    ErrorCode code_;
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

// PRINT to the screen through the video BIOS (int 10h): each character with
// the COLOR attribute (function 09h), then the teletype (function 0Eh) moves
// the cursor, wraps and scrolls.
class ScreenConsole : public Console {
  public:
    explicit ScreenConsole(Machine& m) : m_(m) {}
    void write(std::string_view text, std::uint8_t attribute) override;
    int column() override;
    int width() override;

  private:
    Machine& m_;
};

class Interpreter {
  public:
    // Time one statement costs under virtual time (about 0.43 ms, the pace
    // of compiled BASIC on an early PC).
    static constexpr std::uint64_t kStatementCycles = 512;

    Interpreter(const Program& program, Host& host, Console& console);
    ~Interpreter();

    // Runs the program to its end and returns the exit code (END and
    // SYSTEM give 0). Throws RuntimeError.
    int run();
    int line() const { return line_; }

    struct ArrayInfo;
    struct Frame;
    struct Storage;
    struct Media;

  private:
    // interpreter.cpp: the loop over statements, and assignment.
    void execute(const Procedure& proc, Frame& frame, int start = 0);
    void assign(const Node& place, const Node& value);
    void swap(const Stmt& s);
    void mid_assign(const Stmt& s);
    void charge() {
        m_.clock().charge(kStatementCycles - Machine::kSafePointCycles);
        m_.safe_point();
    }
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
    // An exact value: constants and variables here, operators in ival_op.
    std::int32_t ival(const Node& e) {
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
    std::string keyboard_read();
    double rnd(const Node* arg);
    void randomize(const Stmt& s);

    // run_io.cpp
    void print(const Stmt& s);
    void read(const Stmt& s);
    void sleep(const Stmt& s);

    // run_screen.cpp
    void screen_statement(const Stmt& s);

    // run_media.cpp: sound and event trapping; run_graphics.cpp: graphics.
    Media& media();
    void sound_statement(const Stmt& s);
    void event_statement(const Stmt& s);
    // A trap whose event came runs its handler (a GOSUB in the module's
    // code), at the boundary before the statement at pc.
    void check_traps(const Procedure& proc, int& pc);
    void trap_returned(const Frame& frame);
    void update_traps();
    void finish_sound();
    void graphics_statement(const Stmt& s);
    void graphics_screen(int mode, int active_page);
    bool graphics_color(const Stmt& s);
    double graphics_function(const Node& e);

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
    std::uint8_t** locals_host_ = nullptr;
    std::uint16_t ds_;
    std::uint8_t* conventional_ = nullptr;
    std::uint32_t conventional_top_ = 0;
    std::vector<std::unique_ptr<std::string>> scratch_;
    std::size_t scratch_depth_ = 0;
    int line_ = 0;
    int depth_ = 0;
    std::size_t data_pointer_ = 0;
    std::uint16_t def_seg_;
    std::uint8_t attribute_ = 0x07;
    std::uint32_t rnd_seed_ = 0x50000;
    std::unique_ptr<Media> media_;
    bool traps_on_ = false;  // a trap is on or stopped: statements look for events
    double rnd_last_ = 0;
};

}  // namespace keel::basic
