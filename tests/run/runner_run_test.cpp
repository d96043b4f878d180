// The runner's errors and exit statuses, calls into the library with
// QuickBASIC's argument passing, CALL INTERRUPT(X), keys from --keys, the
// screen statements and the screen dump.

#include <gmock/gmock.h>

#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "support/png_file.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using testing::run_basic;
using testing::run_with;
using testing::RunResult;
using testing::runner_options;
using ::testing::HasSubstr;

// Runs small BASIC programs inside the test process and checks their output, their error message
// and their exit status. Simple cases go through run_basic; those that need a hook, a device, a
// script or a screen fill in RunOptions and call run_with, where o.prepare changes the machine
// before the program starts. What prepare installs by reference belongs to the test and has to
// outlive the run. Status 2 means the input was refused, 3 a run-time error, 4 a machine fault, 5
// missing input and 6 a restart.
struct ErrorCase {
    const char* source;
    int status;
    const char* err;
};

TEST(RunnerErrors, StopWithQuickBasicMessageLineAndStatus) {
    // Some rows depend on QuickBASIC's arithmetic: 32767 + 1 overflows because both operands are
    // INTEGER, the FOR loop because its counter has to pass 32767 to end, and 5 MOD 0.4 divides by
    // zero because MOD rounds 0.4 to 0. A wrong argument for CRC1 is a run-time error in a CALL,
    // status 3, but is refused with status 2 in a DECLARE.
    const ErrorCase cases[] = {
        {"PRINT 32767 + 1", 3, "T.BAS:1: Overflow\n"},
        {"x% = 40000", 3, "T.BAS:1: Overflow\n"},
        {"x& = 2147483647: x& = x& + 1", 3, "T.BAS:1: Overflow\n"},
        {"x% = -32768: PRINT -x%", 3, "T.BAS:1: Overflow\n"},
        {"FOR i% = 32760 TO 32767: NEXT", 3, "T.BAS:1: Overflow\n"},
        {"PRINT 1\nPRINT 1 / 0", 3, "T.BAS:2: Division by zero\n"},
        {"PRINT 5 \\ 0", 3, "T.BAS:1: Division by zero\n"},
        {"PRINT 5 MOD 0.4", 3, "T.BAS:1: Division by zero\n"},
        {"DIM a(5)\na(6) = 1", 3, "T.BAS:2: Subscript out of range\n"},
        {"DIM b(1 TO 2, 3)\nPRINT b(0, 1)", 3, "T.BAS:2: Subscript out of range\n"},
        {"RETURN", 3, "T.BAS:1: RETURN without GOSUB\n"},
        {"READ a\nDATA abc", 3, "T.BAS:1: Syntax error\n"},
        {"READ a, b\nDATA 1", 3, "T.BAS:1: Out of DATA\n"},
        {"PRINT SQR(-1)", 3, "T.BAS:1: Illegal function call\n"},
        {"PRINT CHR$(256)", 3, "T.BAS:1: Illegal function call\n"},
        {"PRINT MID$(\"a\", 0)", 3, "T.BAS:1: Illegal function call\n"},
        {"DIM a(2)\nDIM a(3)", 3, "T.BAS:2: Array already dimensioned\n"},
        {"SUB r\nr\nEND SUB\nr", 3, "T.BAS:2: Out of stack space\n"},
        {"CALL NOSUCH(1)", 3, "T.BAS:1: Subprogram not defined: NOSUCH\n"},
        {"CALL CRC1(\"a\", h%)", 3,
         "T.BAS:1: Argument-count mismatch: CRC1 takes 3 arguments (STRING, INTEGER, INTEGER), not 2\n"},
        {"CALL CRC1(\"a\", h&, l%)", 3, "T.BAS:1: Parameter type mismatch: argument 2 of CRC1 must be INTEGER, not LONG\n"},
        {"CALL CHECKSUM(a(), s%)", 3, "T.BAS:1: Parameter type mismatch: argument 1 of CHECKSUM must be STRING, not array\n"},
        {"SUB s (a%)\nEND SUB\nx! = 1: s x!", 3, "T.BAS:3: Parameter type mismatch\n"},
        {"x$ = 5", 2, "T.BAS:1: Type mismatch\n"},
        {"PRINT \"a\" + 1", 2, "T.BAS:1: Type mismatch\n"},
        {"PRINT (", 2, "T.BAS:1: Expected: expression\n"},
        {"PRINT 1\nFOR i = 1 TO 2", 2, "T.BAS:2: FOR without NEXT\n"},
        {"IF 1 THEN\nPRINT", 2, "T.BAS:1: IF without END IF\n"},
        {"PRINT\nDO\nPRINT\n", 2, "T.BAS:2: DO without LOOP\n"},
        {"GOTO nowhere", 2, "T.BAS:1: Label not defined: NOWHERE\n"},
        {"DECLARE SUB CRC1 (a$, b%)", 2, "T.BAS:1: Argument-count mismatch: CRC1 takes 3 arguments\n"},
        {"DECLARE SUB CRC1 (a$, b&, c%)", 2, "T.BAS:1: Parameter type mismatch: argument 2 of CRC1 must be INTEGER\n"},
        {"x = 1 +* 2", 2, "T.BAS:1: Expected: expression\n"},
        {"PRINT 1\nNEXT", 2, "T.BAS:2: NEXT without FOR\n"},
        {"x = 1: LOOP", 2, "T.BAS:1: LOOP without DO\n"},
        {"CONST BIG = 1E20 AND 1", 2, "T.BAS:1: Overflow\n"},
        {"x = 1E39", 2, "T.BAS:1: Overflow\n"},
    };
    for (const ErrorCase& c : cases) {
        RunResult r = run_basic(c.source);
        EXPECT_EQ(r.status, c.status) << c.source;
        EXPECT_EQ(r.err, c.err) << c.source;
    }
}

