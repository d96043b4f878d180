// Every critical error through every bracketed routine: the status is 19 +
// the code, the host's handler is never reached, and int 24h is the host's
// again after the call.

#include <functional>
#include <vector>

#include "platform/dos/dos.hpp"
#include "support/disk_fixture.hpp"

namespace keel::testing {
namespace {

class CriticalErrorTest : public DiskTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override { reboot(disk_config(GetParam(), "write_protected=true")); }
    std::int16_t handle = 0;
};

TEST_P(CriticalErrorTest, BecomesAStatusAndTheHostHandlerStaysInPlace) {
    c.write("SRC.DAT", std::string(5000, 's'));
    c.write("IMAGE.BSV", std::string("\xFD\x00\xB8\x00\x00\x04\x00" "abcd", 11));
    d.write("OLD.DAT", "old");

    struct Row {
        const char* what;
        const char* fault;  // on C:, set after the handle is open; "" none
        bool open_handle;
        std::function<std::int16_t(CriticalErrorTest&)> run;
        std::int16_t status;
    };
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
             std::int16_t h = t.open("D:\\OLD.DAT");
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
        if (row.open_handle) handle = open("C:\\SRC.DAT");
        if (*row.fault) dos::set_drive_fault(*m, 2, dos::parse_fault(row.fault));
        const FarAddress before = crit_vector();
        const int host_calls = host_critical.calls;
        EXPECT_EQ(row.run(*this), row.status);
        EXPECT_EQ(crit_vector(), before);
        EXPECT_EQ(host_critical.calls, host_calls);
        dos::set_drive_fault(*m, 2, std::nullopt);
        if (row.open_handle) fclose(handle);
    }
    // Nothing was written to the write-protected drive.
    EXPECT_EQ(d.read("OLD.DAT"), "old");
    EXPECT_FALSE(std::filesystem::exists(d / "NEW.DAT"));
    EXPECT_FALSE(std::filesystem::exists(d / "COPY.DAT"));
}

// FLUSHTODISK commits (3.30 on) or closes a duplicate (before 3.30) of a
// file with data not yet on the disk.
TEST_P(CriticalErrorTest, FlushToDiskOnADriveThatFailed) {
    const std::int16_t h = create("C:\\NEW.DAT");
    EXPECT_EQ(status_call("SFWRITE", {I(integer(h)), S(str("new")), I(integer())}), 0);
    dos::set_drive_fault(*m, 2, dos::Fault::kGeneralFailure);
    const FarAddress before = crit_vector();
    const std::int16_t st = status_call("FLUSHTODISK", {I(integer(h))});
    EXPECT_EQ(crit_vector(), before);
    EXPECT_EQ(host_critical.calls, 0);
    dos::set_drive_fault(*m, 2, std::nullopt);
    fclose(h);
    EXPECT_EQ(st, 31);
}

INSTANTIATE_TEST_SUITE_P(Versions, CriticalErrorTest, ::testing::Values("2.11", "3.30", "5.00"),
                         [](const auto& info) {
                             std::string s = info.param;
                             return "Dos" + s.replace(s.find('.'), 1, "");
                         });

}  // namespace
}  // namespace keel::testing
