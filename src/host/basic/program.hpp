#pragma once
// A parsed program, ready to run: every name resolved to a slot, every
// expression typed, every block turned into jumps, and all of it in flat
// arrays that hold no pointers of their own.
//
// How a statement is represented
//   Each procedure's code is an array of Stmt (20 bytes), one for each
//   statement the program executes and charges machine time for. A Stmt
//   names its operation (St), its source line, a jump target where it has
//   one, and its arguments: `count` consecutive expression nodes from
//   `first` in Program::nodes (an argument left out is a node of
//   Op::kOmitted). `index` and `flag` carry what the operation needs
//   besides (a slot, a procedure, a routine, a count of PRINT items).
//
//   An expression is a tree of Node (24 bytes) in Program::nodes: a node's
//   children are the `count` consecutive nodes from `first`, so an operator
//   and its operands never point anywhere but into that one array. Every
//   node knows the type of its value (`ty`, `size`, `record`) and, for
//   operators, the type they compute in (`work`); the interpreter picks
//   its integer or floating path from these and never looks anything up by
//   name. Texts of string literals live once in Program::texts.
//
//   The parser builds each statement as a small tree (parser_internal.hpp)
//   and lowers it to this form as soon as the statement is complete
//   (parse_lower.cpp), so that a long program never holds more than one
//   statement's tree.
//
// How to add a statement
//   1. an St below; 2. its parser (parse_statements.cpp has the table of
//   statement keywords), which fills a parse-tree Stmt: args, target,
//   slot, fn, flag; 3. its lowering, if it needs more than the common
//   fields (parse_lower.cpp); 4. its case in Interpreter::execute
//   (interpreter.cpp), reading its arguments with args(s)[i] and
//   evaluating them with num/integer/str/place.
// A built-in function is a Builtin below, a row in parse_builtins.cpp, and
// its case in run_builtins.cpp.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame/registry.hpp"

namespace keel::basic {

// INTEGER, LONG, SINGLE, DOUBLE, STRING, STRING * n, a TYPE record.
enum class Ty : std::uint8_t { kInt, kLng, kSng, kDbl, kStr, kFix, kRec };

struct Type {
    Ty ty = Ty::kSng;
    std::uint16_t size = 4;  // bytes the variable occupies
    std::int16_t record = -1;
    bool numeric() const { return ty <= Ty::kDbl; }
    bool string() const { return ty == Ty::kStr || ty == Ty::kFix; }
    friend bool operator==(const Type&, const Type&) = default;
};
Type scalar_type(Ty ty);
inline bool is_integer(Ty ty) {
    return ty == Ty::kInt || ty == Ty::kLng;
}

struct Field {
    std::string name;
    Type type;
    std::uint16_t offset;
};
struct RecordType {
    std::string name;
    std::vector<Field> fields;
    std::uint16_t size = 0;
};

// Where a variable's address is kept: in the module's frame or the running
// procedure's.
enum class Scope : std::uint8_t { kGlobal, kLocal };
struct Slot {
    Scope scope = Scope::kGlobal;
    std::uint16_t index = 0;
};

enum class Op : std::uint8_t {
    kNumber,
    kText,  // literals
    kVar,
    kElement,
    kField,  // places: a scalar, an array element, a field of a place
    kNeg,
    kNot,
    kAdd,
    kSub,
    kMul,
    kDiv,
    kIDiv,
    kMod,
    kPow,
    kEq,
    kNe,
    kLt,
    kLe,
    kGt,
    kGe,
    kAnd,
    kOr,
    kXor,
    kEqv,
    kImp,
    kConcat,
    kBuiltin,       // index: a Builtin
    kCallFunction,  // index: a procedure of the program
    kCallLibrary,   // index: the library's FUNCTION in Program::routines
    kForTest,       // args: counter, limit, step
    kWholeArray,    // a() as an argument
    kOmitted,       // an argument left out
};

// Operators whose value is always an integer, whatever their operands:
// integer division and MOD, the logical operators, comparisons, FOR's test.
inline bool integer_valued(Op op) {
    return (op >= Op::kIDiv && op <= Op::kMod) || (op >= Op::kEq && op <= Op::kImp) || op == Op::kNot ||
           op == Op::kForTest;
}

struct Node {
    static constexpr std::uint8_t kParenthesized = 1;  // (x): passed by value
    static constexpr std::uint8_t kLocal = 2;          // the slot is the procedure's
    // An integer value computed exactly in 32 bits (an INTEGER or LONG
    // variable, an integral constant, integer operators over such values).
    static constexpr std::uint8_t kExact = 4;
    // Evaluating it calls nothing (no FUNCTION, no routine of the library),
    // so it cannot change a string that was read before it.
    static constexpr std::uint8_t kPure = 8;

