// Files and directories by name on real folders: EXIST, SUBEXIST, DELFILE,
// RENAME, the attributes, the time stamps, the directory routines and the
// program's path, with the host's files checked afterwards.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <ctime>

#include "support/disk_fixture.hpp"

namespace keel::testing {
namespace {

namespace fs = std::filesystem;

// Runs the by-name routines against host folders that serve as drives C: and D:, then compares the
// values passed back with what the folders really hold. SetUp lays out the same starting files for
// each test; within a test the steps often build on one another, so their order matters. The
// helpers watch for side effects: recorded DOS functions show what a call asked for, handle table
// snapshots show that nothing stayed open, and guard bytes show that no text ran past its string.
constexpr std::uint16_t kDs = layout::kHostDataSegment;
constexpr std::size_t kGuard = 64;
constexpr std::uint16_t kCallerDta = 0x7E00;  // above the test's variables, below string space

class ManagementTest : public DiskTest {
public:
    // The base SetUp must run first, as the drives and the machine used here come from it.
    // HIDDEN.SYS and RO.TXT are made through DOS rather than on the host so that they carry
    // attributes; their handles are closed at once.
    void SetUp() override {
        DiskTest::SetUp();
        c.write("A.TXT", "alpha");
        c.write("long file name.text", "long");
        fs::create_directory(c / "DOS");
        fs::create_directory(c / "SUB");
        fclose(create("HIDDEN.SYS", 0x02));
        fclose(create("RO.TXT", 0x21));  // read-only, archive
        d.write("ON_D.TXT", "d");
    }

    // The preset 99 is neither yes (-1) nor no (0), so a routine that leaves its result alone
    // fails the caller's check.
    std::int16_t flag(std::string_view routine, std::string_view name) {
        IntegerRef r = integer(99);
        call(routine, {S(str(name)), I(r)});
        return get(r);
    }
    // Function 19h counts drives from 0 for A:, so C: is 2.
    std::uint8_t current_drive() { return call_int(0x21, {0x1900}).al(); }
    // The DOS functions a call made.
    std::vector<std::uint8_t> functions_of(const std::function<void()>& call) {
        spy.install(*m);
        call();
        return spy.functions();
    }
    static bool makes(const std::vector<std::uint8_t>& functions, std::uint8_t fn) {
        return std::find(functions.begin(), functions.end(), fn) != functions.end();
    }

    // A string of n blanks with a guard pattern in the bytes after its text:
    // the guard lies in the string's own block of string space (its text is
    // made that much longer, and its length cut back), so it overwrites no
    // other string.
    StringRef guarded(std::size_t n) {
        StringRef s = str(std::string(n, ' ') + std::string(kGuard, '#'));
        // A string's descriptor starts with its length word. For n = 10 the text has 74 characters
        // and the descriptor says 10, so the 64 guard characters follow directly after the part
        // the routine may use.
        m->memory().write16(kDs, s.offset, static_cast<std::uint16_t>(n));
        return s;
    }
    bool guard_intact(StringRef s) {
        // The descriptor is read again here, so a routine that changed the string's length would
        // move the window off the guard and fail too.
        const auto [length, at] = descriptor(s);
        return far_bytes(kDs, static_cast<std::uint16_t>(at + length), kGuard) == std::string(kGuard, '#');
    }
    // The length word comes first, then the text's offset in the data segment, two bytes on.
    std::pair<std::uint16_t, std::uint16_t> descriptor(StringRef s) {
        return {m->memory().read16(kDs, s.offset), m->memory().read16(kDs, static_cast<std::uint16_t>(s.offset + 2))};
    }

