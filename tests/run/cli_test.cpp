// `keel run` from the command line: options, program text and statuses.

#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace keel {
namespace {

// Drives the built keel binary the way a shell user would and checks its exit status and the text
// it prints. keel() runs one command line and returns a Ran, and keel_run() puts the run
// subcommand in front of the arguments. The binary's path comes from the KEEL_BINARY environment
// variable, and the tests skip themselves when it is unset. KeelRunFiles adds a scratch folder for
// the cases that need host files.
struct Ran {
    // The exit status, or -1 when there is no binary, popen fails or the shell does not exit
    // normally. Real statuses are 0 to 255, so -1 cannot be mistaken for one.
    int status;
    std::string out;
};

// Runs the keel binary through the shell; stderr joins stdout.
Ran keel(const std::string& args) {
    const char* binary = std::getenv("KEEL_BINARY");
    if (!binary) return Ran{-1, "KEEL_BINARY is not set"};
    // The arguments reach the shell as they stand, so a caller has to quote what the shell would
    // split or expand. Standard input is /dev/null, which keeps a run from waiting on the tester's
    // terminal.
    const std::string command = std::string(binary) + " " + args + " 2>&1 </dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return Ran{-1, "popen failed"};
    std::string out;
    char buf[4096];
    // The output is read to its end before pclose, which closes the pipe and would lose whatever
    // was still unread. Appending by length keeps zero bytes.
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    // pclose returns a wait status and not the exit code: on Linux an exit with 2 arrives as 512,
    // which WEXITSTATUS turns back into 2.
    return Ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

Ran keel_run(const std::string& args) { return keel("run " + args); }

TEST(KeelRunCommand, ReportsSyntaxErrorsWithFileAndLine) {
    if (!std::getenv("KEEL_BINARY")) GTEST_SKIP() << "ctest passes the binary in KEEL_BINARY";
    // The text ends where an operand should follow the plus. A program given with -e has no file,
    // so its errors are reported under the name -e.
    Ran e = keel_run("--print=stdout -e 'PRINT 1 +'");
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(e.out, "-e:1: Expected: expression\n");

    const std::string path = ::testing::TempDir() + "/bad.bas";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before keel opens it.
    std::ofstream(path) << "PRINT 1\nFOR i = 1 TO 2\n";
    Ran f = keel_run(path);
    EXPECT_EQ(f.status, 2);
    EXPECT_EQ(f.out, path + ":2: FOR without NEXT\n");
}

TEST(KeelRunCommand, ComOptionsPutPortsOnHostLines) {
    if (!std::getenv("KEEL_BINARY")) GTEST_SKIP() << "ctest passes the binary in KEEL_BINARY";
    // --com3 also has the BIOS list a third port.
    Ran r = keel_run("--print=stdout --com3 pty -e 'CALL GETCOMMADDR(3, a%): PRINT HEX$(a%)'");
    EXPECT_EQ(r.status, 0) << r.out;
    // The pseudo-terminal's number changes from run to run, hence the pattern. MatchesRegex has to
    // match the whole output, so an extra line would fail too. 3E8h is the usual port of COM3.
    EXPECT_THAT(r.out, ::testing::MatchesRegex("keel run: COM3 is /dev/pts/[0-9]+\n3E8\n"));
    Ran bad = keel_run("--com1 /nonexistent/tty -e 'PRINT'");
    EXPECT_EQ(bad.status, 2);
    EXPECT_THAT(bad.out, ::testing::HasSubstr("serial line /nonexistent/tty: cannot open it"));
    // The quoted empty string still reaches keel as an argument, so this is an empty line name and
    // not a missing value.
    EXPECT_EQ(keel_run("--com2 '' -e 'PRINT'").status, 2);
}

TEST(KeelRunCommand, RefusesBadOptions) {
    if (!std::getenv("KEEL_BINARY")) GTEST_SKIP() << "ctest passes the binary in KEEL_BINARY";
    EXPECT_EQ(keel_run("--keys '{NOPE}' -e 'PRINT'").out, "keel run: unknown key {NOPE}\n");
    EXPECT_EQ(keel_run("--frobnicate -e 'PRINT'").status, 2);
    // Options alone, with neither a file nor -e, give keel no program to run.
    EXPECT_EQ(keel_run("--print=stdout").status, 2);
    EXPECT_THAT(keel_run("--set clock.mode=sideways -e 'PRINT'").out, ::testing::HasSubstr("clock.mode"));
}

// --display=window where no window can open: one line, the bad-option
// status, and the program does not run.
TEST(KeelRunCommand, AWindowWithoutADisplayIsABadOption) {
    if (!std::getenv("KEEL_BINARY")) GTEST_SKIP() << "ctest passes the binary in KEEL_BINARY";
    struct Saved {
        const char* name;
        // Empty for a variable that was not set. It has to be unset again afterwards, which is not
        // the same as setting it to an empty string.
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "LSAN_OPTIONS"}) {
        const char* v = std::getenv(name);
        // The value is copied, because the pointer from getenv may not survive the changes made to
        // the environment below.
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        ::unsetenv(name);
    }
    // What the window system's libraries keep for good is not keel's leak.
    ::setenv("LSAN_OPTIONS",
             ("print_suppressions=0:suppressions=" + std::string(KEEL_SOURCE_DIR) +
              "/tests/support/lsan-window.supp")
                 .c_str(),
             1);
    const std::string program = "--display=window --print=screen -e 'CALL SETERROR(7)'";
    const Ran none = keel_run(program);
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out,
              "keel run: --display=window: no display for a window (neither DISPLAY nor WAYLAND_DISPLAY "
              "is set)\n");
    // A display that no server answers.
    ::setenv("DISPLAY", ":4093", 1);
    // DISPLAY now has a value, so the check for a missing display passes and the failure comes
    // from opening the window itself.
    const Ran dead = keel_run(program);
    EXPECT_EQ(dead.status, 2);
    EXPECT_THAT(dead.out, ::testing::StartsWith("keel run: the window cannot open"));
    // Standard error is part of this text, so a complaint printed by a window library would raise
    // the count above one.
    EXPECT_EQ(std::count(dead.out.begin(), dead.out.end(), '\n'), 1) << dead.out;
    // The environment belongs to the whole test process and is inherited by each later keel. The
    // checks above are EXPECT and not ASSERT, so a failure there still reaches this loop.
    for (const Saved& s : saved)
        if (s.value)
            ::setenv(s.name, s.value->c_str(), 1);
        else
            ::unsetenv(s.name);
    EXPECT_EQ(keel_run("--display=sideways -e 'PRINT'").status, 2);
}