TEST(RunnerErrors, DeepNestingIsRefusedNotOverflowed) {
    const std::string parens = "PRINT " + std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_EQ(run_basic(parens).status, 2);
    // Nothing is nested in this source, yet a chain of 5000 additions counts as too complex as
    // well.
    std::string sum = "x = 1";
    for (int i = 0; i < 5000; ++i) sum += " + 1";
    EXPECT_EQ(run_basic(sum).err, "T.BAS:1: Expression too complex\n");
    std::string ifs;
    for (int i = 0; i < 5000; ++i) ifs += "IF 1 THEN\n";
    EXPECT_EQ(run_basic(ifs).status, 2);
}

TEST(RunnerErrors, AnErrorInAProcedureNamesItsOwnLine) {
    RunResult r = run_basic("DECLARE FUNCTION f% ()\nPRINT f%\nFUNCTION f%\nk$ = INKEY$\nSLEEP\nEND FUNCTION");
    EXPECT_EQ(r.err, "T.BAS:5: waiting for a key, but no input is left\n");
    // The two pieces are legal alone, but 30000 + 3000 is 33000 characters, more than the 32767 a
    // string can hold.
    EXPECT_EQ(run_basic("s 1\nSUB s (a)\nb$ = STRING$(30000, \"x\") + STRING$(3000, \"y\")\nEND SUB").err,
              "T.BAS:3: String too long\n");
}

TEST(RunnerErrors, OutputBeforeAnErrorIsKept) {
    RunResult r = run_basic("PRINT \"before\"\nx% = 99999");
    EXPECT_EQ(r.out, "before\n");
    EXPECT_EQ(r.status, 3);
}

// A hook on int 21h as the library's exit-code filter is: it adds 40 to
// the exit code of 4Ch and chains to the DOS handler it replaced.
struct ExitCodeFilter final : NativeCode {
    // The handler that int 21h had before the hook. It has to be read before the vector is
    // replaced, or the filter would chain to itself.
    FarAddress dos;
    void run(Machine& m, Registers& r) override {
        // The code is changed before the call is passed on, since function 4Ch takes it from AL.
        // Other functions go through unchanged.
        if (r.ah() == 0x4C) r.set_al(static_cast<std::uint8_t>(r.al() + 40));
        m.execute(dos, r);
    }
};

