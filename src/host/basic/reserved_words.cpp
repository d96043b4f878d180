// Every reserved word of QuickBASIC 4.5, in one list: how the lexer
// gives it (a keyword, or a name that the parser's table of built-in
// functions looks up) and whether the runner carries it out. A word the
// runner does not carry out stops the program before it runs, with
// "Feature not supported: WORD" and its line; a new statement or function
// flips its row to true (and, for a statement, gets its parser).

#include "host/basic/reserved_words.hpp"

#include <algorithm>
#include <iterator>

namespace keel::basic {
namespace {

using Use = ReservedWord::Use;

// In alphabetical order (find_reserved searches it so).
constexpr ReservedWord kReservedWords[] = {
    {"ABS", Use::kFunction, true},       {"ACCESS", Use::kStatement, false},
    {"ALIAS", Use::kStatement, false},   {"AND", Use::kStatement, true},
    {"ANY", Use::kStatement, true},      {"APPEND", Use::kStatement, false},
    {"AS", Use::kStatement, true},       {"ASC", Use::kFunction, true},
    {"ATN", Use::kFunction, true},       {"BASE", Use::kStatement, false},
    {"BEEP", Use::kStatement, false},    {"BINARY", Use::kStatement, false},
    {"BLOAD", Use::kStatement, false},   {"BSAVE", Use::kStatement, false},
    {"BYVAL", Use::kStatement, true},    {"CALL", Use::kStatement, true},
    {"CALLS", Use::kStatement, false},   {"CASE", Use::kStatement, true},
    {"CDBL", Use::kFunction, true},      {"CDECL", Use::kStatement, false},
    {"CHAIN", Use::kStatement, false},   {"CHDIR", Use::kStatement, false},
    {"CHR$", Use::kFunction, true},      {"CINT", Use::kFunction, true},
    {"CIRCLE", Use::kStatement, false},  {"CLEAR", Use::kStatement, false},
    {"CLNG", Use::kFunction, true},      {"CLOSE", Use::kStatement, false},
    {"CLS", Use::kStatement, true},      {"COLOR", Use::kStatement, true},
    {"COM", Use::kStatement, false},     {"COMMAND$", Use::kFunction, false},
    {"COMMON", Use::kStatement, false},  {"CONST", Use::kStatement, true},
    {"COS", Use::kFunction, true},       {"CSNG", Use::kFunction, true},
    {"CSRLIN", Use::kFunction, false},   {"CVD", Use::kFunction, false},
    {"CVDMBF", Use::kFunction, false},   {"CVI", Use::kFunction, true},
    {"CVL", Use::kFunction, true},       {"CVS", Use::kFunction, false},
    {"CVSMBF", Use::kFunction, false},   {"DATA", Use::kStatement, true},
    {"DATE$", Use::kFunction, true},     {"DECLARE", Use::kStatement, true},
    {"DEF", Use::kStatement, true},      {"DEFDBL", Use::kStatement, true},
    {"DEFINT", Use::kStatement, true},   {"DEFLNG", Use::kStatement, true},
    {"DEFSNG", Use::kStatement, true},   {"DEFSTR", Use::kStatement, true},
    {"DIM", Use::kStatement, true},      {"DO", Use::kStatement, true},
    {"DOUBLE", Use::kStatement, true},   {"DRAW", Use::kStatement, false},
    {"ELSE", Use::kStatement, true},     {"ELSEIF", Use::kStatement, true},
    {"END", Use::kStatement, true},      {"ENVIRON", Use::kStatement, false},
    {"ENVIRON$", Use::kFunction, false}, {"EOF", Use::kFunction, false},
    {"EQV", Use::kStatement, true},      {"ERASE", Use::kStatement, true},
    {"ERDEV", Use::kFunction, true},     {"ERDEV$", Use::kFunction, true},
    {"ERL", Use::kFunction, true},       {"ERR", Use::kFunction, true},
    {"ERROR", Use::kStatement, true},    {"EXIT", Use::kStatement, true},
    {"EXP", Use::kFunction, true},       {"FIELD", Use::kStatement, false},
    {"FILEATTR", Use::kFunction, false}, {"FILES", Use::kStatement, false},
    {"FIX", Use::kFunction, true},       {"FOR", Use::kStatement, true},
    {"FRE", Use::kFunction, false},      {"FREEFILE", Use::kFunction, false},
    {"FUNCTION", Use::kStatement, true}, {"GET", Use::kStatement, false},
    {"GOSUB", Use::kStatement, true},    {"GOTO", Use::kStatement, true},
    {"HEX$", Use::kFunction, true},      {"IF", Use::kStatement, true},
    {"IMP", Use::kStatement, true},      {"INKEY$", Use::kFunction, true},
    {"INP", Use::kFunction, true},       {"INPUT", Use::kStatement, false},
    {"INPUT$", Use::kFunction, false},   {"INSTR", Use::kFunction, true},
    {"INT", Use::kFunction, true},       {"INTEGER", Use::kStatement, true},
    {"IOCTL", Use::kStatement, false},   {"IOCTL$", Use::kFunction, false},
    {"IS", Use::kStatement, true},       {"KEY", Use::kStatement, false},
    {"KILL", Use::kStatement, false},    {"LBOUND", Use::kFunction, true},
    {"LCASE$", Use::kFunction, true},    {"LEFT$", Use::kFunction, true},
    {"LEN", Use::kFunction, true},       {"LET", Use::kStatement, true},
    {"LINE", Use::kStatement, false},    {"LIST", Use::kStatement, false},
    {"LOC", Use::kFunction, false},      {"LOCAL", Use::kStatement, false},
    {"LOCATE", Use::kStatement, true},   {"LOCK", Use::kStatement, false},
    {"LOF", Use::kFunction, false},      {"LOG", Use::kFunction, true},
    {"LONG", Use::kStatement, true},     {"LOOP", Use::kStatement, true},
    {"LPOS", Use::kFunction, false},     {"LPRINT", Use::kStatement, false},
    {"LSET", Use::kStatement, false},    {"LTRIM$", Use::kFunction, true},
    {"MID$", Use::kFunction, true},      {"MKD$", Use::kFunction, false},
    {"MKDIR", Use::kStatement, false},   {"MKDMBF$", Use::kFunction, false},
    {"MKI$", Use::kFunction, true},      {"MKL$", Use::kFunction, true},
    {"MKS$", Use::kFunction, false},     {"MKSMBF$", Use::kFunction, false},
    {"MOD", Use::kStatement, true},      {"NAME", Use::kStatement, false},
    {"NEXT", Use::kStatement, true},     {"NOT", Use::kStatement, true},
    {"OCT$", Use::kFunction, true},      {"OFF", Use::kStatement, false},
    {"ON", Use::kStatement, true},       {"OPEN", Use::kStatement, false},
    {"OPTION", Use::kStatement, false},  {"OR", Use::kStatement, true},
    {"OUT", Use::kStatement, true},      {"OUTPUT", Use::kStatement, false},
    {"PAINT", Use::kStatement, false},   {"PALETTE", Use::kStatement, false},
    {"PCOPY", Use::kStatement, false},   {"PEEK", Use::kFunction, true},
    {"PEN", Use::kStatement, false},     {"PLAY", Use::kStatement, false},
    {"PMAP", Use::kFunction, false},     {"POINT", Use::kFunction, false},
    {"POKE", Use::kStatement, true},     {"POS", Use::kFunction, false},
    {"PRESET", Use::kStatement, false},  {"PRINT", Use::kStatement, true},
    {"PSET", Use::kStatement, false},    {"PUT", Use::kStatement, false},
    {"RANDOM", Use::kStatement, false},  {"RANDOMIZE", Use::kStatement, true},
    {"READ", Use::kStatement, true},     {"REDIM", Use::kStatement, true},
    {"REM", Use::kStatement, true},      {"RESET", Use::kStatement, false},
    {"RESTORE", Use::kStatement, true},  {"RESUME", Use::kStatement, true},
    {"RETURN", Use::kStatement, true},   {"RIGHT$", Use::kFunction, true},
    {"RMDIR", Use::kStatement, false},   {"RND", Use::kFunction, true},
    {"RSET", Use::kStatement, false},    {"RTRIM$", Use::kFunction, true},
    {"RUN", Use::kStatement, false},     {"SADD", Use::kFunction, true},
    {"SCREEN", Use::kStatement, true},   {"SEEK", Use::kStatement, false},
    {"SEG", Use::kStatement, true},      {"SELECT", Use::kStatement, true},
    {"SETMEM", Use::kFunction, false},   {"SGN", Use::kFunction, true},
    {"SHARED", Use::kStatement, true},   {"SHELL", Use::kStatement, false},
    {"SIGNAL", Use::kStatement, false},  {"SIN", Use::kFunction, true},
    {"SINGLE", Use::kStatement, true},   {"SLEEP", Use::kStatement, true},
    {"SOUND", Use::kStatement, false},   {"SPACE$", Use::kFunction, true},
    {"SPC", Use::kFunction, true},       {"SQR", Use::kFunction, true},
    {"STATIC", Use::kStatement, true},   {"STEP", Use::kStatement, true},
    {"STICK", Use::kFunction, false},    {"STOP", Use::kStatement, true},
    {"STR$", Use::kFunction, true},      {"STRIG", Use::kStatement, false},
    {"STRING", Use::kStatement, true},   {"STRING$", Use::kFunction, true},
    {"SUB", Use::kStatement, true},      {"SWAP", Use::kStatement, true},
    {"SYSTEM", Use::kStatement, true},   {"TAB", Use::kFunction, true},
    {"TAN", Use::kFunction, true},       {"THEN", Use::kStatement, true},
    {"TIME$", Use::kFunction, true},     {"TIMER", Use::kFunction, true},
    {"TO", Use::kStatement, true},       {"TROFF", Use::kStatement, false},
    {"TRON", Use::kStatement, false},    {"TYPE", Use::kStatement, true},
    {"UBOUND", Use::kFunction, true},    {"UCASE$", Use::kFunction, true},
    {"UEVENT", Use::kStatement, false},  {"UNLOCK", Use::kStatement, false},
    {"UNTIL", Use::kStatement, true},    {"USING", Use::kStatement, false},
    {"VAL", Use::kFunction, true},       {"VARPTR", Use::kFunction, true},
    {"VARPTR$", Use::kFunction, false},  {"VARSEG", Use::kFunction, true},
    {"VIEW", Use::kStatement, false},    {"WAIT", Use::kStatement, false},
    {"WEND", Use::kStatement, true},     {"WHILE", Use::kStatement, true},
    {"WIDTH", Use::kStatement, true},    {"WINDOW", Use::kStatement, false},
    {"WRITE", Use::kStatement, false},   {"XOR", Use::kStatement, true},
};

}  // namespace

// Finds a word's row by binary search and an exact match. The word has to come in upper case with
// its suffix: "print" finds nothing, nor does "CHR", though "CHR$" has a row. The suffix also
// tells apart pairs that are both reserved, such as STRING, a keyword, and STRING$, a function.
// Null means only that the word has no row; a word the runner lacks still gives one, with
// implemented false, so a caller tests the two apart. The pointer leads into the constant table,
// valid for the whole run and not the caller's to free.
const ReservedWord* find_reserved(std::string_view word) {
    // lower_bound gives the first row not less than the word, in about eight comparisons for some
    // two hundred rows. It needs the rows sorted as string_view compares them: by character code,
    // a prefix before the longer word. So '$' (0x24) sorts before the letters, which puts MKD$
    // before MKDIR, and ENVIRON comes just before ENVIRON$. A new row has to go in by that order;
    // one out of place can make the search miss it or its neighbours, as if they were not
    // reserved, with no error from the compiler.
    const auto* it = std::lower_bound(std::begin(kReservedWords), std::end(kReservedWords), word,
                                      [](const ReservedWord& r, std::string_view w) { return r.word < w; });
    // The search gives a position, not a match, so both tests are needed. A word above the last
    // row, such as "ZOO" after XOR, gives the end of the table, which must not be read; that is
    // why the end is tested first. Any other word without a row lands on the next one in order:
    // "COLOUR" stops at COM, and an empty word at ABS. Comparing the whole word turns these into
    // null.
    return it != std::end(kReservedWords) && it->word == word ? it : nullptr;
}

// Gives the whole table for callers that go through every word instead of asking for one. The rows
// come in the search order of find_reserved, keywords and functions mixed, those with implemented
// false among them, so a caller that wants one kind filters by use or implemented. The span is a
// view, not a copy: it costs nothing to pass on, its rows cannot be changed through it, and it
// stays valid for the whole run.
std::span<const ReservedWord> reserved_words() {
    // The span takes its length from the array's type, so a row added to or taken from the table
    // needs no count changed here or in find_reserved, which uses begin and end of the same array.
    return kReservedWords;
}

}  // namespace keel::basic