    // A zero-terminated text in the data segment, for a DOS call of the test's own.
    std::uint16_t dos_text(std::string_view s) {
        // One fixed place: a second call overwrites the first text, so the offset is good until
        // the next call.
        constexpr std::uint16_t kAt = 0x7F00;
        for (std::size_t i = 0; i < s.size(); ++i)
            m->memory().write8(kDs, static_cast<std::uint16_t>(kAt + i), static_cast<std::uint8_t>(s[i]));
        m->memory().write8(kDs, static_cast<std::uint16_t>(kAt + s.size()), 0);
        return kAt;
    }
    static std::string dos_attribute_of(const fs::path& p) {
        // One byte is held back from getxattr, which adds no ending zero, so the value stays
        // terminated. The result is an empty string when the attribute is missing or the file
        // system keeps none.
        char value[16] = {};
        return ::getxattr(p.c_str(), "user.DOSATTRIB", value, sizeof value - 1) > 0 ? value : "";
    }
    static bool host_writable(const fs::path& p) {
        return (fs::status(p).permissions() & fs::perms::owner_write) != fs::perms::none;
    }
    // Builds a host time in the host's own time zone. tm counts years from 1900 and months from 0,
    // so March 1995 is 95 and 2; tm_isdst = -1 lets mktime work out daylight saving.
    static std::int64_t local_time(int year, int month, int day, int hour, int minute, int second) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        t.tm_isdst = -1;
        return std::mktime(&t);
    }
    static std::tm local_mtime(const fs::path& p) {
        struct stat st {};
        // EXPECT rather than ASSERT: ASSERT returns without a value, which a function returning a
        // tm can't do. After a failure the zeroed st gives a time around the start of 1970.
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        std::tm t{};
        localtime_r(&st.st_mtime, &t);
        return t;
    }
    static void set_mtime(const fs::path& p, std::int64_t t) {
        // The first entry is the access time, the second the modification time, which the tests
        // compare with the DOS stamp.
        timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    }
};

TEST_F(ManagementTest, ExistIsAFileThatOpensForReading) {
    const auto table = handle_table();
    // -1 is yes, 0 is no. LONGFI~1.TEX is the short alias of the long host name. The directory
    // DOS, the wildcard A?.TXT and the missing drive Q: are no, because EXIST answers by opening
    // the name as a file.
    const std::pair<const char*, std::int16_t> cases[] = {
        {"A.TXT", -1},        {"a.txt", -1},          {"C:\\A.TXT", -1},      {"HIDDEN.SYS", -1},
        {"RO.TXT", -1},       {"LONGFI~1.TEX", -1},   {"D:ON_D.TXT", -1},     {"DOS", 0},
        {"MISSING.TXT", 0},   {"NODIR\\A.TXT", 0},    {"Q:A.TXT", 0},         {"A:\\A.TXT", 0},
        {"", 0},              {"A?.TXT", 0},
    };
    for (auto [name, expected] : cases) EXPECT_EQ(flag("EXIST", name), expected) << name;
    EXPECT_EQ(handle_table(), table);  // every handle it opened is closed
    EXPECT_EQ(host_critical.calls, 0);  // the empty diskette drive is a plain no
    // An empty name makes no DOS call.
    EXPECT_FALSE(makes(functions_of([&] { flag("EXIST", ""); }), 0x3D));
}

TEST_F(ManagementTest, ExistUnderSharingIsWhatAnotherOpenAllows) {
    // Sharing has to be in the configuration before the machine starts, so the changed copy is
    // built inside the reboot call.
    reboot([&] {
        MachineConfig cfg = disk_config("5.00");
        cfg.dos.share = true;
        return cfg;
    }());
    c.write("LOCKED.DAT", "x");
    // FOPEN1 with access 2 and sharing 1: deny read and write to others.
    IntegerRef h = integer(), st = integer();
    call("FOPEN1", {S(str("LOCKED.DAT")), I(integer(2)), I(integer(1)), I(h), I(st)});
    ASSERT_EQ(get(st), 0);
    // The file is there, but EXIST's own open is denied by the first one, and a failed open is 0.
    EXPECT_EQ(flag("EXIST", "LOCKED.DAT"), 0);
    fclose(get(h));
    EXPECT_EQ(flag("EXIST", "LOCKED.DAT"), -1);
}

TEST_F(ManagementTest, SubexistIsADirectoryARootOrADrive) {
    // A known address is set first, so the loop can see whether SUBEXIST leaves the caller's DTA
    // in force.
    call_int(0x21, {.ax = 0x1A00, .dx = kCallerDta});  // the caller's DTA
    // A search alone would accept D?S and DOS*, since both match DOS, so wildcards have to be
    // turned down. A bare drive or its root counts as a directory; a path with a backslash after
    // DOS, or a doubled one, does not.
    const std::pair<const char*, std::int16_t> cases[] = {
        {"\\", -1},     {"C:", -1},       {"c:\\", -1},    {"C:\\DOS", -1},  {"DOS", -1},     {"sub", -1},
        {"D:", -1},     {"A:", -1},       {"C:\\DOS\\", 0}, {"*.*", 0},      {"D?S", 0},      {"DOS*", 0},
        {"A.TXT", 0},   {"Q:", 0},        {"Q:\\", 0},     {"", 0},          {"MISSING", 0},  {"C:\\\\", 0},
    };
    for (auto [path, expected] : cases) {
        EXPECT_EQ(flag("SUBEXIST", path), expected) << path;
        EXPECT_EQ(current_drive(), 2) << path;  // C:, whatever the drive test selected
        EXPECT_EQ(dta(), (FarAddress{kCallerDta, kDs})) << path;
    }
    // The drive test asks DOS for the drive letter only: no disk is touched.
    EXPECT_EQ(host_critical.calls, 0);
    const auto fns = functions_of([&] { flag("SUBEXIST", "A:"); });
    // 0Eh selects a drive, 4Eh starts a search. Searching A: would need a diskette and raise a
    // critical error.
    EXPECT_TRUE(makes(fns, 0x0E));
    EXPECT_FALSE(makes(fns, 0x4E));
}

TEST_F(ManagementTest, DeleteAndRenameWorkOnTheHostFiles) {
    EXPECT_EQ(status_call("DELFILE", {S(str("a.txt"))}), 0);
    EXPECT_FALSE(fs::exists(c / "A.TXT"));
    // Put back for the failing cases below, several of which name it and must leave it in place.
    c.write("A.TXT", "alpha");
    // The statuses are DOS error codes: 2 file not found, 3 path not found, 5 access denied, 17
    // not the same device. From C: to D: is 17 because a rename copies no data; a directory can't
    // be moved into another one, hence 5 for SUB\DOS.
    struct Case {
        const char* routine;
        const char* from;
        const char* to;  // null: DELFILE
        std::int16_t status;
    } cases[] = {
        {"DELFILE", "MISSING.TXT", nullptr, 2}, {"DELFILE", "NODIR\\X.TXT", nullptr, 3},
        {"DELFILE", "RO.TXT", nullptr, 5},      {"DELFILE", "DOS", nullptr, 5},
        {"DELFILE", "Q:X.TXT", nullptr, 3},    {"RENAME", "A.TXT", "RO.TXT", 5},
        {"RENAME", "MISSING.TXT", "NEW.TXT", 2}, {"RENAME", "A.TXT", "D:A.TXT", 17},
        {"RENAME", "A.TXT", "NODIR\\A.TXT", 3}, {"RENAME", "DOS", "SUB\\DOS", 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.routine) + " " + k.from);
        // A null target selects DELFILE; k.routine just labels the trace.
        if (k.to)
            EXPECT_EQ(status_call("RENAME", {S(str(k.from)), S(str(k.to))}), k.status);
        else
            EXPECT_EQ(status_call("DELFILE", {S(str(k.from))}), k.status);
    }
    EXPECT_EQ(c.read("A.TXT"), "alpha");
    EXPECT_TRUE(fs::exists(c / "RO.TXT"));