// A program's end reaches DOS through int 21h: a hook there decides the
// status.
TEST(RunnerExit, EveryEndGoesThroughDosFunction4Ch) {
    // END and SYSTEM leave with 0, which the filter turns into 40; the division by zero leaves
    // with 3, which becomes 43.
    for (auto [source, status] : {std::pair{"END", 40}, std::pair{"x% = 1 / 0", 43}, std::pair{"SYSTEM", 40}}) {
        RunOptions o = runner_options(source);
        ExitCodeFilter filter;  // outlives the run's machine
        o.prepare = [&filter](Machine& m, Host&) {
            filter.dos = m.vector(0x21);
            m.set_vector(0x21, m.install_native(0x0C00, filter, "exit-code filter"));
        };
        EXPECT_EQ(run_with(o).status, status) << source;
    }
}

TEST(RunnerExit, AMachineFaultEndsWithStatus4) {
    // Nothing has been installed at vector 60h, so the call ends at address 0000:0000.
    RunResult r = run_basic("DIM r AS RegType\nCALL INTERRUPT(&H60, r, r)");
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "T.BAS:2: interrupt 60h reached 0000:0000, where there is no code\n");
}

// A function the machine does not have is named once on standard error
// and the run goes on; under --strict it is a machine fault.
TEST(RunnerExit, AnUnknownFunctionIsNamedOnceOrFaultsWhenStrict) {
    // The same unknown function is called three times, so a single line on standard error shows
    // that repeats are not reported.
    const char* source = "DIM r AS RegType\nFOR i% = 1 TO 3: r.ax = &H7F00: CALL INTERRUPT(&H21, r, r): NEXT\nPRINT \"on\"";
    RunResult r = run_basic(source);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "on\n");
    EXPECT_EQ(r.err, "keel: int 21h function 7Fh is not implemented\n");
    RunOptions o = runner_options(source);
    o.strict = true;
    r = run_with(o);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "T.BAS:2: int 21h function 7Fh is not implemented\n");
}

// ---- calls into the library ----

TEST(RunnerCalls, PassVariablesTemporariesAndFarElements) {
    RunResult r = run_basic(
        "CALL CRC1(\"123456789\", h%, l%): PRINT HEX$(h% * 256 + l%)\n"
        "'$DYNAMIC\n"
        "DIM f(5) AS INTEGER\n"
        "TYPE Rec\n  pad AS STRING * 3\n  sum AS INTEGER\nEND TYPE\n"
        "DIM r AS Rec, s AS STRING * 3\n"
        "CALL CHECKSUM(\"abc\", f(2)): PRINT f(2)\n"  // far element: copied back
        "CALL CHECKSUM(\"abc\", r.sum): PRINT r.sum\n"
        "s = \"abc\": CALL CHECKSUM(s, x%): PRINT x%\n"  // fixed string as a string
        "CALL CIPHER(s, \"k\"): PRINT s = \"abc\";: CALL CIPHER(s, \"k\"): PRINT s\n"
        "DECLARE SUB CHECKSUM (t$, n%)\n"
        "CHECKSUM \"ab\" + \"c\", y%: PRINT y%\n");
    EXPECT_EQ(r.err, "");
    // The CRC's high and low bytes together give 31C3. The checksum of "abc" is 97 + 98 + 99 =
    // 294, which leaves 38 modulo 256, and it comes out the same for the array element, the record
    // field and the plain variable. The 0 says that CIPHER changed s; the second call with the
    // same key brings "abc" back.
    EXPECT_EQ(r.out, "31C3\n 38 \n 38 \n 38 \n 0 abc\n 38 \n");
}