// Every mistake on the command line, in the configuration or with the
// program's file is a bad option: status 2, with a message naming it.
TEST(KeelRunCommand, BadConfigurationAndFilesAreBadOptions) {
    if (!std::getenv("KEEL_BINARY")) GTEST_SKIP() << "ctest passes the binary in KEEL_BINARY";
    const std::string folder = ::testing::TempDir();
    // Each entry pairs a command line with a fragment that its message has to contain, not with
    // the full wording.
    const struct {
        std::string args, says;
    } cases[] = {
        {"--set no.such=1 -e 'PRINT'", "no.such"},
        {"--set memory.conventional_kib=7 -e 'PRINT'", "memory.conventional_kib"},
        {"--machine /nonexistent/m.toml -e 'PRINT'", "/nonexistent/m.toml"},
        {"/nonexistent/prog.bas", "/nonexistent/prog.bas"},
        {"'" + folder + "'", "is a folder"},
        {"--drive C=/nonexistent/folder -e 'PRINT'", "/nonexistent/folder"},
        {"--keys", "--keys needs a value"},
    };
    for (const auto& c : cases) {
        const Ran r = keel_run(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_THAT(r.out, ::testing::HasSubstr(c.says)) << c.args;
    }
    // The machine subcommand refuses an unknown setting with the same status as run does, and so
    // does keel itself for an unknown command.
    EXPECT_EQ(keel("machine --set no.such=1 --print").status, 2);
    EXPECT_EQ(keel("frobnicate").status, 2);
}

TEST(KeelCommands, HelpListsEachOptionAndVersionPrints) {
    if (!std::getenv("KEEL_BINARY")) GTEST_SKIP() << "ctest passes the binary in KEEL_BINARY";
    const Ran run = keel("run --help");
    EXPECT_EQ(run.status, 0);
    // The list is kept by hand: an option that is added to keel is checked here only once it is
    // named.
    for (const char* option : {"--print", "--headless", "--dump-screen", "--keys", "--mouse", "--machine", "--set",
                               "--drive", "--stdout", "--printer", "--printer-pages", "--screenshot", "--leave-key",
                               "--screenshot-key", "--log", "--strict", "--display"})
        EXPECT_THAT(run.out, ::testing::HasSubstr(option));
    // Both spellings have to print the same text, so the option checks above hold for this one as
    // well.
    EXPECT_EQ(keel("help run").out, run.out);
    EXPECT_THAT(keel("machine --help").out, ::testing::HasSubstr("--print-default"));
    const Ran all = keel("--help");
    EXPECT_EQ(all.status, 0);
    for (const char* command : {"run", "routines", "machine", "help"})
        EXPECT_THAT(all.out, ::testing::HasSubstr(command));
    EXPECT_THAT(keel("--version").out, ::testing::MatchesRegex("keel [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

TEST(KeelRunCommand, PrintsToStandardOutput) {
    if (!std::getenv("KEEL_BINARY")) GTEST_SKIP() << "ctest passes the binary in KEEL_BINARY";
    // The output comes before the program ends through DOS.
    Ran r = keel_run("--print=stdout --set 'clock.start=\"1994-03-15 10:30:00\"' -e 'PRINT \"é\"; 1: PRINT CHR$(219)'");
    // substr counts bytes and the output is UTF-8: 2 for the accented letter, 3 for the number
    // with its blanks, 1 for the line end, 3 for the block and 1 for the last line end make 10.
    EXPECT_EQ(r.out.substr(0, 10), "é 1 \n█\n");
}


// The machine's options reach DOS and the devices: C: on a host folder, the
// program's own DOS path, handle 1 redirected to a file, and what the
// printer received written out when the run ends.
class KeelRunFiles : public ::testing::Test {
protected:
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("keel-cli-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        // A skip here keeps the test body from running, but TearDown still runs; remove_all on a
        // folder that was never made does nothing.
        if (!std::getenv("KEEL_BINARY")) GTEST_SKIP() << "ctest passes the binary in KEEL_BINARY";
        // An ofstream does not create folders, so sub has to exist before a test writes
        // sub/show.bas.
        std::filesystem::create_directories(dir / "sub");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Writes in binary, so line ends stay as given, and returns the host path ready for a command
    // line.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // mismatch with the expected text.
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(KeelRunFiles, DriveCIsTheFolderGivenAndTheProgramKnowsItsPath) {
    write("HELLO.TXT", "hello from the host");
    // Opens C:\HELLO.TXT and reads five bytes, then reads the program's
    // path after the environment strings of its PSP (function 62h).
    const std::string program = write("sub/show.bas",
        "DIM r AS RegTypeX\n"
        "f$ = \"C:\\HELLO.TXT\" + CHR$(0)\n"
        "r.ax = &H3D00: r.dx = SADD(f$): r.ds = -1: CALL INTERRUPTX(&H21, r, r)\n"
        "IF r.flags AND 1 THEN PRINT \"error\"; r.ax: END\n"
        "b$ = SPACE$(5): r.bx = r.ax: r.ax = &H3F00: r.cx = 5: r.dx = SADD(b$): r.ds = -1\n"
        "CALL INTERRUPTX(&H21, r, r): PRINT b$\n"
        "r.ax = &H6200: CALL INTERRUPTX(&H21, r, r): DEF SEG = r.bx: e& = PEEK(&H2C) + 256& * PEEK(&H2D)\n"
        "DEF SEG = e&: i = 0\n"
        "DO WHILE PEEK(i) <> 0 OR PEEK(i + 1) <> 0: i = i + 1: LOOP\n"
        "i = i + 4: p$ = \"\"\n"
        "DO WHILE PEEK(i) <> 0: p$ = p$ + CHR$(PEEK(i)): i = i + 1: LOOP\n"
        "PRINT p$\n");
    // The word at offset 2Ch of the PSP is the environment's segment. Its strings end with two
    // zero bytes, then come a two-byte count and the path, which is why the program steps on by 4.
    Ran r = keel_run("--print=stdout --drive C=" + dir.string() + " " + program);
    EXPECT_EQ(r.status, 0) << r.out;
    // The file lies in sub below the folder given as C:, so DOS knows it as C:\SUB\SHOW.BAS, in
    // capitals.
    EXPECT_EQ(r.out, "hello\nC:\\SUB\\SHOW.BAS\n");
    EXPECT_EQ(keel_run("--drive C:nowhere -e 'PRINT'").status, 2);
}

TEST_F(KeelRunFiles, StdoutAndPrinterGoToTheirFiles) {
    // DOS function 02h writes to handle 1; int 17h function 00h prints.
    const std::string source =
        "DIM r AS RegType\n"
        "FOR i = 1 TO 3: r.ax = &H200: r.dx = ASC(MID$(\"DOS\", i, 1)): CALL INTERRUPT(&H21, r, r): NEXT\n"
        "FOR i = 1 TO 2: r.ax = ASC(MID$(\"PR\", i, 1)): r.dx = 0: CALL INTERRUPT(&H17, r, r): NEXT\n";
    const std::string program = write("p.bas", source);
    Ran r = keel_run("--headless --stdout " + (dir / "out.txt").string() + " --printer " + (dir / "lpt.txt").string() +
                     " " + program);
    EXPECT_EQ(r.status, 0) << r.out;
    // The bytes are compared as a whole: neither file may gain a line end or a form feed when the
    // run closes it.
    EXPECT_EQ(read("out.txt"), "DOS");
    EXPECT_EQ(read("lpt.txt"), "PR");
}

TEST_F(KeelRunFiles, PrinterPagesArePicturesOfWhatWasPrinted) {
    // A graphics page dumped sideways, a form feed, and a line of text.
    const std::string program = write("dump.bas",
        "SCREEN 2: DEF SEG = &HB800: FOR i = 0 TO 79: POKE i, 255: NEXT: DEF SEG\n"
        "CALL CPRINTSCREEN1\n"
        "CALL FOPEN1(\"PRN\", 1, 0, h%, s%)\n"
        "CALL SFWRITE(h%, CHR$(12) + \"The end\" + CHR$(13) + CHR$(10), d%, s%)\n");
    const std::filesystem::path pages = dir / "pages";
    Ran r = keel_run("--headless --printer-pages " + pages.string() + " " + program);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(pages / "page-001.png"));
    EXPECT_TRUE(std::filesystem::exists(pages / "page-002.png"));
    // The form feed ends the page with the picture, and the line of text makes the second page
    // although no form feed follows it.
    EXPECT_FALSE(std::filesystem::exists(pages / "page-003.png"));
    // A folder that cannot be made is reported, and the run's status says so.
    write("taken", "a file");
    // A plain file already has this name, so the folder cannot be made. The status is 1 and not
    // the 2 of a bad option.
    r = keel_run("--headless --printer-pages " + (dir / "taken").string() + " " + program);
    EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace keel