    Op op = Op::kOmitted;
    Ty ty = Ty::kSng;    // the value's type (kFix reads as a string)
    Ty work = Ty::kSng;  // the type an operator computes in
    std::uint8_t flags = 0;
    std::uint16_t size = 0;  // bytes of the value's type
    std::int16_t record = -1;
    std::uint32_t first = 0;  // children: count nodes from first
    std::uint16_t count = 0;
    // kVar, kElement, kWholeArray: the slot's index; kField: the field's
    // offset; kBuiltin, kCallFunction, kCallLibrary: which one.
    std::uint16_t index = 0;
    union {
        double number = 0;  // kNumber
        struct {
            std::uint32_t at, length;  // kText: in Program::texts
        } text;
    };

    Type type() const { return Type{ty, size, record}; }
    Slot slot() const { return Slot{flags & kLocal ? Scope::kLocal : Scope::kGlobal, index}; }
    bool omitted() const { return op == Op::kOmitted; }
    bool is_place() const {
        return !(flags & kParenthesized) && (op == Op::kVar || op == Op::kElement || op == Op::kField);
    }
};
static_assert(sizeof(Node) == 24);

enum class St : std::uint8_t {
    kAssign,       // args[0] place, args[1] value
    kPrint,        // args: the values; index: items, from target in Program::print_items
    kJump,         // target
    kJumpIfFalse,  // args[0], target
    kNext,         // NEXT of FOR: args counter, limit, step; target: the loop's body
    kGosub,
    kReturn,
    kEnd,  // END, SYSTEM: code 0; flag: the end of the module's code, not a statement
    kStop,
    kCallSub,        // index: procedure; args
    kCallLibrary,    // index: routine in Program::routines (flag), or name in Program::unknown_subs; args
    kCallInterrupt,  // fn: 0 INTERRUPT, 1 INTERRUPTX, 2 INT86OLD, 3 INT86XOLD; args: number, in, out
    kDim,            // slot, bounds (pairs), flag: dynamic; fn: REDIM
    kErase,
    kSwap,
    kRead,
    kRestore,
    kRandomize,  // args: optional seed
    kSleep,
    kDefSeg,
    kPoke,
    kOut,
    kMidAssign,  // place, start, [length], value
    kCls,
    kLocate,
    kColor,
    kScreen,
    kWidth,
    kViewPrint,
    kExitProc,
    kBeep,
    kSound,         // SOUND: args frequency, duration
    kPlay,          // args[0]: the music string
    kOnEvent,       // ON event(n) GOSUB: fn an Event; args[0] n; target the handler (-1: GOSUB 0)
    kEventControl,  // event(n) ON/OFF/STOP: fn an Event; index an EventAction; args[0] n, if any
    kGraphics,      // fn: a GraphicsOp; index: its GraphicsFlags; args as the op has them
    // Files and devices (run_files.cpp); a file number is args[0] where
    // the statement has one.
    kOpen,   // file, number, LEN (or omitted), old form's mode (or omitted); fn: FileMode; index: ACCESS |
             // LOCK
    kClose,  // numbers (none: every file); flag: RESET
    kWrite,  // flag: args[0] is a file number; the values
    kInput,  // flag: from a file (args[0]); else args[0] the prompt (or omitted), fn: InputFlags; the places
    kLineInput,  // as kInput, one string place
    kGetPut,     // number, position (or omitted), variable (or omitted); fn: 0 GET, 1 PUT
    kField,      // number, then pairs of width and string variable
    kLset,       // place, value; fn: 0 LSET, 1 RSET
    kSeek,       // number, position
    kFileOp,     // fn: FileOp; its names
    kFileWidth,  // WIDTH of a file (fn 0, args[0] its number), a device (1, its name) or LPRINT (2); args[1]
                 // the width
    kOnError,    // target: the handler, or -1 (ON ERROR GOTO 0)
    kResume,     // fn: 0 the statement again, 1 NEXT, 2 the label in target
    kError,      // args: the error number
    kOnJump,     // ON n GOTO/GOSUB (flag): args[0] n; fn labels, from target in Program::jump_table
    kEnviron,    // args: the string
    kSetClock,   // DATE$ = (fn 0), TIME$ = (fn 1); args: the text
    kWait,       // args: port, and, [xor]
    kTrace,      // TRON (flag), TROFF
    kClear,      // CLEAR: every variable of the module empty, every array erased
    kKey,        // KEY ON (fn 0), OFF (1), LIST (2); KEY n, text (3): args n, text
    kChain,      // CHAIN (fn 0) or RUN (fn 1) args[0] the file; RUN of none (fn 2): again, from target
    kNop,
};

// The events a program traps.
enum class Event : std::uint8_t { kTimer, kKey, kPlay, kCom, kPen, kStrig };
enum class EventAction : std::uint8_t { kOn, kOff, kStop };

// The graphics statements and the arguments each lowers to (an argument
// left out is an omitted node).
enum class GraphicsOp : std::uint8_t {
    kPset,
    kPreset,        // x, y, colour
    kLine,          // x1, y1 (omitted without a start), x2, y2, colour, style
    kCircle,        // x, y, radius, colour, start, end, aspect
    kPaint,         // x, y, paint (colour or tile string), border, background
    kDraw,          // the command string
    kView,          // x1, y1, x2, y2, fill, border; none: the whole screen
    kWindow,        // x1, y1, x2, y2; none: pixel coordinates again
    kPalette,       // attribute, colour; none: the default palette
    kPaletteUsing,  // an array element
    kGet,           // x1, y1, x2, y2, array (element, or the whole array)
    kPut,           // x, y, array; the action in the flags
    kPcopy,         // source page, destination page
    kBsave,         // file, offset, length
    kBload,         // file, offset
};
namespace graphics_flags {
constexpr std::uint16_t kStep = 1, kStep2 = 2, kBox = 4, kFill = 8, kScreen = 16;
// PUT's action, in bits 8-10: PSET, PRESET, AND, OR, XOR (the default).
constexpr int kActionShift = 8;
}  // namespace graphics_flags

// PRINT's kinds, in Stmt::fn: to a file (args[0] its number) or to the
// printer, and with USING (the format the next argument).
namespace print_form {
constexpr std::uint8_t kFile = 1, kUsing = 2, kPrinter = 4;
}
// INPUT's forms, in Stmt::fn: `INPUT ;` keeps the cursor on the line, and a
// prompt followed by a comma is shown without "? ".
namespace input_form {
constexpr std::uint8_t kStayOnLine = 1, kNoQuestion = 2;
}
// OPEN's modes, in Stmt::fn, as FILEATTR numbers them; kByLetter: the old
// form, its mode a string argument.
enum class FileMode : std::uint8_t {
    kInput = 1,
    kOutput = 2,
    kRandom = 4,
    kAppend = 8,
    kBinary = 32,
    kByLetter = 0
};
// OPEN's ACCESS and LOCK clauses, in Stmt::index: bits 0-1 the access
// asked (0 none given), bits 4-6 the sharing mode plus one (0 none given).
namespace open_clause {
constexpr std::uint16_t kAccessRead = 1, kAccessWrite = 2, kAccessReadWrite = 3, kAccessMask = 3;
constexpr std::uint16_t kLockShift = 4, kLockMask = 7;
}  // namespace open_clause
// The statements on names of files and folders, in Stmt::fn.
enum class FileOp : std::uint8_t { kKill, kName, kMkdir, kRmdir, kChdir, kFiles };

// PRINT items: an expression, or a separator.
enum class PrintItem : std::uint8_t { kValue, kSemicolon, kComma, kTab, kSpc };

struct Stmt {
    St op = St::kNop;
    bool flag = false;
    std::uint8_t fn = 0;
    std::uint8_t scope = 0;  // of the slot in index (a Scope)
    std::int32_t line = 0;
    std::int32_t target = -1;
    std::uint32_t first = 0;  // arguments: count nodes from first
    std::uint16_t count = 0;
    std::uint16_t index = 0;