// Routines outside the library, to see what a call passes.
void see_array(Machine& m, ArrayRef a, IntegerRef segment, IntegerRef offset) {
    // The descriptor says where the elements lie. Both words go back to the program, which
    // compares them with its own VARSEG and VARPTR.
    const ArrayDescriptor d = a.descriptor(m);
    segment.set_word(m, d.data_segment);
    offset.set_word(m, d.data_offset);
}
// WordValue is a copy of the word and IntegerRef a place to write to. The sum is cut to 16 bits,
// so -1 gives 0.
void by_value(Machine& m, WordValue v, IntegerRef out) { out.set_word(m, static_cast<std::uint16_t>(v.value + 1)); }
// A routine that returns a value can stand in an expression, as TWICE(21) does below.
std::int16_t twice(Machine& m, IntegerRef n) { return static_cast<std::int16_t>(n.get(m) * 2); }
// Only the name and the module are given here; the parameters come from the signature of each C++
// function.
constexpr Routine kTestRoutines[] = {
    make_routine<&see_array>("SEEARRAY", Module::MISC),
    make_routine<&by_value>("BYVALUE", Module::MISC),
    make_routine<&twice>("TWICE", Module::MISC),
};

TEST(RunnerCalls, WholeArraysPassTheirRecordAndValuesPassByValue) {
    RunOptions o = runner_options(
        "'$DYNAMIC\nDIM a(1 TO 4) AS LONG\n"
        "CALL SEEARRAY(a(), s%, o%): PRINT s% = VARSEG(a(1)); o% = VARPTR(a(1)); s% = VARSEG(x%)\n"
        "'$STATIC\nDIM c(3) AS INTEGER\n"
        "CALL SEEARRAY(c(), s%, o%): PRINT s% = VARSEG(c(0)); o% = VARPTR(c(0)); s% = VARSEG(x%)\n"
        "v% = 6: CALL BYVALUE(v%, c(2)): CALL BYVALUE(-1, c(3)): PRINT c(2); c(3)\n"
        "PRINT TWICE(21); TWICE(v%)\n");
    o.extra_routines = kTestRoutines;
    RunResult r = run_with(o);
    EXPECT_EQ(r.err, "");
    // A true comparison prints -1. The dynamic array lies outside the segment of x%, hence the 0,
    // while the static one shares it. BYVALUE gives 6 + 1 = 7 and -1 + 1 = 0. TWICE(v%) is 12, so
    // v% still holds 6 after BYVALUE.
    EXPECT_EQ(r.out, "-1 -1  0 \n-1 -1 -1 \n 7  0 \n 42  12 \n");
}

TEST(RunnerCalls, InterruptXReachesAHandlerThroughTheVectorTable) {
    RunOptions o = runner_options(
        "DIM r AS RegTypeX\n"
        "r.ax = 5: r.si = 7: r.ds = -1: r.es = &H1234\n"
        "CALL INTERRUPTX(&H60, r, r)\n"
        "PRINT r.ax; HEX$(r.bx); \" \"; HEX$(r.cx); r.flags AND 1; r.si\n"
        "DIM q AS RegType\nq.ax = &H2A00: CALL INTERRUPT(&H21, q, q): PRINT q.cx\n");
    o.prepare = [](Machine& m, Host&) {
        m.set_vector(0x60, m.install_native(0x0C00, [](Machine&, Registers& r) {
            r.ax = static_cast<std::uint16_t>(r.ax + 1);
            // The segment registers are copied into bx and cx so that the program can print what
            // the handler received.
            r.bx = r.ds;
            r.cx = r.es;
            r.si = static_cast<std::uint16_t>(r.si * 2);
            // Carry is bit 0 of the flags, which the program reads with r.flags AND 1.
            r.set_carry(true);
        }, "user interrupt 60h"));
    };
    RunResult r = run_with(o);
    EXPECT_EQ(r.err, "");
    // ax is 5 + 1 and si is 7 * 2. The ds of -1 reached the handler as 2000h, the program's data
    // segment, while es arrived as the 1234h that was given. The second line is the year, which
    // DOS function 2Ah returns in CX.
    EXPECT_EQ(r.out, " 6 2000 1234 1  14 \n 1994 \n");
}

// ---- keys ----