    // A rename may move the file into another directory of the drive.
    EXPECT_EQ(status_call("RENAME", {S(str("A.TXT")), S(str("SUB\\A.TXT"))}), 0);
    EXPECT_FALSE(fs::exists(c / "A.TXT"));
    EXPECT_EQ(c.read("SUB/A.TXT"), "alpha");
    // Names made from DOS are upper-case; an alias names the host's long name.
    EXPECT_EQ(status_call("RENAME", {S(str("sub\\a.txt")), S(str("b.txt"))}), 0);
    EXPECT_EQ(c.read("B.TXT"), "alpha");
    EXPECT_EQ(status_call("RENAME", {S(str("LONGFI~1.TEX")), S(str("SHORT.TXT"))}), 0);
    EXPECT_EQ(c.read("SHORT.TXT"), "long");
    EXPECT_FALSE(fs::exists(c / "long file name.text"));
    EXPECT_EQ(status_call("RENAME", {S(str("DOS")), S(str("DOS2"))}), 0);  // a directory in place
    EXPECT_TRUE(fs::is_directory(c / "DOS2"));

    // An empty name is status 2 and no DOS call at all.
    for (const auto& names : {std::pair{"", "X.TXT"}, std::pair{"B.TXT", ""}}) {
        const auto fns =
            functions_of([&] { EXPECT_EQ(status_call("RENAME", {S(str(names.first)), S(str(names.second))}), 2); });
        EXPECT_FALSE(makes(fns, 0x56));
    }
    const auto fns = functions_of([&] { EXPECT_EQ(status_call("DELFILE", {S(str(""))}), 2); });
    EXPECT_FALSE(makes(fns, 0x41));
    EXPECT_EQ(c.read("B.TXT"), "alpha");
}

