// CHAIN and RUN: another program of the program's folder (its name without
// regard to case, .BAS where none is given), COMMON's values passed on by
// position, RUN of the program itself from its start or a label, and the
// errors a handler may trap.

#include <gmock/gmock.h>

#include "support/dos_fixture.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using ::testing::HasSubstr;

testing::RunResult run_file(const testing::TempDir& dir, const std::string& name) {
    RunOptions o = testing::runner_options(dir.read(name));
    o.file = (dir / name).string();
    return testing::run_with(o);
}

TEST(RunnerChain, CommonValuesGoToTheChainedProgram) {
    testing::TempDir dir;
    dir.write(
        "MAIN.BAS",
        "COMMON SHARED n, t$, a() AS INTEGER\nDIM a(1 TO 3) AS INTEGER\nn = 42: t$ = \"text\": a(2) = 7\n"
        "ON ERROR GOTO h\nCHAIN \"nothere\"\nCHAIN \"next\"\nPRINT \"not here\"\nEND\n"
        "h: PRINT \"error\"; ERR: RESUME NEXT\n");
    dir.write("Next.bas",
              "COMMON SHARED m, s$, b() AS INTEGER\nPRINT m; s$; b(2); LBOUND(b); UBOUND(b)\nshow\n"
              "SUB show\nPRINT \"sub\"; m\nEND SUB\n");
    const testing::RunResult r = run_file(dir, "MAIN.BAS");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "error 53 \n 42 text 7  1  3 \nsub 42 \n");
}

TEST(RunnerChain, RunStartsAfreshWithoutCommon) {
    testing::TempDir dir;
    dir.write("a.bas", "COMMON n\nn = 5: x = 1\nRUN \"B.BAS\"\n");
    dir.write("b.bas",
              "COMMON n\nPRINT n; x; c\nc = c + 1\nIF c = 1 THEN RUN again\nPRINT \"no\"\nagain: PRINT \"at "
              "label\"; c\n");
    const testing::RunResult r = run_file(dir, "a.bas");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, " 0  0  0 \nat label 0 \n");
}

TEST(RunnerChain, ErrorsOfTheName) {
    testing::TempDir dir;
    dir.write("p.bas", "ON ERROR GOTO h\nCHAIN \"..\\\\x\"\nCHAIN \"\"\nEND\nh: PRINT ERR;: RESUME NEXT\n");
    EXPECT_EQ(run_file(dir, "p.bas").out, " 64  64 ");
    dir.write("q.bas", "PRINT 1\nCHAIN \"broken\"\n");
    dir.write("broken.bas", "x = (\n");
    const testing::RunResult r = run_file(dir, "q.bas");
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("broken.bas:1: Expected: expression"));
    dir.write("c.bas", "COMMON a$\na$ = \"x\"\nCHAIN \"d\"\n");
    dir.write("d.bas", "COMMON a\nPRINT a\n");
    EXPECT_THAT(run_file(dir, "c.bas").err, HasSubstr("Type mismatch"));
}

}  // namespace
}  // namespace keel