TEST(RunnerKeys, ProgramsReadQueuedKeysInOrder) {
    RunResult r = run_basic(
        "FOR i = 1 TO 8\nDO: k$ = INKEY$: LOOP WHILE k$ = \"\"\nPRINT LEN(k$); ASC(RIGHT$(k$, 1));\nNEXT",
        "aB{ENTER}{ESC}{F1}{UP}{ALT+X}{CTRL+C}");
    EXPECT_EQ(r.err, "");
    // Each pair is the length of the string and the code of its last character. F1, UP and ALT+X
    // come as two characters, the second being the scan code: 59, 72 and 45. CTRL+C is read as
    // plain character 3 and does not stop the program.
    EXPECT_EQ(r.out, " 1  97  1  66  1  13  1  27  2  59  2  72  2  45  1  3 ");
}

TEST(RunnerKeys, TheFirstKeyIsWaitingAtTheStart) {
    // INKEY$ is called without a loop, so both keys have to be waiting already; the third call
    // finds nothing and returns an empty string.
    EXPECT_EQ(run_basic("PRINT INKEY$; INKEY$; INKEY$", "xy").out, "xy\n");
    EXPECT_EQ(run_basic("PRINT \"[\"; INKEY$; \"]\"").out, "[]\n");
}

TEST(RunnerKeys, WaitHoldsTheNextKeyBack) {
    // The clock ticks about 18.2 times a second, so 36 ticks are 1.98 seconds, between the two
    // bounds.
    RunResult r = run_basic(
        "DO: LOOP WHILE INKEY$ = \"\"\nt = TIMER\nDO: LOOP WHILE INKEY$ = \"\"\nPRINT TIMER - t > 1.9; TIMER - t < 2.2",
        "a{WAIT 36}b");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "-1 -1 \n");
}

// A million seconds are 11 days and nearly 14 hours, so the long SLEEP below ends on 27 March, and
// TIMER, which counts from midnight, shows only about 1000.
TEST(RunnerKeys, ExhaustedInputEndsTheRunWithStatus5) {
    // Polling for more than a minute of machine time with nothing left.
    RunResult polled = run_basic("k$ = INKEY$\nDO\nLOOP WHILE INKEY$ = \"\"", "q");
    EXPECT_EQ(polled.status, 5);
    EXPECT_EQ(polled.err, "T.BAS:3: waiting for a key, but no input is left\n");
    // A blocking wait.
    RunResult waited = run_basic("PRINT 1\nSLEEP\nPRINT 2");
    EXPECT_EQ(waited.status, 5);
    EXPECT_EQ(waited.out, " 1 \n");
    // A timed SLEEP is no wait for input: it ends on time.
    RunResult slept = run_basic("t = TIMER: SLEEP 90: PRINT TIMER - t >= 90");
    EXPECT_EQ(slept.status, 0);
    EXPECT_EQ(slept.out, "-1 \n");
    // SLEEP ends early on a key, without taking it.
    EXPECT_EQ(run_basic("t = TIMER: SLEEP 10: PRINT TIMER - t < 1; INKEY$", "z").out, "-1 z\n");
    // A long SLEEP jumps the clock, to its end or to a key that comes on
    // a pause of the key script; the count of seconds is a LONG.
    EXPECT_EQ(run_basic("SLEEP 1000000: PRINT TIMER; DATE$").out, " 1001.729 03-27-1994\n");
    // 91 ticks at 18.2 a second are 5 seconds. The key ends the SLEEP then and is still there for
    // INKEY$.
    EXPECT_EQ(run_basic("t = TIMER: SLEEP 1000000: PRINT CINT(TIMER - t); INKEY$", "{WAIT 91}z").out, " 5 z\n");
    // 3E+9 is above 2147483647, the largest LONG.
    EXPECT_EQ(run_basic("SLEEP 3E+9").err, "T.BAS:1: Overflow\n");
}

TEST(RunnerKeys, BadKeyNamesAreRefused) {
    RunResult r = run_basic("PRINT 1", "{NOSUCH}");
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("unknown key {NOSUCH}"));
    // A character no key types is named whole, never as a broken byte.
    EXPECT_THAT(run_basic("PRINT 1", "a\xC3\xA9").err, HasSubstr("types '\xC3\xA9' (U+00E9)"));
    EXPECT_THAT(run_basic("PRINT 1", "\xE2\x82\xAC").err, HasSubstr("types '\xE2\x82\xAC' (U+20AC)"));
    // FFh alone is not valid UTF-8, so it is named by its number and not quoted.
    EXPECT_THAT(run_basic("PRINT 1", "\xFF").err, HasSubstr("types U+00FF"));
}