TEST_F(ManagementTest, RenameCopiesEachNameUpTo79Characters) {
    // A new name of 100 characters reaches DOS cut to 79 (and DOS cuts its
    // component to 8).
    spy.install(*m);
    EXPECT_EQ(status_call("RENAME", {S(str("A.TXT")), S(str("SUB\\" + std::string(96, 'n')))}), 0);
    EXPECT_EQ(c.read("SUB/NNNNNNNN"), "alpha");
    const auto calls = spy.calls(0x56);
    ASSERT_EQ(calls.size(), 1u);
    const Registers& in = calls[0].first;
    EXPECT_EQ(filename(), "A.TXT");
    std::string target;
    // Function 56h takes the new name at ES:DI, so it is read from there, while filename() gives
    // the old one. The loop stops at the ending zero.
    for (std::uint16_t i = 0; std::uint8_t ch = m->memory().read8(in.es, static_cast<std::uint16_t>(in.di + i)); ++i)
        target += static_cast<char>(ch);
    EXPECT_EQ(target, "SUB\\" + std::string(75, 'n'));
}

TEST_F(ManagementTest, AttributesAreKeptWithTheHostFile) {
    IntegerRef a = integer();
    // Presets 99, so that the 0 expected on failure has to be stored by GETFATTR and can't be left
    // over from the lookup before.
    auto get_attr = [&](std::string_view name) {
        a.set(*m, 99);
        call("GETFATTR", {S(str(name)), I(a)});
        return get(a);
    };
    // Read-only, 1, plus archive, 32, as SetUp created it.
    EXPECT_EQ(get_attr("RO.TXT"), 33);
    EXPECT_EQ(get_attr("MISSING.TXT"), 0);
    EXPECT_EQ(get_attr("Q:X"), 0);
    EXPECT_EQ(get_attr(""), 0);
    EXPECT_EQ(get_attr("DOS"), 16);
    EXPECT_EQ(get_attr("A.TXT"), 32);  // a host file with no attributes kept: archive

    call("SETFATTR", {S(str("A.TXT")), I(integer(0x23))});  // read-only, hidden, archive
    EXPECT_EQ(get_attr("A.TXT"), 0x23);
    EXPECT_FALSE(host_writable(c / "A.TXT"));
    // The value is empty where the host's file system keeps no extended attributes, and the check
    // is skipped. The mask 26h leaves out the read-only bit, which the host's write permission has
    // shown above: 23h & 26h = 22h.
    if (const std::string kept = dos_attribute_of(c / "A.TXT"); !kept.empty()) {
        EXPECT_EQ(std::stoi(kept, nullptr, 16) & 0x26, 0x22);  // hidden and archive
    }
    call("SETFATTR", {S(str("a.txt")), I(integer(0))});
    // The 0 must itself be remembered: with nothing kept, the file would read as 32 again.
    EXPECT_EQ(get_attr("A.TXT"), 0);
    EXPECT_TRUE(host_writable(c / "A.TXT"));

    // Failures are silent and change nothing; an empty name makes no DOS call.
    call("SETFATTR", {S(str("MISSING.TXT")), I(integer(1))});
    call("SETFATTR", {S(str("A.TXT")), I(integer(0x10))});  // the directory bit: refused
    EXPECT_EQ(get_attr("A.TXT"), 0);
    EXPECT_FALSE(makes(functions_of([&] { call("SETFATTR", {S(str("")), I(integer(1))}); }), 0x43));
}

TEST_F(ManagementTest, FileDateAndTimeComeFromTheHostFile) {
    // The second is even because a DOS stamp counts in steps of two, so 44 comes back unchanged.
    set_mtime(c / "A.TXT", local_time(1995, 3, 1, 15, 17, 44));
    IntegerRef mo = integer(7), dd = integer(7), yy = integer(7), hh = integer(7), mi = integer(7), ss = integer(7);
    call("GETFDATE", {S(str("A.TXT")), I(mo), I(dd), I(yy)});
    call("GETFTIME", {S(str("a.txt")), I(hh), I(mi), I(ss)});
    EXPECT_EQ(std::vector<std::int16_t>({get(mo), get(dd), get(yy), get(hh), get(mi), get(ss)}),
              (std::vector<std::int16_t>{3, 1, 1995, 15, 17, 44}));

    const auto table = handle_table();
    // A missing file, an empty name, a drive without a disk and a directory fail alike: the first
    // result becomes -1 and the other two keep 8 and 9.
    for (const char* missing : {"MISSING.TXT", "", "A:\\A.TXT", "DOS"}) {
        SCOPED_TRACE(missing);
        IntegerRef a = integer(7), b = integer(8), y = integer(9);
        call("GETFDATE", {S(str(missing)), I(a), I(b), I(y)});
        EXPECT_EQ(std::vector<std::int16_t>({get(a), get(b), get(y)}), (std::vector<std::int16_t>{-1, 8, 9}));
        call("GETFTIME", {S(str(missing)), I(a), I(b), I(y)});
        EXPECT_EQ(std::vector<std::int16_t>({get(a), get(b), get(y)}), (std::vector<std::int16_t>{-1, 8, 9}));
    }
    EXPECT_EQ(handle_table(), table);
}

