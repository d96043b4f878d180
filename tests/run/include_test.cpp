// $INCLUDE: files found beside the including file regardless of case,
// nested includes, the QB.BI declarations a program writes for itself, and
// the errors of a missing file, a loop and an error inside an include.

#include <gmock/gmock.h>

#include "support/dos_fixture.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using ::testing::HasSubstr;

// The declarations programs include from QB.BI, as they write them.
constexpr const char* kRegisterDeclarations =
    "TYPE RegType\n ax AS INTEGER\n bx AS INTEGER\n cx AS INTEGER\n dx AS INTEGER\n"
    " bp AS INTEGER\n si AS INTEGER\n di AS INTEGER\n flags AS INTEGER\nEND TYPE\n"
    "TYPE RegTypeX\n ax AS INTEGER\n bx AS INTEGER\n cx AS INTEGER\n dx AS INTEGER\n"
    " bp AS INTEGER\n si AS INTEGER\n di AS INTEGER\n flags AS INTEGER\n ds AS INTEGER\n es AS INTEGER\nEND "
    "TYPE\n"
    "DECLARE SUB INTERRUPT (intnum AS INTEGER, inregs AS RegType, outregs AS RegType)\n"
    "DECLARE SUB INTERRUPTX (intnum AS INTEGER, inregs AS RegTypeX, outregs AS RegTypeX)\n"
    "DECLARE SUB ABSOLUTE (address AS INTEGER)\n"
    "DECLARE SUB INT86OLD (intnum AS INTEGER, inarray() AS INTEGER, outarray() AS INTEGER)\n"
    "DECLARE SUB INT86XOLD (intnum AS INTEGER, inarray() AS INTEGER, outarray() AS INTEGER)\n";

// Runs a program from the folder with its host path in o.file, since included names are looked up
// beside that file. The text is passed separately, so both have to come from the same name.
testing::RunResult run_file(const testing::TempDir& dir, const std::string& name) {
    RunOptions o = testing::runner_options(dir.read(name));
    o.file = (dir / name).string();
    return testing::run_with(o);
}

TEST(RunnerInclude, NestedIncludesRelativeToEachFileAndCaseInsensitive) {
    testing::TempDir dir;
    // The names on disk differ in case from those in the $INCLUDE lines, and the backslash
    // separates folders. The inner sub\consts.bi is looked up from inc, where this file lies, and
    // not from the program's folder.
    dir.write("inc/Qb.Bi", std::string(kRegisterDeclarations) + "'$INCLUDE: 'sub\\consts.bi'\n");
    dir.write("inc/SUB/CONSTS.BI", "CONST DOSVERSION = &H3000\n");
    // INT86XOLD takes the registers as array elements in the order of RegTypeX: a(0) is ax, a(8)
    // is ds and a(9) is es.
    dir.write("prog.bas",
              "REM $INCLUDE: 'INC\\QB.BI'\nDIM r AS RegType\nr.ax = DOSVERSION\nCALL INTERRUPT(&H21, r, r)\n"
              "DIM a(9) AS INTEGER: a(0) = DOSVERSION: a(8) = -1: a(9) = -1\nCALL INT86XOLD(&H21, a(), a())\n"
              "PRINT r.ax AND 255; a(0) = r.ax\n");
    const testing::RunResult r = run_file(dir, "prog.bas");
    EXPECT_EQ(r.err, "");
    // DOS function 30h returns the major version in AL, here 6. The -1 is BASIC's true: the array
    // call left the same AX as the record call.
    EXPECT_EQ(r.out, " 6 -1 \n");
}

TEST(RunnerInclude, ErrorsNameTheFile) {
    testing::TempDir dir;
    dir.write("missing.bas", "PRINT 1\n'$INCLUDE: 'nothere.bi'\n");
    dir.write("loop.bas", "'$INCLUDE: 'a.bi'\n");
    dir.write("a.bi", "'$INCLUDE: 'b.bi'\n");
    // A.BI is the a.bi that included this file, so the loop is found only if names are compared
    // without regard to case.
    dir.write("b.bi", "'$INCLUDE: 'A.BI'\n");
    dir.write("bad.bas", "PRINT 1\n'$INCLUDE: 'bad.bi'\n");
    dir.write("bad.bi", "PRINT 2\nx =\n");
    dir.write("late.bas", "'$INCLUDE: 'late.bi'\nPRINT 1\nPRINT 1 / 0\n");
    dir.write("late.bi", "DIM x\n\n\n");
    dir.write("form.bas", "'$INCLUDE: nothing\n");
    testing::RunResult r = run_file(dir, "missing.bas");
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("missing.bas:2: File not found: nothere.bi"));
    r = run_file(dir, "loop.bas");
    EXPECT_EQ(r.status, 2);
    // The loop is reported at the line that closes it, with the name spelled as it is there.
    EXPECT_THAT(r.err, HasSubstr("b.bi:1: $INCLUDE loop: A.BI includes itself"));
    r = run_file(dir, "bad.bas");
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("bad.bi:2: Expected: expression"));
    // The program's own lines keep their numbers after an include.
    r = run_file(dir, "late.bas");
    // The status is 3 and not 2, because the include succeeded and the error comes while the
    // program runs.
    EXPECT_EQ(r.status, 3);
    EXPECT_THAT(r.err, HasSubstr("late.bas:3: Division by zero"));
    EXPECT_THAT(run_file(dir, "form.bas").err, HasSubstr("form.bas:1: Expected: $INCLUDE: 'file'"));
}

TEST(RunnerInclude, MachineRoutineDeclarationsAreChecked) {
    // AS ANY is accepted in place of the register records.
    EXPECT_EQ(testing::run_basic("DECLARE SUB INTERRUPT (n AS INTEGER, i AS ANY, o AS ANY)\nPRINT 1").err,
              "");
    EXPECT_THAT(testing::run_basic("DECLARE SUB INTERRUPT (n AS INTEGER, i AS INTEGER, o AS RegType)").err,
                HasSubstr("T.BAS:1: Parameter type mismatch: INTERRUPT"));
    EXPECT_THAT(testing::run_basic("DECLARE SUB INT86OLD (n AS INTEGER, i AS INTEGER)").err,
                HasSubstr("Argument-count mismatch: INT86OLD takes 3 arguments"));
    EXPECT_THAT(testing::run_basic("DECLARE SUB ABSOLUTE (a AS INTEGER)\nCALL ABSOLUTE(0)").err,
                HasSubstr("T.BAS:2: Feature not supported: ABSOLUTE"));
    // A source that ends with DOS's end-of-file mark.
    EXPECT_EQ(testing::run_basic("PRINT 1\r\n\x1a((garbage").out, " 1 \n");
}

}  // namespace
}  // namespace keel
