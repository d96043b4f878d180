// Every critical error through every bracketed routine: the status is 19 +
// the code, the host's handler is never reached, and int 24h is the host's
// again after the call.

#include <functional>
#include <vector>

#include "platform/dos/dos.hpp"
#include "support/disk_fixture.hpp"

namespace keel::testing {
namespace {

// Provokes disk errors under three DOS versions and checks how the routines report them. Each test
// prepares files through the host folders behind C: and D:, then makes calls that fail because A:
// is empty, D: is write-protected or a fault has been set on C:. The first two tests walk tables
// whose rows pair a call with its expected result, and the third follows a single flush. Around
// every call the int 24h vector and the host handler's call count are compared, and the fault on
// C: is lifted afterwards so that later steps start from a working drive.
class CriticalErrorTest : public DiskTest, public ::testing::WithParamInterface<const char*> {
public:
    // The test parameter is the DOS version to boot. D: is write-protected from the start, so the
    // tests put their files there through the host folder and not through DOS.
    void SetUp() override { reboot(disk_config(GetParam(), "write_protected=true")); }
    // Set by the loop before a row runs. The rows read it through their fixture argument at call
    // time, so the table can be built before any file is open.
    std::int16_t handle = 0;
};

TEST_P(CriticalErrorTest, BecomesAStatusAndTheHostHandlerStaysInPlace) {
    c.write("SRC.DAT", std::string(5000, 's'));
    // The length is given because the data contains zero bytes, which would end a plain C string
    // early. The literal is split before "abcd" because those letters are hex digits and would be
    // taken into the \x00 escape.
    c.write("IMAGE.BSV", std::string("\xFD\x00\xB8\x00\x00\x04\x00" "abcd", 11));
    d.write("OLD.DAT", "old");

    struct Row {
        const char* what;
        const char* fault;  // on C:, set after the handle is open; "" none
        bool open_handle;
        // Makes the call and returns its status. For a routine that has no status it returns a
        // constant equal to the row's expected value, and the row then rests on the vector and
        // handler checks in the loop.
        std::function<std::int16_t(CriticalErrorTest&)> run;
        std::int16_t status;
    };
    // The expected statuses are 19 plus the DOS critical error code: write-protected is 0 and
    // gives 19, not ready is 2 and gives 21, general failure is 12 and gives 31.
    const std::vector<Row> rows = {
        {"FOPEN1 on the empty diskette drive", "", false,
         [=](CriticalErrorTest& t) {
             return t.status_call("FOPEN1", {S(t.str("A:\\X.DAT")), I(t.integer(0)), I(t.integer(0)), I(t.integer())});
         },
         21},
        {"FCREATE on the write-protected drive", "", false,
         [=](CriticalErrorTest& t) { return t.status_call("FCREATE", {S(t.str("D:\\NEW.DAT")), I(t.integer(0)), I(t.integer())}); },
         19},
        {"COPYFILE onto the write-protected drive", "", false,
         [=](CriticalErrorTest& t) { return t.status_call("COPYFILE", {S(t.str("C:\\SRC.DAT")), S(t.str("D:\\COPY.DAT"))}); },
         19},
        {"COPYFILE from the empty diskette drive", "", false,
         [=](CriticalErrorTest& t) { return t.status_call("COPYFILE", {S(t.str("A:\\SRC.DAT")), S(t.str("C:\\COPY.DAT"))}); },
         21},
        {"SFWRITE to the write-protected drive", "", false,
         [=](CriticalErrorTest& t) {
             // Opening the file on the protected drive still works; it is the write that fails.
             // The row closes this handle itself, as the loop only closes the ones it opened.
             std::int16_t h = t.open("D:\\OLD.DAT");
             // Starting at -5 shows that the routine really stores a count of 0 and does not
             // merely leave the variable alone.
             IntegerRef done = t.integer(-5);
             std::int16_t st = t.status_call("SFWRITE", {I(t.integer(h)), S(t.str("new")), I(done)});
             EXPECT_EQ(t.get(done), 0);
             t.fclose(h);
             return st;
         },
         19},
        {"BREAD on a drive that went not ready", "not_ready", true,
         [=](CriticalErrorTest& t) { return t.status_call("BREAD", {I(t.integer(t.handle)), I(t.integer())}); }, 21},
        {"SFREAD with a general failure", "general_failure", true,
         [=](CriticalErrorTest& t) {
             return t.status_call("SFREAD", {I(t.integer(t.handle)), S(t.str("0123456789")), I(t.integer())});
         },
         31},
        {"DFREAD with a general failure", "general_failure", true,
         [=](CriticalErrorTest& t) {
             return t.status_call("DFREAD", {I(t.integer(t.handle)), I(t.integer(kFar)), I(t.integer(0)),
                                              I(t.integer(100)), I(t.integer())});
         },
         31},
        {"DFWRITE to a write-protected disk", "write_protected", true,
         [=](CriticalErrorTest& t) {
             return t.status_call("DFWRITE", {I(t.integer(t.handle)), I(t.integer(kFar)), I(t.integer(0)),
                                               I(t.integer(100)), I(t.integer())});
         },
         19},
        {"IWRITE to a write-protected disk", "write_protected", true,
         [=](CriticalErrorTest& t) { return t.status_call("IWRITE", {I(t.integer(t.handle)), I(t.integer(0x100))}); },
         19},
        {"FINDFIRSTF on the empty diskette drive", "", false,
         [=](CriticalErrorTest& t) { return t.status_call("FINDFIRSTF", {S(t.str("A:\\*.*")), I(t.integer(0))}); }, 21},
        {"FILECOUNT with a general failure", "general_failure", false,
         [=](CriticalErrorTest& t) {
             // Starts at 5, so a count of 0 afterwards must have been written by the failing call.
             IntegerRef count = t.integer(5);
             std::int16_t st = t.status_call("FILECOUNT", {S(t.str("C:\\*.*")), I(t.integer(0)), I(count)});
             EXPECT_EQ(t.get(count), 0);
             return st;
         },
         31},
        {"LOADDIR on the empty diskette drive", "", false,
         [=](CriticalErrorTest& t) {
             return t.status_call("LOADDIR", {S(t.str("A:\\*.*")), I(t.integer(0)), I(t.integer(kFar)), I(t.integer(0))});
         },
         21},
        {"LOADDIRALL on a drive that went not ready", "not_ready", false,
         [=](CriticalErrorTest& t) {
             return t.status_call("LOADDIRALL", {S(t.str("C:\\*.*")), I(t.integer(0)), I(t.integer(kFar)), I(t.integer(0))});
         },
         21},
        {"FCREATE on the empty diskette drive", "", false,
         [=](CriticalErrorTest& t) { return t.status_call("FCREATE", {S(t.str("A:\\NEW.DAT")), I(t.integer(0)), I(t.integer())}); },
         21},
        {"IREAD on a drive that went not ready", "not_ready", true,
         [=](CriticalErrorTest& t) { return t.status_call("IREAD", {I(t.integer(t.handle)), I(t.integer(0x100))}); }, 21},
        {"BWRITE to a write-protected disk", "write_protected", true,
         [=](CriticalErrorTest& t) { return t.status_call("BWRITE", {I(t.integer(t.handle)), I(t.integer(0x100))}); }, 19},
        {"FINDNEXTF on a drive that went not ready", "", false,
         [=](CriticalErrorTest& t) {
             // The search has to begin on a working drive, or FINDFIRSTF would already fail. The
             // fault is therefore set here, between the two calls, and the row's own fault field
             // stays empty; the loop lifts it as usual.
             EXPECT_EQ(t.status_call("FINDFIRSTF", {S(t.str("C:\\*.*")), I(t.integer(0))}), 0);
             dos::set_drive_fault(*t.m, 2, dos::Fault::kNotReady);
             return t.status_call("FINDNEXTF", {});
         },
         21},
        // The routines that report nothing must still give the vector back.
        {"FCLOSE1 with a general failure", "general_failure", true,
         [=](CriticalErrorTest& t) {
             t.call("FCLOSE1", {I(t.integer(t.handle))});
             return std::int16_t{0};
         },
         0},
        {"FSETREC with a general failure", "general_failure", true,
         [=](CriticalErrorTest& t) {
             t.call("FSETREC", {I(t.integer(t.handle)), I(t.integer(128)), I(t.integer(3))});
             return std::int16_t{0};
         },
         0},
        {"GLOAD from the empty diskette drive", "", false,
         [=](CriticalErrorTest& t) {
             t.call("GLOAD", {S(t.str("A:\\IMAGE.BSV"))});
             return std::int16_t{21};
         },
         21},
        {"GLOAD with a general failure", "general_failure", false,
         [=](CriticalErrorTest& t) {
             // GLOAD returns nothing to check, so the four bytes at B800:0000 are compared before
             // and after: a failed load must not have written part of the image.
             const std::string before = t.far_bytes(0xB800, 0, 4);
             t.call("GLOAD", {S(t.str("C:\\IMAGE.BSV"))});
             EXPECT_EQ(t.far_bytes(0xB800, 0, 4), before);  // the screen is untouched
             return std::int16_t{31};
         },
         31},
        {"FSETEND with a general failure", "general_failure", true,
         [=](CriticalErrorTest& t) {
             t.call("FSETEND", {I(t.integer(t.handle))});
             return std::int16_t{31};
         },
         31},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The file is opened before the fault is set, because the open itself would fail on a
        // faulty drive.
        if (row.open_handle) handle = open("C:\\SRC.DAT");
        if (*row.fault) dos::set_drive_fault(*m, 2, dos::parse_fault(row.fault));
        const FarAddress before = crit_vector();
        // The count is taken afresh for each row, so a row is judged only by the handler calls
        // made while it runs.
        const int host_calls = host_critical.calls;
        EXPECT_EQ(row.run(*this), row.status);
        EXPECT_EQ(crit_vector(), before);
        EXPECT_EQ(host_critical.calls, host_calls);
        // Lifted before the handle is closed, so that the close and the next row's open reach a
        // working drive. It also clears a fault that a row set for itself.
        dos::set_drive_fault(*m, 2, std::nullopt);
        if (row.open_handle) fclose(handle);
    }
    // Nothing was written to the write-protected drive.
    EXPECT_EQ(d.read("OLD.DAT"), "old");
    EXPECT_FALSE(std::filesystem::exists(d / "NEW.DAT"));
    EXPECT_FALSE(std::filesystem::exists(d / "COPY.DAT"));
}

// The routines by name, the directory and the drive routines: each
// critical error comes back as 19 + its code (or, for the routines without
// a status, as their failure value), DOS never asks the host, and int 24h
// is the host's again after every call.
TEST_P(CriticalErrorTest, ManagementAndDriveRoutines) {
    // These targets exist so that only the drive's condition can make the calls fail: A.TXT for
    // the file routines, OLD for SUBEXIST, DELSUB and RENSUB, and OLD.DAT for the calls on D:.
    c.write("A.TXT", "a");
    std::filesystem::create_directory(c / "OLD");
    d.write("OLD.DAT", "old");
    using Run = std::function<std::int16_t(CriticalErrorTest&)>;
    // The first of several outputs, written by a call that starts it at 77.
    auto first_of = [](const char* routine, const char* name, int outputs) -> Run {
        // The captures are copies because the returned function is kept in the table and runs long
        // after this helper has returned.
        return [=](CriticalErrorTest& t) {
            // No row expects 77, so an output the routine failed to store shows up as a wrong
            // result.
            IntegerRef first = t.integer(77);
            std::vector<Argument> args{S(t.str(name)), I(first)};
            // The output already in the list counts as one: with 3 outputs the call gets the name
            // and three integers.
            for (int i = 1; i < outputs; ++i) args.push_back(I(t.integer(77)));
            t.host->call(routine, std::span<const Argument>(args.data(), args.size()));
            return t.get(first);
        };
    };
    // Builds a call that takes its names first and its status last, so RENAME with two names
    // passes three arguments. The list is put together at run time because the number of names
    // varies.
    auto status_of = [](const char* routine, std::vector<const char*> names) -> Run {
        return [=](CriticalErrorTest& t) {
            std::vector<Argument> args;
            for (const char* n : names) args.push_back(S(t.str(n)));
            IntegerRef st = t.integer(77);
            args.push_back(I(st));
            t.host->call(routine, std::span<const Argument>(args.data(), args.size()));
            return t.get(st);
        };
    };
    auto label_of = [](const char* drive) -> Run {
        return [=](CriticalErrorTest& t) {
            IntegerRef length = t.integer(77);
            const std::int16_t st = t.status_call("GETLABEL", {S(t.str(drive)), S(t.str(std::string(11, ' '))), I(length)});
            // A failed GETLABEL must also set the length to 0, so that the caller takes no
            // characters from the string.
            EXPECT_EQ(t.get(length), 0);
            return st;
        };
    };
    struct Row {
        const char* what;
        const char* fault;  // on C:; "" none
        Run run;
        std::int16_t result;
    };
    // Routines without a status show failure in their first output: 0 from EXIST, SUBEXIST and
    // GETFATTR, -1 from GETFDATE, GETFTIME and SETFTD. CHECKDISK has its own codes, 2 for the
    // empty drive and 1 for a general failure.
    const std::vector<Row> rows = {
        {"EXIST on the empty diskette drive", "", first_of("EXIST", "A:\\A.TXT", 1), 0},
        {"EXIST with a general failure", "general_failure", first_of("EXIST", "A.TXT", 1), 0},
        {"SUBEXIST on a drive that went not ready", "not_ready", first_of("SUBEXIST", "C:\\OLD", 1), 0},
        {"DELFILE on the write-protected drive", "", status_of("DELFILE", {"D:\\OLD.DAT"}), 19},
        {"DELFILE on the empty diskette drive", "", status_of("DELFILE", {"A:\\X.DAT"}), 21},
        {"RENAME on the write-protected drive", "", status_of("RENAME", {"D:\\OLD.DAT", "D:\\NEW.DAT"}), 19},
        {"GETFATTR with a general failure", "general_failure", first_of("GETFATTR", "A.TXT", 1), 0},
        {"SETFATTR on the write-protected drive", "",
         [](CriticalErrorTest& t) {
             t.call("SETFATTR", {S(t.str("D:\\OLD.DAT")), I(t.integer(1))});
             return std::int16_t{0};
         },
         0},
        {"GETFDATE from the empty diskette drive", "", first_of("GETFDATE", "A:\\A.TXT", 3), -1},
        {"GETFTIME with a read fault", "read_fault", first_of("GETFTIME", "A.TXT", 3), -1},
        {"SETFTD on the write-protected drive", "", first_of("SETFTD", "D:\\OLD.DAT", 6), -1},
        {"SETFTD with a general failure", "general_failure", first_of("SETFTD", "A.TXT", 6), -1},
        {"MAKESUB on the write-protected drive", "", status_of("MAKESUB", {"D:\\NEW"}), 19},
        {"DELSUB on a drive that went not ready", "not_ready", status_of("DELSUB", {"OLD"}), 21},
        {"SETSUB on the empty diskette drive", "", status_of("SETSUB", {"A:\\"}), 21},
        {"RENSUB with a general failure", "general_failure", status_of("RENSUB", {"OLD", "NEW"}), 31},
        {"GETSUB on a drive that went not ready", "not_ready",
         [](CriticalErrorTest& t) {
             // GETSUB reports failure only through its length, so the 77 has to become 0.
             IntegerRef length = t.integer(77);
             t.call("GETSUB", {S(t.str(std::string(64, ' '))), I(length)});
             return t.get(length);
         },
         0},
        {"GETSUB1 of the empty diskette drive", "",
         [](CriticalErrorTest& t) {
             IntegerRef length = t.integer(77);
             const std::int16_t st = t.status_call("GETSUB1", {S(t.str("A")), S(t.str(std::string(64, ' '))), I(length)});
             EXPECT_EQ(t.get(length), 0);
             return st;
         },
         21},
        {"CHECKDISK of the empty diskette drive", "", first_of("CHECKDISK", "A", 1), 2},
        {"CHECKDISK with a general failure", "general_failure", first_of("CHECKDISK", "C", 1), 1},
        {"GETLABEL of the empty diskette drive", "", label_of("A"), 21},
        {"GETLABEL with a general failure", "general_failure", label_of("C"), 31},
        {"GETDRV and SETDRV on the empty diskette drive", "",
         [](CriticalErrorTest& t) {
             // Choosing an empty drive is no error, so GETDRV must replace the "?" with A. C: is
             // made current again before the row returns.
             StringRef drive = t.str("?");
             t.call("SETDRV", {S(t.str("A"))});
             t.call("GETDRV", {S(drive)});
             t.call("SETDRV", {S(t.str("C"))});
             return static_cast<std::int16_t>(t.text(drive)[0]);
         },
         'A'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (*row.fault) dos::set_drive_fault(*m, 2, dos::parse_fault(row.fault));
        const FarAddress before = crit_vector();
        EXPECT_EQ(row.run(*this), row.result);
        EXPECT_EQ(crit_vector(), before);
        // Compared with 0 and not with an earlier count: the fixture is new for each test, and no
        // row may reach the host's handler.
        EXPECT_EQ(host_critical.calls, 0);
        dos::set_drive_fault(*m, 2, std::nullopt);
    }
    // The failed calls must have left both drives as they were: OLD.DAT neither deleted nor
    // renamed, no NEW on D:, and OLD still in place on C: after DELSUB and RENSUB.
    EXPECT_EQ(d.read("OLD.DAT"), "old");
    EXPECT_FALSE(std::filesystem::exists(d / "NEW.DAT"));
    EXPECT_FALSE(std::filesystem::exists(d / "NEW"));
    EXPECT_TRUE(std::filesystem::is_directory(c / "OLD"));
}

// FLUSHTODISK commits (3.30 on) or closes a duplicate (before 3.30) of a
// file with data not yet on the disk.
TEST_P(CriticalErrorTest, FlushToDiskOnADriveThatFailed) {
    // The file is created and written while the drive still works, so the fault set afterwards can
    // only strike the flush.
    const std::int16_t h = create("C:\\NEW.DAT");
    EXPECT_EQ(status_call("SFWRITE", {I(integer(h)), S(str("new")), I(integer())}), 0);
    dos::set_drive_fault(*m, 2, dos::Fault::kGeneralFailure);
    const FarAddress before = crit_vector();
    // The status is kept and checked last, after the fault has been lifted and the handle closed.
    const std::int16_t st = status_call("FLUSHTODISK", {I(integer(h))});
    EXPECT_EQ(crit_vector(), before);
    EXPECT_EQ(host_critical.calls, 0);
    dos::set_drive_fault(*m, 2, std::nullopt);
    fclose(h);
    EXPECT_EQ(st, 31);
}

// Runs each of the three tests under each version, nine in all. 2.11 lies below 3.30 and the other
// two do not, so both ways of flushing are covered.
INSTANTIATE_TEST_SUITE_P(Versions, CriticalErrorTest, ::testing::Values("2.11", "3.30", "5.00"),
                         [](const auto& info) {
                             std::string s = info.param;
                             // Test names may not contain a dot, so it is cut out: "3.30" becomes
                             // "Dos330".
                             return "Dos" + s.replace(s.find('.'), 1, "");
                         });

}  // namespace
}  // namespace keel::testing