// Stands in front of DOS and fails one function (AH, AL) with an error.
class FailOne final : public NativeCode {
public:
    // ax is compared with the whole register, function and subfunction together. It may be changed
    // while installed, as the test below does to go from reading a stamp to setting one.
    std::uint16_t ax = 0, error = 0;
    void install(Machine& m) {
        // The old vector must be saved before it is replaced; run needs it to pass calls on.
        dos_ = m.vector(0x21);
        m.set_vector(0x21, m.install_native(layout::kDriverSegment, *this, "test: a failing DOS function"));
    }
    void run(Machine& m, Registers& r) override {
        // Other calls go through to DOS, so the file really is opened and closed around the
        // failing step.
        if (r.ax != ax) return m.execute(dos_, r);
        r.ax = error;
        // DOS reports a failure by the carry flag, with the error code in AX.
        r.set_carry(true);
    }

private:
    FarAddress dos_{};
};

TEST_F(ManagementTest, AStampThatCannotBeReadIsAFailure) {
    // DOS opens the file but will not give its stamp: nothing of CX and DX
    // is taken for a date, and the handle is still closed.
    FailOne fail;
    fail.ax = 0x5700;
    fail.error = 6;
    fail.install(*m);
    const auto table = handle_table();
    IntegerRef a = integer(7), b = integer(8), y = integer(9);
    call("GETFDATE", {S(str("A.TXT")), I(a), I(b), I(y)});
    EXPECT_EQ(std::vector<std::int16_t>({get(a), get(b), get(y)}), (std::vector<std::int16_t>{-1, 8, 9}));
    call("GETFTIME", {S(str("A.TXT")), I(a), I(b), I(y)});
    EXPECT_EQ(get(a), -1);
    EXPECT_EQ(handle_table(), table);
    // Nor will it set one: SETFTD says so and closes the file all the same.
    fail.ax = 0x5701;
    // SETFTD takes no status argument; the month doubles as one, so it needs a variable the test
    // can read back.
    IntegerRef month = integer(6);
    call("SETFTD", {S(str("A.TXT")), I(month), I(integer(1)), I(integer(1999)), I(integer(1)), I(integer(1)),
                    I(integer(1))});
    EXPECT_EQ(get(month), -1);
    EXPECT_EQ(handle_table(), table);
}

TEST_F(ManagementTest, SetStampTakesTwoDigitYearsAndEvenSeconds) {
    // Two-digit years gain a century: 95 becomes 1995, 5 becomes 2005 and 0 becomes 2000. Seconds
    // are stored halved, so 59 is kept as 29 and reads back as 58. 2107 is the last year a DOS
    // date can hold, 1980 + 127.
    struct Case {
        std::int16_t month, day, year, hour, minute, second;
        int host_year, host_second;
    } cases[] = {
        {6, 15, 95, 8, 30, 59, 1995, 58},   {6, 15, 5, 23, 59, 1, 2005, 0},
        {12, 31, 1995, 0, 0, 0, 1995, 0},   {1, 1, 0, 12, 0, 10, 2000, 10},
        {2, 28, 2107, 1, 2, 3, 2107, 2},
    };
    const auto table = handle_table();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.year);
        IntegerRef month = integer(k.month);
        call("SETFTD", {S(str("A.TXT")), I(month), I(integer(k.day)), I(integer(k.year)), I(integer(k.hour)),
                        I(integer(k.minute)), I(integer(k.second))});
        EXPECT_EQ(get(month), k.month);  // success leaves it
        const std::tm t = local_mtime(c / "A.TXT");
        EXPECT_EQ(std::vector<int>({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec}),
                  (std::vector<int>{k.host_year, k.month, k.day, k.hour, k.minute, k.host_second}));
    }
    EXPECT_EQ(c.read("A.TXT"), "alpha");  // opened for writing, never written

    // A read-only or missing file: month -1, nothing changed, no handle left.
    set_mtime(c / "RO.TXT", local_time(1990, 1, 2, 3, 4, 6));
    for (const char* name : {"RO.TXT", "MISSING.TXT", "", "DOS", "D:\\NOPE.TXT"}) {
        SCOPED_TRACE(name);
        IntegerRef month = integer(6);
        call("SETFTD", {S(str(name)), I(month), I(integer(1)), I(integer(1999)), I(integer(1)), I(integer(1)),
                        I(integer(1))});
        EXPECT_EQ(get(month), -1);
    }
    EXPECT_EQ(local_mtime(c / "RO.TXT").tm_year + 1900, 1990);
    EXPECT_FALSE(fs::exists(c / "MISSING.TXT"));
    EXPECT_EQ(handle_table(), table);
}

