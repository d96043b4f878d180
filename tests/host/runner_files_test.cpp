// The runner's files: programs that write and read files on a drive
// folder, checked by what they print and by the bytes they leave there;
// the run-time errors of the file statements (DOS's errors and critical
// errors as QuickBASIC numbers them); the printer.

#include <gmock/gmock.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "host/basic/files.hpp"
#include "support/dos_fixture.hpp"
#include "support/pty.hpp"
#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using ::testing::HasSubstr;

struct FileRun {
    testing::TempDir c, d;
    std::string printer;

    testing::RunResult run(std::string source, std::string d_options = "", std::string keys = "") {
        RunOptions o = testing::runner_options(std::move(source), std::move(keys));
        o.config.drives[2] = c.path().string();
        o.config.drives[3] = "path=" + d.path().string() + (d_options.empty() ? "" : ";" + d_options);
        o.printer_file = (c / "printer.out").string();
        testing::RunResult r = testing::run_with(o);
        printer = c.read("printer.out");
        return r;
    }
};

struct FileCase {
    const char* name;
    const char* setup_file;  // written to C:\IN.TXT first, when not null
    const char* source;
    const char* output;
    const char* file;           // C:\OUT.DAT afterwards, when not null
    std::size_t file_size = 0;  // its size where it holds NUL bytes
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class FilePrograms : public ::testing::TestWithParam<FileCase> {};

TEST_P(FilePrograms, LeaveTheBytesQuickBasicLeaves) {
    const FileCase& k = GetParam();
    FileRun f;
    if (k.setup_file) f.c.write("IN.TXT", k.setup_file);
    const testing::RunResult r = f.run(k.source);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, k.output);
    if (k.file) {
        const std::string want(k.file, k.file_size ? k.file_size : std::strlen(k.file));
        EXPECT_EQ(f.c.read("OUT.DAT"), want);
    }
}

