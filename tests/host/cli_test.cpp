// `keel run` from the command line: options, program text and statuses.

#include <gmock/gmock.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace keel {
namespace {

// The status is the exit code, or -1 when the binary could not be started or did not exit
// normally; `out` then holds the reason or whatever was printed.
struct Ran {
    int status;
    std::string out;
};

// Runs the keel binary through the shell; stderr joins stdout.
Ran keel_run(const std::string& args) {
    const char* binary = std::getenv("KEEL_BINARY");
    if (!binary) return Ran{-1, "KEEL_BINARY is not set"};
    // The arguments are shell text, so callers quote them. Standard input is empty, so a program
    // that reads it meets the end of file instead of blocking the test.
    const std::string command = std::string(binary) + " run " + args + " 2>&1 </dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return Ran{-1, "popen failed"};
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    // pclose gives a wait status, and WEXITSTATUS means something only after a normal exit.
    return Ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(KeelRunCommand, ReportsSyntaxErrorsWithFileAndLine) {
    if (!std::getenv("KEEL_BINARY")) GTEST_SKIP() << "ctest passes the binary in KEEL_BINARY";
    Ran e = keel_run("--print=stdout -e 'PRINT 1 +'");
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(e.out, "-e:1: Expected: expression\n");

    const std::string path = ::testing::TempDir() + "/bad.bas";
    // The temporary stream closes at the end of this statement, so the text is on disk before keel
    // reads it.
    std::ofstream(path) << "PRINT 1\nFOR i = 1 TO 2\n";
    Ran f = keel_run(path);
    EXPECT_EQ(f.status, 2);
    EXPECT_EQ(f.out, path + ":2: FOR without NEXT\n");
}

TEST(KeelRunCommand, RefusesBadOptions) {
    if (!std::getenv("KEEL_BINARY")) GTEST_SKIP() << "ctest passes the binary in KEEL_BINARY";
    EXPECT_EQ(keel_run("--keys '{NOPE}' -e 'PRINT'").out, "keel run: unknown key {NOPE}\n");
    EXPECT_EQ(keel_run("--frobnicate -e 'PRINT'").status, 2);
    // Options alone are not enough: without a program the command is refused too.
    EXPECT_EQ(keel_run("--print=stdout").status, 2);
    EXPECT_THAT(keel_run("--set clock.mode=sideways -e 'PRINT'").out, ::testing::HasSubstr("clock.mode"));
}

TEST(KeelRunCommand, PrintsToStandardOutput) {
    if (!std::getenv("KEEL_BINARY")) GTEST_SKIP() << "ctest passes the binary in KEEL_BINARY";
    // The output comes before the program ends through DOS.
    Ran r = keel_run("--print=stdout --set 'clock.start=\"1994-03-15 10:30:00\"' -e 'PRINT \"é\"; 1: PRINT CHR$(219)'");
    // Ten bytes, not characters: é takes 2, the block 3, and the spaces, digit and newlines 5.
    EXPECT_EQ(r.out.substr(0, 10), "é 1 \n█\n");
}

}  // namespace
}  // namespace keel