TEST(KeyParsing, KeysBecomeScanCodeSet1Strokes) {
    // Joins the bytes of all events in order; the pauses between events are dropped, so they need
    // a check of their own.
    auto bytes = [](const char* text) {
        std::vector<std::uint8_t> all;
        for (const basic::KeyEvent& e : basic::parse_keys(text)) all.insert(all.end(), e.bytes.begin(), e.bytes.end());
        return all;
    };
    using B = std::vector<std::uint8_t>;
    // A release is the press code with bit 7 set: 1Eh becomes 9Eh.
    EXPECT_EQ(bytes("a"), (B{0x1E, 0x9E}));
    // Shift goes down first and up last, 2Ah and AAh, around the same two codes as for the small
    // letter.
    EXPECT_EQ(bytes("A"), (B{0x2A, 0x1E, 0x9E, 0xAA}));
    EXPECT_EQ(bytes("{ALT+X}"), (B{0x38, 0x2D, 0xAD, 0xB8}));
    EXPECT_EQ(bytes("{SHIFT+F1}"), (B{0x2A, 0x3B, 0xBB, 0xAA}));
    // The extended DEL key has the prefix E0h before its release as well as before its press.
    EXPECT_EQ(bytes("{DEL}"), (B{0xE0, 0x53, 0xE0, 0xD3}));
    // A doubled brace stands for one brace as text, typed as the shifted key 1Ah.
    EXPECT_EQ(bytes("{{"), (B{0x2A, 0x1A, 0x9A, 0xAA}));
    EXPECT_EQ(basic::parse_keys("{WAIT 5}")[0].wait_ticks, 5u);
}

// ---- the screen ----

RunResult on_screen(const char* source, ScreenDump dump) {
    RunOptions o = runner_options(source);
    o.print = PrintTarget::kScreen;
    o.dump = dump;
    return run_with(o);
}

TEST(RunnerScreen, PrintClsLocateAndColorMeetOnTheScreen) {
    RunResult r = on_screen("PRINT \"Hello\"; 1\nCOLOR 14, 1: PRINT \"X\";\nLOCATE 5, 10: PRINT CHR$(1); CHR$(219); \"é\"",
                            ScreenDump::kText);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> rows;
    std::istringstream lines(r.out);
    for (std::string l; std::getline(lines, l);) rows.push_back(l);
    // The text dump has a line for each of the 25 rows, blank ones included.
    ASSERT_EQ(rows.size(), 25u);
    // PRINT puts a blank after a number, but the dump drops blanks at the end of a row.
    EXPECT_EQ(rows[0], "Hello 1");
    EXPECT_EQ(rows[1], "X");
    // LOCATE counts from 1, so row 5 is index 4 and column 10 leaves nine blanks before the first
    // character.
    EXPECT_EQ(rows[4], "         ☺█é");
    EXPECT_EQ(rows[5], "");

    RunResult cells = on_screen("COLOR 14, 1: CLS: PRINT \"X\"", ScreenDump::kCells);
    // A cell is its character and its attribute in hexadecimal: 58h is X, and 1Eh is background 1
    // times 16 plus foreground 14. CLS gave the blank beside it the same colours.
    EXPECT_EQ(cells.out.substr(0, 12), "58:1e 20:1e ");
}

TEST(RunnerScreen, PrintScrollsAtTheBottom) {
    RunResult r = on_screen("FOR i = 1 TO 30: PRINT i: NEXT", ScreenDump::kText);
    // The line end after 30 leaves the bottom row empty, so the 24 rows above it hold 7 to 30.
    EXPECT_EQ(r.out.substr(0, 6), " 7\n 8\n");
}