const FileCase kFiles[] = {
    // PRINT # writes what PRINT shows, with CR LF; WRITE # quotes strings
    // and drops the numbers' leading blanks.
    {"print_and_write", nullptr,
     "OPEN \"OUT.DAT\" FOR OUTPUT AS #1\nPRINT #1, \"a\"; 1; -2.5\nPRINT #1, \"x\", \"y\";\nWRITE #1, "
     "\"q,r\", 3, -0.5; \"\"\n"
     "PRINT #1, USING \"##.#|\"; 2.25; 10\nCLOSE",
     "", "a 1 -2.5 \r\nx             y\"q,r\",3,-.5,\"\"\r\n 2.3|10.0|\r\n"},
    // INPUT # splits at commas and line ends, keeps quoted commas, skips
    // blanks before an item; a Ctrl-Z ends the file.
    {"input_fields", "\"a,b\" , plain text ,12\r\n  3.5E1 -4\r\nlast line\r\n\x1Aignored",
     "OPEN \"IN.TXT\" FOR INPUT AS #1\nINPUT #1, a$, b$, c%, d!, e\nLINE INPUT #1, f$\n"
     "PRINT a$; \"|\"; b$; \"|\"; c%; d!; e; \"|\"; f$; \"|\"; EOF(1)",
     "a,b|plain text| 12  35 -4 |last line|-1 \n", nullptr},
    // LINE INPUT keeps blanks and quotes; a line without CR LF at the end is
    // read too.
    {"line_input", "  \"quoted\", kept  \r\nno end",
     "OPEN \"IN.TXT\" FOR INPUT AS 1\nDO UNTIL EOF(1)\nLINE INPUT #1, l$: PRINT \"[\"; l$; \"]\"\nLOOP",
     "[  \"quoted\", kept  ]\n[no end]\n", nullptr},
    // APPEND goes on over a Ctrl-Z that ended the text; the old form opens.
    {"append_over_ctrl_z", nullptr,
     "OPEN \"O\", #1, \"OUT.DAT\": PRINT #1, \"one\": CLOSE 1\n"
     "OPEN \"A\", #1, \"OUT.DAT\": PRINT #1, CHR$(26);: CLOSE\n"
     "OPEN \"OUT.DAT\" FOR APPEND AS #2: PRINT #2, \"two\": PRINT LOF(2): CLOSE",
     " 10 \n", "one\r\ntwo\r\n"},
    // RANDOM: FIELD's variables in the record buffer, LSET and RSET pad
    // them, PUT writes whole records (the gap before a record far out is
    // zeros), GET past the end is EOF; LOC is the last record, SEEK the
    // next.
    {"random_records", nullptr,
     "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 6\nFIELD #1, 2 AS a$, 4 AS b$\n"
     "LSET a$ = \"xyz\": RSET b$ = \"1\": PUT #1, 2\nLSET a$ = \"p\": LSET b$ = MKI$(-2): PUT #1\n"
     "PRINT LOF(1); LOC(1); SEEK(1)\nGET #1, 2: PRINT a$; \"|\"; b$; \"|\"; EOF(1)\n"
     "GET #1, 9: PRINT EOF(1)\nGET #1, 3: PRINT CVI(b$); LEN(b$)",
     " 18  3  4 \nxy|   1| 0 \n-1 \n-2  4 \n", "\0\0\0\0\0\0xy   1p \xFE\xFF  ", 18},
    // GET and PUT of variables: records and numbers as their bytes, a
    // variable-length string in a record after its length.
    {"random_variables", nullptr,
     "TYPE R\n n AS INTEGER\n s AS STRING * 3\nEND TYPE\nDIM r AS R, q AS R\n"
     "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 8\nr.n = 258: r.s = \"ab\": PUT #1, 1, r\nt$ = \"hi\": PUT #1, "
     "2, t$\n"
     "GET #1, 1, q: GET #1, 2, u$: PRINT q.n; q.s; \"|\"; u$",
     " 258 ab |hi\n",
     "\x02\x01"
     "ab \0\0\0\x02\0hi\0\0\0\0",
     16},
    // BINARY: bytes at any position, SEEK and LOC in bytes.
    {"binary", nullptr,
     "OPEN \"OUT.DAT\" FOR BINARY AS #1\nx% = 513: PUT #1, , x%\ns$ = \"abc\": PUT #1, 5, s$\n"
     "PRINT LOF(1); LOC(1); SEEK(1)\nSEEK #1, 2: t$ = SPACE$(2): GET #1, , t$: PRINT ASC(t$); ASC(MID$(t$, "
     "2))\n"
     "SEEK #1, 5: PRINT INPUT$(3, #1); EOF(1)\nGET #1, 1, y&: PRINT y&",
     " 7  7  8 \n 2  0 \nabc-1 \n 513 \n", "\x01\x02\0\0abc", 7},
    // The conversions of records: IEEE and Microsoft Binary Format.
    {"conversions", nullptr,
     "OPEN \"OUT.DAT\" FOR BINARY AS #1\na$ = MKS$(1) + MKSMBF$(1) + MKSMBF$(-.5) + MKDMBF$(10) + MKD$(0)\n"
     "PUT #1, , a$\nPRINT CVS(MKS$(2.5)); CVSMBF(MKSMBF$(-3.25)); CVDMBF(MKDMBF$(1 / 3#)); CVD(MKD$(-7#)); "
     "CVSMBF(MKSMBF$(0))",
     " 2.5 -3.25  .3333333333333333 -7  0 \n",
     "\0\0\x80\x3F"
     "\0\0\0\x81"
     "\0\0\x80\x80"
     "\0\0\0\0\0\0\x20\x84"
     "\0\0\0\0\0\0\0\0",
     28},
    // The names of files and folders, through DOS on the drive's folder.
    {"names_and_folders", nullptr,
     "MKDIR \"SUB\": CHDIR \"SUB\"\nOPEN \"A.TXT\" FOR OUTPUT AS #1: CLOSE\nNAME \"A.TXT\" AS \"B.TXT\"\n"
     "OPEN \"B.TXT\" FOR INPUT AS #1: PRINT LOF(1); EOF(1): CLOSE\nKILL \"*.TXT\"\nCHDIR \"..\": RMDIR "
     "\"SUB\"\n"
     "OPEN \"OUT.DAT\" FOR OUTPUT AS #3: PRINT FREEFILE; FILEATTR(3, 1): CLOSE",
     " 0 -1 \n 1  2 \n", ""},
    // SCRN: and CONS: are the screen.
    {"devices", nullptr, "OPEN \"scrn:\" FOR OUTPUT AS #1: PRINT #1, \"to\"; 1: WRITE #1, \"screen\": CLOSE",
     "to 1 \n\"screen\"\n", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Runner, FilePrograms, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerFiles, FilesListsTheFolder) {
    FileRun f;
    f.c.write("ONE.TXT", "1");
    f.c.write("LONGNAME.BAS", "22");
    std::filesystem::create_directory(f.c / "DIR");
    const testing::RunResult r = f.run("FILES \"*.TXT\"\nFILES");
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(r.out, HasSubstr("C:\\\nONE     .TXT      \n"));
    EXPECT_THAT(r.out, HasSubstr("LONGNAME.BAS"));
    EXPECT_THAT(r.out, HasSubstr("DIR         <DIR> "));
    EXPECT_THAT(r.out, HasSubstr(" Bytes free\n"));
}

// int 21h pointed at DOS's idle handler, which returns at once with the
// carry clear: every find next "finds" one more entry, and FILES stops
// after a directory's worth instead of listing for ever.
TEST(RunnerFiles, FilesEndsASearchDosNeverEnds) {
    FileRun f;
    const testing::RunResult r = f.run(
        "DEF SEG = 0: FOR i = 0 TO 3: POKE &H84 + i, PEEK(&HA0 + i): NEXT: DEF SEG\nFILES\nPRINT \"done\"");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("done\n"));
}