TEST_F(ManagementTest, SetStampDoesNotMaskItsFields) {
    // Minute 64 runs into the hour: 10:64 is stored as 11:00.
    IntegerRef month = integer(6);
    call("SETFTD", {S(str("A.TXT")), I(month), I(integer(15)), I(integer(1990)), I(integer(10)), I(integer(64)),
                    I(integer(20))});
    EXPECT_EQ(get(month), 6);
    // The stamp is read back through DOS to see the raw words; the host time alone would not show
    // how they were packed.
    const std::uint16_t h = static_cast<std::uint16_t>(open("A.TXT", 0));
    const Registers r = call_int(0x21, {0x5700, h});
    fclose(static_cast<std::int16_t>(h));
    // Years from 1980 sit above four bits of month and five of day: 10, 6 and 15.
    EXPECT_EQ(r.dx, (1990 - 1980) << 9 | 6 << 5 | 15);
    // The time is hour << 11 | minute << 5 | second / 2. 64 << 5 is 800h, the lowest hour bit,
    // which is clear in 10 << 11 = 5000h; the two give 5800h, and with the 10 for the seconds this
    // reads as 11:00:20.
    EXPECT_EQ(r.cx, 10 << 11 | 64 << 5 | 10);
    EXPECT_EQ(local_mtime(c / "A.TXT").tm_hour, 11);
}

TEST_F(ManagementTest, MakeRemoveAndChangeDirectories) {
    // The cases build on one another and can't be reordered. NEW can't be removed while it holds
    // INNER (5), INNER can't be removed while it is the current directory (16), and SETSUB to the
    // root frees it for the last two removals.
    struct Case {
        const char* routine;
        const char* path;
        std::int16_t status;
    } cases[] = {
        {"MAKESUB", "new", 0},       {"MAKESUB", "NEW", 5},          {"MAKESUB", "NODIR\\X", 3},
        {"MAKESUB", "A.TXT", 5},     {"MAKESUB", "Q:\\X", 3},       {"MAKESUB", "NEW\\INNER", 0},
        {"DELSUB", "NEW", 5},        {"DELSUB", "MISSING", 3},       {"DELSUB", "A.TXT", 3},
        {"SETSUB", "MISSING", 3},    {"SETSUB", "A.TXT", 3},         {"SETSUB", "NEW\\INNER", 0},
        {"DELSUB", "\\NEW\\INNER", 16}, {"SETSUB", "\\", 0},         {"DELSUB", "NEW\\INNER", 0},
        {"DELSUB", "NEW", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.routine) + " " + k.path);
        EXPECT_EQ(status_call(k.routine, {S(str(k.path))}), k.status);
    }
    EXPECT_FALSE(fs::exists(c / "NEW"));
    EXPECT_EQ(status_call("MAKESUB", {S(str("made"))}), 0);
    EXPECT_TRUE(fs::is_directory(c / "MADE"));  // upper-case on the host
    // 39h makes, 3Ah removes and 3Bh changes a directory; an empty name must not get as far as
    // these.
    for (const char* routine : {"MAKESUB", "DELSUB", "SETSUB"}) {
        SCOPED_TRACE(routine);
        const auto fns = functions_of([&] { EXPECT_EQ(status_call(routine, {S(str(""))}), 2); });
        EXPECT_FALSE(makes(fns, 0x39) || makes(fns, 0x3A) || makes(fns, 0x3B));
    }
    // SETSUB changes the named drive's directory, not the current drive.
    fs::create_directory(d / "DEEP");
    EXPECT_EQ(status_call("SETSUB", {S(str("D:\\DEEP"))}), 0);
    EXPECT_EQ(current_drive(), 2);
    StringRef path = guarded(64);
    IntegerRef length = integer();
    EXPECT_EQ(status_call("GETSUB1", {S(str("d")), S(path), I(length)}), 0);
    // The string is longer than the path, so its text is cut to the reported length before
    // comparing.
    EXPECT_EQ(text(path).substr(0, static_cast<std::size_t>(get(length))), "\\DEEP");
}