TEST(RunnerScreen, ScreenAndWidthSetModesThroughTheBios) {
    RunResult r = on_screen("WIDTH 40: PRINT \"forty\"\nSCREEN 0: PRINT \"eighty\"", ScreenDump::kText);
    EXPECT_EQ(r.err, "");
    // The mode set by SCREEN 0 clears the screen, so "forty" is gone and "eighty" stands in the
    // top row.
    EXPECT_EQ(r.out.substr(0, 7), "eighty\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 25);
    // Mode 4 is not available here, and the two lines below go just past the last row, 25, and the
    // last colour, 31.
    EXPECT_EQ(on_screen("SCREEN 4", ScreenDump::kNone).err, "T.BAS:1: Illegal function call\n");
    EXPECT_EQ(on_screen("LOCATE 26, 1", ScreenDump::kNone).err, "T.BAS:1: Illegal function call\n");
    EXPECT_EQ(on_screen("COLOR 32", ScreenDump::kNone).err, "T.BAS:1: Illegal function call\n");
}

// A port device that keeps the last byte written.
struct Latch : PortDevice {
    std::uint8_t value = 0;
    std::uint8_t in(std::uint16_t) override { return value; }
    void out(std::uint16_t, std::uint8_t v) override { value = v; }
    std::uint8_t peek(std::uint16_t) const override { return value; }
};

TEST(RunnerPorts, OutAndInpReachThePortBus) {
    RunOptions o = runner_options("OUT &H300, 258 AND 255: PRINT INP(&H300); INP(&H301)");
    // The port bus is handed a pointer to this object, so it has to live until the run is over.
    Latch latch;
    o.prepare = [&latch](Machine& m, Host&) {
        // The range covers one port, 300h. Port 301h has no device and reads as 255.
        constexpr PortRange kPorts[] = {{0x300, 1}};
        m.ports().attach(&latch, kPorts);
    };
    RunResult r = run_with(o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, " 2  255 \n");
}

TEST(RunnerScreen, DumpFollowsTheBiosDataArea) {
    Machine m(testing::test_config());
    // The low byte 41h is the character and the high byte 07h its attribute.
    m.memory().write16(0xB000, 0, 0x0741);  // 'A' on the monochrome page
    // 3B4h is the port of a monochrome adapter, which sends the dump to segment B000h.
    m.memory().write16(layout::kBiosDataSegment, KEEL_BDA(crt_port), 0x3B4);
    m.memory().write16(layout::kBiosDataSegment, KEEL_BDA(video_columns), 40);
    // The field holds the number of the last row and not a count, so 1 means two rows and the dump
    // has two line ends.
    m.memory().write8(layout::kBiosDataSegment, KEEL_BDA(video_rows), 1);
    EXPECT_EQ(dump_screen(m, false), "A\n\n");
}

}  // namespace
}  // namespace keel