// LPRINT and LPRINT USING reach the printer on LPT1 through DOS; its
// lines are 80 columns wide.
TEST(RunnerFiles, LprintGoesToThePrinter) {
    FileRun f;
    const testing::RunResult r = f.run(
        "LPRINT \"Total\"; TAB(10); 5\nLPRINT USING \"$$#,###.##\"; 1234.5\nLPRINT STRING$(85, \"x\")\n"
        "OPEN \"LPT1:\" FOR OUTPUT AS #1: PRINT #1, \"via file\": CLOSE");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(f.printer,
              "Total     5 \r\n $1,234.50\r\n" + std::string(80, 'x') + "\r\nxxxxx\r\nvia file\r\n");
}

// WIDTH wraps a file's lines and the printer's; 255 never wraps.
TEST(RunnerFiles, WidthOfFilesAndThePrinter) {
    FileRun f;
    const testing::RunResult r = f.run(
        "OPEN \"OUT.DAT\" FOR OUTPUT AS #1: WIDTH #1, 10: PRINT #1, STRING$(25, \"x\"): CLOSE\n"
        "WIDTH LPRINT 20: LPRINT STRING$(30, \"a\")\nWIDTH \"LPT1:\", 255: LPRINT STRING$(90, \"b\")\n"
        "WIDTH \"X.TXT\", 40");
    EXPECT_EQ(r.err, "T.BAS:4: Bad file name\n");
    EXPECT_EQ(f.c.read("OUT.DAT"),
              std::string(10, 'x') + "\r\n" + std::string(10, 'x') + "\r\n" + std::string(5, 'x') + "\r\n");
    EXPECT_EQ(f.printer,
              std::string(20, 'a') + "\r\n" + std::string(10, 'a') + "\r\n" + std::string(90, 'b') + "\r\n");
}