    Slot slot() const { return Slot{static_cast<Scope>(scope), index}; }
};
static_assert(sizeof(Stmt) == 20);

// A declared array: its element type and the number of subscripts.
struct ArrayDecl {
    std::string name;
    Type element;
    int dims = 0;
    bool is_param = false;
};

struct Param {
    Type type;
    bool is_array = false;
    Slot slot;
};

struct Procedure {
    std::string name;
    bool is_function = false;
    bool is_static = false;
    bool defined = false;
    bool is_def_fn = false;  // DEF FN: arguments by value, the module's variables

    Type result;  // FUNCTION
    Slot result_slot;
    std::vector<Param> params;
    std::vector<Type> locals;       // local scalar slots (parameters first)
    std::vector<ArrayDecl> arrays;  // local array slots
    std::vector<Stmt> code;
    int line = 0;
};

struct DataItem {
    std::string text;
    bool quoted;
};

// A variable of COMMON: a module scalar or array slot.
struct Common {
    Type type;
    std::uint16_t slot;
    bool is_array;
};

// A line number written at the start of a line, and the source place of
// its line (ERL).
struct LineNumber {
    std::int32_t place;
    std::int32_t number;
};

struct Program {
    std::string file;
    std::vector<std::string> files;  // by the file index of a source place: the program's, then its includes
    std::vector<RecordType> records;
    std::vector<Type> globals;  // module-level scalar slots
    std::vector<ArrayDecl> global_arrays;
    std::vector<Procedure> procs;  // procs[0] is the module-level code
    std::vector<DataItem> data;
    std::vector<std::string> unknown_subs;  // names CALLed that nothing defines
    std::vector<Node> nodes;                // every expression
    std::string texts;                      // the texts of string literals
    std::vector<PrintItem> print_items;
    std::vector<const Routine*> routines;  // the library routines called
    std::vector<LineNumber> line_numbers;  // in the order of the source
    std::vector<std::int32_t> jump_table;  // the statements ON ... GOTO and ON ... GOSUB go to
    int option_base = 0;                   // the lower bound of an array's subscripts where none is given
    std::vector<Common> common;            // COMMON's variables, in their order: what CHAIN passes on

