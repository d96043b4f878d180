#pragma once
// A parsed program, ready to run: every name resolved to a slot, every
// expression typed, every block turned into jumps inside a flat list of
// statements per procedure.

#include <cstdint>
#include <memory>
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
    kNumber, kText,               // literals
    kVar, kElement, kField,       // places: a scalar, an array element, a field of a place
    kNeg, kNot,
    kAdd, kSub, kMul, kDiv, kIDiv, kMod, kPow,
    kEq, kNe, kLt, kLe, kGt, kGe,
    kAnd, kOr, kXor, kEqv, kImp,
    kConcat,
    kBuiltin,                     // fn: a Builtin
    kCallFunction,                // fn: a procedure of the program
    kCallLibrary,                 // routine: the library's FUNCTION
    kForTest,                     // args: counter, limit, step
    kWholeArray,                  // a() as an argument
};

struct Expr;
using ExprP = std::unique_ptr<Expr>;
struct Expr {
    Op op;
    Type type;          // the value's type (kFix reads as a string)
    Ty work = Ty::kSng; // the type an operator computes in
    int line = 0;
    double number = 0;
    std::string text;
    Slot slot;          // kVar, kElement (array slot), kWholeArray
    std::uint16_t offset = 0;  // kField
    int fn = 0;
    const Routine* routine = nullptr;
    std::vector<ExprP> args;

    bool parenthesized = false;  // (x): passed by value
    int depth = 1;               // of the tree below, bounded by the parser

    bool is_place() const { return !parenthesized && (op == Op::kVar || op == Op::kElement || op == Op::kField); }
};

enum class St : std::uint8_t {
    kAssign,        // args[0] place, args[1] value
    kPrint,         // items
    kJump,          // target
    kJumpIfFalse,   // args[0], target
    kGosub, kReturn,
    kEnd,           // END, SYSTEM: code 0
    kStop,
    kCallSub,       // proc, args
    kCallLibrary,   // routine, args
    kCallInterrupt, // fn: 0 INTERRUPT, 1 INTERRUPTX; args: number, in, out
    kDim,           // slot, bounds (pairs), flag: dynamic/redim
    kErase,
    kSwap,
    kRead, kRestore,
    kRandomize,     // args: optional seed
    kSleep,
    kDefSeg, kPoke, kOut,
    kMidAssign,     // place, start, [length], value
    kCls, kLocate, kColor, kScreen, kWidth,
    kExitProc,
    kNop,
};

// PRINT items: an expression, or a separator.
enum class PrintItem : std::uint8_t { kValue, kSemicolon, kComma, kTab, kSpc };

struct Stmt {
    St op;
    int line = 0;
    int target = -1;
    int proc = -1;
    int fn = 0;
    bool flag = false;
    Slot slot;
    const Routine* routine = nullptr;
    std::vector<ExprP> args;        // nullptr for an omitted argument
    std::vector<PrintItem> items;   // kPrint: one item per entry, values take args in order
};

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
    Type result;                 // FUNCTION
    Slot result_slot;
    std::vector<Param> params;
    std::vector<Type> locals;    // local scalar slots (parameters first)
    std::vector<ArrayDecl> arrays;  // local array slots
    std::vector<Stmt> code;
    int line = 0;
};

struct DataItem {
    std::string text;
    bool quoted;
};

struct Program {
    std::string file;
    std::vector<RecordType> records;
    std::vector<Type> globals;       // module-level scalar slots
    std::vector<ArrayDecl> global_arrays;
    std::vector<Procedure> procs;    // procs[0] is the module-level code
    std::vector<DataItem> data;
    std::vector<std::string> unknown_subs;  // names CALLed that nothing defines
};

// The built-in functions.
enum class Builtin : std::uint8_t {
    kAbs, kSgn, kInt, kFix, kCint, kClng, kCsng, kCdbl, kSqr, kRnd, kLen, kAsc, kChr, kSpace, kStringFn,
    kLeft, kRight, kMid, kInstr, kLcase, kUcase, kLtrim, kRtrim, kStr, kVal, kHex, kOct, kMki, kCvi, kMkl,
    kCvl, kVarptr, kVarseg, kSadd, kPeek, kInp, kLbound, kUbound, kInkey, kTimer, kDate, kTime,
    kSin, kCos, kTan, kAtn, kLog, kExp,
};

}  // namespace keel::basic