struct ErrorCase {
    const char* name;
    const char* source;
    const char* message;
    const char* d_options = "";
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class FileErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FileErrors, StopWithQuickBasicsError) {
    const ErrorCase& k = GetParam();
    FileRun f;
    f.c.write("FULL.TXT", "x");
    std::filesystem::create_directory(f.c / "NOTEMPTY");
    f.c.write("NOTEMPTY/F", "x");
    f.c.write("LONG.TXT", std::string(40000, 'a'));
    const testing::RunResult r = f.run(std::string("PRINT 1\n") + k.source, k.d_options);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, std::string("T.BAS:2: ") + k.message + "\n");
}

const ErrorCase kErrors[] = {
    {"missing_file", "OPEN \"NONE.TXT\" FOR INPUT AS #1", "File not found"},
    {"missing_path", "OPEN \"NO\\X.TXT\" FOR OUTPUT AS #1", "Path not found"},
    {"file_not_open", "PRINT #3, 1", "Bad file name or number"},
    {"number_out_of_range", "OPEN \"A\" FOR OUTPUT AS #256", "Bad file name or number"},
    {"already_open", "OPEN \"A\" FOR OUTPUT AS #1: OPEN \"B\" FOR OUTPUT AS #1", "File already open"},
    {"input_past_end", "OPEN \"FULL.TXT\" FOR INPUT AS #1: INPUT #1, a$, b$", "Input past end of file"},
    {"print_to_input", "OPEN \"FULL.TXT\" FOR INPUT AS #1: PRINT #1, 1", "Bad file mode"},
    {"get_sequential", "OPEN \"FULL.TXT\" FOR INPUT AS #1: GET #1, 1", "Bad file mode"},
    {"bad_mode_letter", "OPEN \"Q\", #1, \"FULL.TXT\"", "Bad file mode"},
    {"record_length", "OPEN \"R\" FOR RANDOM AS #1 LEN = 0", "Bad record length"},
    {"record_number", "OPEN \"R\" FOR RANDOM AS #1: GET #1, 0", "Bad record number"},
    {"record_past_4_gib", "OPEN \"R\" FOR RANDOM AS #1 LEN = 20000: GET #1, 300000", "Bad record number"},
    {"line_too_long", "OPEN \"LONG.TXT\" FOR INPUT AS #1: LINE INPUT #1, a$", "String too long"},
    {"item_too_long", "OPEN \"LONG.TXT\" FOR INPUT AS #1: INPUT #1, a$", "String too long"},
    {"field_overflow", "OPEN \"R\" FOR RANDOM AS #1 LEN = 4: FIELD #1, 3 AS a$, 2 AS b$", "FIELD overflow"},
    {"variable_too_long", "OPEN \"R\" FOR RANDOM AS #1 LEN = 4: PUT #1, 1, d#", "Bad record length"},
    {"empty_name", "OPEN \"\" FOR OUTPUT AS #1", "Bad file name"},
    {"kill_missing", "KILL \"*.XYZ\"", "File not found"},
    {"rename_onto_existing", "OPEN \"A\" FOR OUTPUT AS #1: CLOSE: NAME \"A\" AS \"FULL.TXT\"",
     "File already exists"},
    {"rename_across_disks", "NAME \"FULL.TXT\" AS \"D:\\FULL.TXT\"", "Rename across disks"},
    {"rmdir_not_empty", "RMDIR \"NOTEMPTY\"", "Path/File access error"},
    {"open_folder", "OPEN \"NOTEMPTY\" FOR INPUT AS #1", "Path/File access error"},
    {"write_protected", "OPEN \"D:\\X\" FOR OUTPUT AS #1", "Permission denied", "write_protected=true"},
    {"disk_full", "OPEN \"D:\\X\" FOR BINARY AS #1: s$ = SPACE$(9000): PUT #1, , s$", "Disk full",
     "capacity=4096"},
    {"not_ready", "OPEN \"A:\\X\" FOR INPUT AS #1", "Disk not ready"},
    {"keyboard_for_output", "OPEN \"KYBD:\" FOR OUTPUT AS #1", "Bad file mode"},
};