namespace keel {
namespace {

TEST(RunnerExit, ARestartEndsWithStatus6) {
    RunResult r = run_basic("DO\nk$ = INKEY$\nLOOP", "{WAIT 2}{CTRL+ALT+DEL}");
    EXPECT_EQ(r.status, exit_status::kMachineRestart);
    EXPECT_EQ(r.err, "T.BAS:2: the program restarted the machine\n");
}

TEST(RunnerInput, AMouseScriptReachesTheDriver) {
    RunOptions o = runner_options(
        "DIM r AS RegType\nSLEEP 1\nr.ax = 3: CALL INTERRUPT(&H33, r, r): PRINT r.bx; r.cx; r.dx\n"
        "SLEEP 2\nr.ax = 3: CALL INTERRUPT(&H33, r, r): PRINT r.bx; r.cx; r.dx\n");
    // The first SLEEP ends during the wait, when the left button is down at 80,16; the second ends
    // after it, when the button is up at 8,8.
    o.mouse_script = "move 80,16; down left; wait 40; move 8,8; up left";
    RunResult r = run_with(o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, " 1  80  16 \n 0  8  8 \n");
    // A script with an unknown word is refused with the same status as a syntax error.
    o.mouse_script = "hop 1";
    EXPECT_EQ(run_with(o).status, exit_status::kSyntaxError);
}

// The final screen as a PNG, drawn with the adapter's own font, cells and
// colours (the VGA's text cells are 9 dots wide, the EGA's and CGA's 8):
// blue behind the "A" in the top left cell, black below it.
TEST(RunnerScreen, TheScreenshotUsesTheAdaptersFontAndPalette) {
    struct Case {
        const char* adapter;
        int width, height;
    };
    for (const Case c : {Case{"vga", 720, 400}, Case{"ega", 640, 350}, Case{"cga", 640, 200}}) {
        const std::string path = ::testing::TempDir() + "/keel-shot-" + c.adapter + ".png";
        RunOptions o = runner_options("COLOR 14, 1: PRINT \"A\"");
        o.print = PrintTarget::kScreen;
        o.screenshot = path;
        apply_setting(o.config, std::string("video.adapter=") + c.adapter);
        RunResult r = run_with(o);
        ASSERT_EQ(r.err, "") << c.adapter;
        const testing::RgbPicture p = testing::read_png(path);
        EXPECT_EQ(p.width, c.width) << c.adapter;
        EXPECT_EQ(p.height, c.height) << c.adapter;
        const auto pixel = [&](int x, int y) {
            // The picture is stored row by row with three bytes a pixel, so pixel (x, y) starts at
            // (y * width + x) * 3.
            const std::size_t i = static_cast<std::size_t>(y * p.width + x) * 3;
            return std::vector<int>{p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
        };
        // The letter leaves the corner of its cell free, so the background shows there.
        EXPECT_EQ(pixel(0, 0), (std::vector<int>{0, 0, 0xAA})) << c.adapter;
        // A cell is height / 25 lines high: 16, 14 or 8. One line more lies in the second text
        // row, which COLOR did not touch because nothing was printed there.
        EXPECT_EQ(pixel(0, c.height / 25 + 1), (std::vector<int>{0, 0, 0})) << c.adapter;
        std::filesystem::remove(path);
    }
}

// On a CGA the picture's colours are the ones the colour select register
// (port 3D9h) holds, whatever the BIOS's copy of it says.
TEST(RunnerScreen, TheScreenshotShowsTheCgaColourSelectRegister) {
    const std::string path = ::testing::TempDir() + "/keel-shot-cga-select.png";
    // Pixels 0-3 of the first line in colours 0, 1, 2 and 3; then the
    // register: blue background, palette 1 (cyan, magenta, white).
    RunOptions o = runner_options("SCREEN 1: DEF SEG = &HB800: POKE 0, &H1B: OUT &H3D9, &H21");
    o.print = PrintTarget::kScreen;
    o.screenshot = path;
    apply_setting(o.config, "video.adapter=cga");
    RunResult r = run_with(o);
    ASSERT_EQ(r.err, "");
    const testing::RgbPicture p = testing::read_png(path);
    ASSERT_EQ(p.width, 320);
    // 1Bh is 00 01 10 11 in binary, two bits a pixel from the left. In 21h the low bits choose
    // background 1, blue, and bit 5 chooses the palette.
    const std::vector<std::uint8_t> want = {0x00, 0x00, 0xAA, 0x00, 0xAA, 0xAA,
                                            0xAA, 0x00, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(std::vector<std::uint8_t>(p.rgb.begin(), p.rgb.begin() + 12), want);
    std::filesystem::remove(path);
}

// Headless, PRINT on the screen and no dump asked for: the final screen's
// text is printed, without its blank rows at the foot.
TEST(RunnerHeadless, PrintsTheFinalScreen) {
    RunOptions o = runner_options("CLS: PRINT \"hi\": LOCATE 3, 5: PRINT \"there\"");
    o.print = PrintTarget::kScreen;
    EXPECT_EQ(run_with(o).out, "hi\n\n    there\n");
    // The same options run again with a program that prints nothing: a blank screen gives no
    // output at all, not 25 empty lines.
    o.source = "x = 1";
    EXPECT_EQ(run_with(o).out, "");
}

}  // namespace
}  // namespace keel