    std::span<const Node> args(const Stmt& s) const { return {nodes.data() + s.first, s.count}; }
    std::span<const Node> args(const Node& e) const { return {nodes.data() + e.first, e.count}; }
    std::string_view text(const Node& e) const {
        return std::string_view(texts).substr(e.text.at, e.text.length);
    }
    // "FILE:LINE" of a source place ("FILE" for none).
    std::string where(int place) const;
    // Bytes the program's representation holds on the heap and in itself.
    std::size_t bytes() const;
};

// The built-in functions.
enum class Builtin : std::uint8_t {
    kAbs,
    kSgn,
    kInt,
    kFix,
    kCint,
    kClng,
    kCsng,
    kCdbl,
    kSqr,
    kRnd,
    kLen,
    kAsc,
    kChr,
    kSpace,
    kStringFn,
    kLeft,
    kRight,
    kMid,
    kInstr,
    kLcase,
    kUcase,
    kLtrim,
    kRtrim,
    kStr,
    kVal,
    kHex,
    kOct,
    kMki,
    kCvi,
    kMkl,
    kCvl,
    kVarptr,
    kVarseg,
    kSadd,
    kPeek,
    kInp,
    kLbound,
    kUbound,
    kInkey,
    kTimer,
    kDate,
    kTime,
    kSin,
    kCos,
    kTan,
    kAtn,
    kLog,
    kExp,
    kFre,
    kPoint,
    kPmap,
    // Files (run_files.cpp) and the conversions of their records.
    kEof,
    kLof,
    kLoc,
    kSeekFn,
    kFreefile,
    kFileattr,
    kInputFn,
    kMks,
    kMkd,
    kCvs,
    kCvd,
    kMksmbf,
    kMkdmbf,
    kCvsmbf,
    kCvdmbf,
    kErr,
    kErl,
    kErdev,
    kErdevText,
    kCsrlin,
    kPos,
    kScreen,
    kCommand,
    kEnviron,
    kVarptrText,
};

}  // namespace keel::basic