INSTANTIATE_TEST_SUITE_P(Runner, FileErrors, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// A handler sees each file error's number in ERR, and RESUME NEXT goes on.
TEST(RunnerFiles, HandlersCatchFileErrorsByNumber) {
    const std::pair<const char*, int> kTrapped[] = {
        {"OPEN \"NONE\" FOR INPUT AS #1", 53},
        {"OPEN \"NO\\X\" FOR OUTPUT AS #1", 76},
        {"CLOSE: PRINT #2, 1", 52},
        {"OPEN \"FULL.TXT\" FOR INPUT AS #1: LINE INPUT #1, a$: LINE INPUT #1, a$", 62},
        {"OPEN \"FULL.TXT\" FOR INPUT AS #1: PUT #1, 1", 54},
        {"OPEN \"A\" FOR OUTPUT AS #1: OPEN \"B\" FOR OUTPUT AS #1", 55},
        {"NAME \"FULL.TXT\" AS \"FULL.TXT\"", 58},
        {"OPEN \"D:\\X\" FOR OUTPUT AS #1", 70},
        {"OPEN \"A:\\X\" FOR INPUT AS #1", 71},
    };
    for (auto [statement, number] : kTrapped) {
        FileRun f;
        f.c.write("FULL.TXT", "x");
        const testing::RunResult r = f.run(std::string("ON ERROR GOTO handler\n") + statement +
                                               "\nPRINT \"after\"\nEND\nhandler: PRINT ERR; ERL: RESUME NEXT",
                                           "write_protected=true");
        EXPECT_EQ(r.err, "") << statement;
        EXPECT_EQ(r.out, " " + std::to_string(number) + "  0 \nafter\n") << statement;
    }
}

// A critical error tells ERDEV its code (and the device's attribute word
// above it) and ERDEV$ the device.
TEST(RunnerFiles, CriticalErrorsNameTheDevice) {
    FileRun f;
    testing::RunResult r =
        f.run("ON ERROR GOTO h\nOPEN \"A:X\" FOR INPUT AS #1\nEND\nh: PRINT ERR; ERDEV AND 255; ERDEV$: END");
    EXPECT_EQ(r.out, " 71  2 A:\n");
    RunOptions o =
        testing::runner_options("ON ERROR GOTO h\nLPRINT \"x\"\nEND\nh: PRINT ERR; HEX$(ERDEV); ERDEV$: END");
    o.config.dos.printer_fault = "out_of_paper";
    r = testing::run_with(o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, " 27 A009LPT1\n");
}

// The table from DOS's errors to QuickBASIC's, critical errors included.
TEST(RunnerFiles, DosErrorsMapAsQuickBasicMapsThem) {
    using basic::ErrorCode;
    const std::pair<std::uint16_t, ErrorCode> kMap[] = {
        {2, ErrorCode::kFileNotFound},           {3, ErrorCode::kPathNotFound},
        {4, ErrorCode::kTooManyFiles},           {5, ErrorCode::kPathFileAccessError},
        {6, ErrorCode::kBadFileNameOrNumber},    {17, ErrorCode::kRenameAcrossDisks},
        {32, ErrorCode::kPermissionDenied},      {19 + 0x00, ErrorCode::kPermissionDenied},
        {19 + 0x02, ErrorCode::kDiskNotReady},   {19 + 0x04, ErrorCode::kDiskMediaError},
        {19 + 0x06, ErrorCode::kDiskMediaError}, {19 + 0x08, ErrorCode::kDiskMediaError},
        {19 + 0x09, ErrorCode::kOutOfPaper},     {19 + 0x0A, ErrorCode::kDeviceFault},
        {19 + 0x0C, ErrorCode::kDeviceIoError},  {83, ErrorCode::kDeviceIoError},
    };
    for (auto [dos, basic] : kMap) EXPECT_EQ(basic::dos_error(dos), basic) << dos;
}

TEST(RunnerFiles, DeviceNames) {
    std::string dos;
    EXPECT_EQ(basic::file_device("scrn:", dos), basic::FileDevice::kScreen);
    EXPECT_EQ(basic::file_device("KYBD:", dos), basic::FileDevice::kKeyboard);
    EXPECT_EQ(basic::file_device("COM2:9600,N,8,1", dos), basic::FileDevice::kSerial);
    EXPECT_EQ(dos, "COM2");
    EXPECT_EQ(basic::file_device("lpt3:", dos), basic::FileDevice::kPrinter);
    EXPECT_EQ(dos, "LPT3");
    for (const char* disk : {"C:\\SCRN", "SCRN", "LPT4:", "SCRN:X", "A:FILE"})
        EXPECT_EQ(basic::file_device(disk, dos), basic::FileDevice::kDisk) << disk;
}

// With SHARE, a file another number holds locked is Permission denied;
// a shared one opens twice.
TEST(RunnerFiles, LockClausesShareAsDosShares) {
    testing::TempDir c;
    RunOptions o = testing::runner_options(
        "OPEN \"S.DAT\" FOR RANDOM SHARED AS #1: OPEN \"S.DAT\" FOR RANDOM SHARED AS #2: PRINT \"shared\"\n"
        "OPEN \"L.DAT\" FOR BINARY LOCK READ WRITE AS #3\nOPEN \"L.DAT\" FOR BINARY ACCESS READ AS #4");
    o.config.drives[2] = c.path().string();
    o.config.dos.share = true;
    const testing::RunResult r = testing::run_with(o);
    EXPECT_EQ(r.out, "shared\n");
    EXPECT_EQ(r.err, "T.BAS:3: Permission denied\n");
}

// The printer's faults are critical errors that reach the program as
// QuickBASIC's errors.
TEST(RunnerFiles, PrinterFaultsAreRuntimeErrors) {
    const std::pair<const char*, const char*> kFaults[] = {
        {"out_of_paper", "Out of paper"}, {"write_fault", "Device fault"}, {"not_ready", "Disk not ready"}};
    for (auto [fault, message] : kFaults) {
        RunOptions o = testing::runner_options("LPRINT \"x\"");
        o.config.dos.printer_fault = fault;
        const testing::RunResult r = testing::run_with(o);
        EXPECT_EQ(r.err, std::string("T.BAS:1: ") + message + "\n") << fault;
    }
}

// COM1: through the BIOS serial services to a pseudo-terminal: PRINT #
// sends, LINE INPUT # and INPUT$ receive, EOF tells whether a byte waits.
TEST(RunnerFiles, SerialPortAsAFile) {
    testing::PseudoTerminal far;
    termios raw = far.modes();
    ::cfmakeraw(&raw);
    ::tcsetattr(far.terminal(), TCSANOW, &raw);
    far.type("line\rxy");
    RunOptions o = testing::runner_options(
        "OPEN \"COM1:9600,N,8,1\" FOR RANDOM AS #1\nPRINT #1, \"HELLO\"; 1\nLINE INPUT #1, a$\n"
        "PRINT a$; \"|\"; INPUT$(2, #1); EOF(1): CLOSE");
    o.config.serial.device[0] = ::ttyname(far.terminal());
    const testing::RunResult r = testing::run_with(o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "line|xy-1 \n");
    EXPECT_EQ(far.drawn(10), "HELLO 1 \r\n");
    const termios t = far.modes();
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), CS8);
}

TEST(RunnerFiles, SerialSettings) {
    EXPECT_EQ(basic::serial_setting("COM1:"), 0x40 | 0x18 | 0x02);  // 300, E, 7, 1
    EXPECT_EQ(basic::serial_setting("COM2:9600,N,8,2"), 0xE0 | 0x04 | 0x03);
    EXPECT_EQ(basic::serial_setting("COM1:1200,O,5"), 0x80 | 0x08);
    for (const char* bad : {"COM1:19200", "COM1:9600,X", "COM1:9600,N,9", "COM1:9600,N,8,3"})
        EXPECT_EQ(basic::serial_setting(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace keel