TEST_F(ManagementTest, RensubRenamesASubdirectoryOfTheCurrentDirectory) {
    fs::create_directory(c / "OLD");
    c.write("OLD/IN.TXT", "in");
    fs::create_directory(c / "TAKEN");
    call_int(0x21, {.ax = 0x1A00, .dx = kCallerDta});
    // Status 2 marks a name refused for an extension, a drive, a path, a wildcard or being empty.
    // 255 is the FFh that the FCB rename, function 17h, returns in AL on failure. The last two
    // cases belong together: OLD becomes NEW, then NEW becomes ABCDEFGH.
    struct Case {
        const char* from;
        const char* to;
        std::int16_t status;
    } cases[] = {
        {"OLD.DIR", "NEW", 2}, {"C:OLD", "NEW", 2},  {"OLD", "NEW.DIR", 2}, {"", "NEW", 2},
        {"OLD", "", 2},        {"OLD", "A*", 2},     {"\\OLD", "NEW", 2},   {"OLD", "NEW/", 2},
        {"NONE", "NEW", 255},  {"OLD", "TAKEN", 255}, {"OLD", "new", 0},    {"NEW", "ABCDEFGHI", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.from) + " to " + k.to);
        EXPECT_EQ(status_call("RENSUB", {S(str(k.from)), S(str(k.to))}), k.status);
        EXPECT_EQ(dta(), (FarAddress{kCallerDta, kDs}));
    }
    // The name past the eighth character is not looked at.
    EXPECT_EQ(c.read("ABCDEFGH/IN.TXT"), "in");
    EXPECT_FALSE(fs::exists(c / "OLD"));
    EXPECT_TRUE(fs::is_directory(c / "TAKEN"));
    // Bad names are refused before DOS is called.
    EXPECT_FALSE(makes(functions_of([&] { status_call("RENSUB", {S(str("A.B")), S(str("C"))}); }), 0x17));
    // The template in the library's data stays as it was loaded.
    const std::string fcb = far_bytes(kDs, KEEL_LIBDATA(rename_fcb), 44);
    EXPECT_EQ(fcb, std::string("\xFF\0\0\0\0\0\x10\0", 8) + std::string(11, ' ') + std::string(5, '\0') +
                       std::string(11, ' ') + std::string(9, '\0'));
}

TEST_F(ManagementTest, CurrentDirectoryWithAndWithoutTheLeadingBackslash) {
    IntegerRef length = integer(), st = integer();
    const StringRef none = str(""), drive_c = str("C"), drive_q = str("q");
    StringRef path = guarded(64);
    call("GETSUB", {S(path), I(length)});
    EXPECT_EQ(get(length), 0);  // the root
    call("GETSUB1", {S(none), S(path), I(length), I(st)});
    EXPECT_EQ(get(length), 1);
    EXPECT_EQ(get(st), 0);
    EXPECT_EQ(text(path)[0], '\\');

    // Changed through DOS directly, so that this test does not depend on SETSUB.
    call_int(0x21, {.ax = 0x3B00, .dx = dos_text("DOS")});
    call("GETSUB", {S(path), I(length)});
    EXPECT_EQ(get(length), 3);
    // The ending zero is copied as well when it fits, but the reported length leaves it out: 3 for
    // DOS, 4 with the backslash.
    EXPECT_EQ(text(path).substr(0, 4), std::string("DOS\0", 4));
    call("GETSUB1", {S(drive_c), S(path), I(length), I(st)});
    EXPECT_EQ(text(path).substr(0, 5), std::string("\\DOS\0", 5));
    EXPECT_EQ(get(length), 4);
    EXPECT_TRUE(guard_intact(path));

    // A drive that does not exist: length 0, status 15, the text untouched.
    StringRef untouched = guarded(64);
    call("GETSUB1", {S(drive_q), S(untouched), I(length), I(st)});
    EXPECT_EQ(get(length), 0);
    EXPECT_EQ(get(st), 15);
    EXPECT_EQ(text(untouched), std::string(64, ' '));
}

TEST_F(ManagementTest, CurrentDirectoryIntoAShortStringIsCutAtItsEnd) {
    fs::create_directories(c / "DIR1/SUBDIR22");
    ASSERT_EQ(status_call("SETSUB", {S(str("DIR1\\SUBDIR22"))}), 0);  // 13 characters
    // Ten places hold DIR1\SUBDI, or one letter less when the leading backslash takes one. 14
    // leaves room for the ending zero after 13 characters; a string of 1 gets the backslash alone.
    struct Case {
        bool backslash;
        std::size_t size;
        std::string text;
        std::int16_t length;
    } cases[] = {
        {false, 10, "DIR1\\SUBDI", 13}, {true, 10, "\\DIR1\\SUBD", 14}, {false, 14, std::string("DIR1\\SUBDIR22\0", 14), 13},
        {true, 1, "\\", 14},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.size) + (k.backslash ? " GETSUB1" : " GETSUB"));
        IntegerRef length = integer(), st = integer(-5);
        StringRef drive = str("");
        StringRef path = guarded(k.size);
        if (k.backslash)
            call("GETSUB1", {S(drive), S(path), I(length), I(st)});
        else
            call("GETSUB", {S(path), I(length)});
        EXPECT_EQ(text(path), k.text);
        EXPECT_EQ(get(length), k.length);  // the whole path's length: the caller sees the cut
        EXPECT_TRUE(guard_intact(path));
    }
}

TEST_F(ManagementTest, ExecPathIsTheProgramInCapitals) {
    // Twelve places are an exact fit for C:\QB\QB.EXE. With 5 the text is cut to C:\UT, but the
    // length still reports 16.
    struct Case {
        const char* version;
        const char* program;
        std::size_t size;
        std::string text;
        std::int16_t length;
    } cases[] = {
        {"5.00", "C:\\util\\prog.exe", 80, "C:\\UTIL\\PROG.EXE", 16},
        {"3.00", "C:\\QB\\Qb.Exe", 12, "C:\\QB\\QB.EXE", 12},
        {"6.22", "C:\\util\\prog.exe", 5, "C:\\UT", 16},  // cut at the string's end
        {"2.11", "C:\\UTIL\\PROG.EXE", 20, "", 0},        // DOS 2 keeps no path
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.version) + " " + k.program);
        // The program's path is set before the reboot because DOS puts it behind the environment
        // when the program is loaded.
        MachineConfig cfg = disk_config(k.version);
        cfg.dos.program = k.program;
        reboot(cfg);
        IntegerRef length = integer(-9);
        StringRef path = guarded(k.size);
        call("GETEXECPATH", {S(path), I(length)});
        EXPECT_EQ(get(length), k.length);
        EXPECT_EQ(text(path).substr(0, k.text.size()), k.text);
        // What lies past the path stays blank: unlike GETSUB, no ending zero is stored.
        EXPECT_EQ(text(path).substr(k.text.size()), std::string(k.size - k.text.size(), ' '));
        EXPECT_TRUE(guard_intact(path));
    }
}

TEST_F(ManagementTest, ExecPathReadsTheEnvironmentAsDosLaysItOut) {
    // The word at 2Ch of the program segment prefix is the environment's segment.
    const std::uint16_t env = m->memory().read16(layout::kPspSegment, 0x2C);
    // From DOS 3 on, the environment strings, each ended by a zero, are followed by one more zero,
    // a count word and the program's path. A count of 0 gives no path. With 32768 letters and no
    // zero among them, the search has to give up by itself and return an empty path. Block lengths
    // are spelled out because the text contains zeros.
    struct Case {
        const char* what;
        std::string block;
        std::string path;
    } cases[] = {
        {"two strings", std::string("A=1\0B=2\0\0\1\0C:\\X.EXE\0", 20), "C:\\X.EXE"},
        {"no strings, a lone 0", std::string("\0\1\0c:\\y.com\0", 12), "C:\\Y.COM"},
        {"no strings, two 0s", std::string("\0\0\1\0C:\\Z.EXE\0", 13), "C:\\Z.EXE"},
        {"a count of 0", std::string("A=1\0\0\0\0C:\\X.EXE\0", 16), ""},
        {"no end", std::string(0x8000, 'A'), ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Cleared first, so that a longer block from the case before can't supply leftover bytes.
        m->memory().fill(env, 0, 0x8000, 0);
        m->memory().write_block(env, 0, std::span(reinterpret_cast<const std::uint8_t*>(k.block.data()), k.block.size()));
        IntegerRef length = integer(-9);
        StringRef path = guarded(20);
        call("GETEXECPATH", {S(path), I(length)});
        EXPECT_EQ(get(length), static_cast<std::int16_t>(k.path.size()));
        EXPECT_EQ(text(path).substr(0, k.path.size()), k.path);
        EXPECT_TRUE(guard_intact(path));
    }
}

// A program that wrote over LibraryData's "\*.*" gets an answer from
// GETLABEL, not a copy of the pattern that never ends.
TEST_F(ManagementTest, GetlabelWithLibraryDataOverwrittenEnds) {
    // Five bytes cover the four characters and their ending zero, so a copy loop waiting for that
    // zero would run on.
    for (std::uint16_t k = 0; k < 5; ++k)
        m->memory().write8(kDs, static_cast<std::uint16_t>(KEEL_LIBDATA(wildcard_all) + k), 'x');
    IntegerRef length = integer(77);
    (void)status_call("GETLABEL", {S(str("C")), S(str(std::string(11, ' '))), I(length)});
    // Reaching this line is the result; status and length are not checked, since the pattern they
    // rest on is gone.
    SUCCEED();
}

}  // namespace
}  // namespace keel::testing
