// FOPEN1, FCREATE, FCLOSE1, HANDLEINFO, FSETREC, FSETEND and FLUSHTODISK on
// real files of drive C:.

#include <sys/stat.h>

#include "support/disk_fixture.hpp"

namespace keel::testing {
namespace {

namespace fs = std::filesystem;

// Drives the handle routines on real files and checks the values they pass back, the DOS calls
// they make and what the host's files then hold. Results come back through integers the test has
// preset, and the spy lists DOS calls made after it is installed. Tests that depend on the DOS
// version reboot before anything else. CommitTest repeats its tests for several versions, since
// flushing takes another path before 3.30.
class HandlesTest : public DiskTest {};

struct ModeCase {
    const char* version;
    std::int16_t access, share;
    std::uint8_t mode;  // AL of function 3Dh
};

TEST_F(HandlesTest, OpenModeByteFollowsTheVersion) {
    // The mode is the low byte of share shifted left by 4 and joined with access: 4 and 2 give
    // 42h, and share 13h with access 1 gives 131h, of which 31h is left. Before 3.00 the share
    // part is dropped.
    const ModeCase cases[] = {
        {"5.00", 2, 4, 0x42}, {"3.30", 2, 4, 0x42}, {"2.11", 2, 4, 0x02},
        {"3.00", 2, 4, 0x42}, {"3.00", 1, 1, 0x11}, {"2.11", 1, 1, 0x01},  // sharing from 3.00 on
        {"5.00", 0, 2, 0x20}, {"5.00", 0x0100, 0x0104, 0x40},  // only the low bytes count
        {"5.00", 0, 8, 0x80}, {"3.30", 1, 0x13, 0x31},          // share bits beyond 4 are kept to 8 bits
    };
    for (const ModeCase& k : cases) {
        SCOPED_TRACE(std::string(k.version) + " access " + std::to_string(k.access) + " share " + std::to_string(k.share));
        reboot(disk_config(k.version));
        c.write("F.DAT", "x");
        spy.install(*m);
        IntegerRef h = integer(), st = integer(-99);
        call("FOPEN1", {S(str("F.DAT")), I(integer(k.access)), I(integer(k.share)), I(h), I(st)});
        auto opens = spy.calls(0x3D);
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].first.al(), k.mode);
        EXPECT_EQ(opens[0].first.dx, kFilenameOffset);
        if (get(st) == 0) fclose(get(h));
    }
}

// COPYFILE and GLOAD open their files read-only, denying others write
// access where DOS knows sharing modes.
TEST_F(HandlesTest, CopyAndImageLoadOpenReadOnlyDenyingWriteFromDos3) {
    const std::pair<const char*, std::uint8_t> cases[] = {
        {"2.11", 0x00}, {"3.00", 0x20}, {"3.30", 0x20}, {"5.00", 0x20}};
    for (auto [version, mode] : cases) {
        SCOPED_TRACE(version);
        reboot(disk_config(version));
        c.write("F.DAT", "x");
        spy.install(*m);
        EXPECT_EQ(status_call("COPYFILE", {S(str("F.DAT")), S(str("G.DAT"))}), 0);
        call("GLOAD", {S(str("F.DAT"))});
        auto opens = spy.calls(0x3D);
        ASSERT_EQ(opens.size(), 2u);
        EXPECT_EQ(opens[0].first.al(), mode);
        EXPECT_EQ(opens[1].first.al(), mode);
    }
}

TEST_F(HandlesTest, OpenAndCreateFailures) {
    spy.install(*m);
    IntegerRef h = integer(77), st = integer();
    call("FOPEN1", {S(str("")), I(integer(0)), I(integer(0)), I(h), I(st)});
    EXPECT_EQ(get(h), 0);
    EXPECT_EQ(get(st), 2);
    h.set(*m, 77);
    call("FCREATE", {S(str("")), I(integer(0)), I(h), I(st)});
    EXPECT_EQ(get(h), 0);
    EXPECT_EQ(get(st), 2);
    // Has to come before the missing names below, which do reach DOS.
    EXPECT_TRUE(spy.in.empty());  // no DOS call for an empty name

    h.set(*m, 77);
    call("FOPEN1", {S(str("MISSING.DAT")), I(integer(0)), I(integer(0)), I(h), I(st)});
    EXPECT_EQ(get(h), 0);
    EXPECT_EQ(get(st), 2);
    call("FOPEN1", {S(str("NODIR\\X.DAT")), I(integer(0)), I(integer(0)), I(h), I(st)});
    EXPECT_EQ(get(st), 3);
    call("FCREATE", {S(str("NODIR\\X.DAT")), I(integer(0)), I(h), I(st)});
    EXPECT_EQ(get(st), 3);
    EXPECT_EQ(get(h), 0);
}

TEST_F(HandlesTest, CreateEmptiesAnExistingFileAndSetsAttributes) {
    c.write("OLD.DAT", "old contents");
    const std::int16_t h = create("OLD.DAT");
    // DOS opens handles 0 to 4 itself for the standard devices, so a file gets 5 or above.
    EXPECT_GE(h, 5);
    fclose(h);
    EXPECT_EQ(c.read("OLD.DAT"), "");
    fclose(create("RO.DAT", 1));
    EXPECT_EQ(status_call("FOPEN1", {S(str("RO.DAT")), I(integer(1)), I(integer(0)), I(integer())}), 5);
    // A handle closed by FCLOSE1 is free again.
    const std::int16_t again = open("OLD.DAT");
    // DOS hands out the lowest free number, so h comes back if both earlier closes worked.
    EXPECT_EQ(again, h);
    fclose(again);
}

TEST_F(HandlesTest, HandleInfoTellsDevicesFromFiles) {
    c.write("F.DAT", "x");
    const std::int16_t h = open("F.DAT");
    // Handles 1 and 4 are standard output and the printer. 19 and 300 are not open: status 6, and
    // the preset 55 stays.
    struct Case {
        std::int16_t handle;
        std::int16_t device, status;
    } cases[] = {{1, -1, 0}, {4, -1, 0}, {h, 0, 0}, {19, 55, 6}, {300, 55, 6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.handle);
        IntegerRef device = integer(55);
        EXPECT_EQ(status_call("HANDLEINFO", {I(integer(k.handle)), I(device)}), k.status);
        EXPECT_EQ(get(device), k.device);
    }
    fclose(h);
}

TEST_F(HandlesTest, RecordPositioningAndTheEnd) {
    c.write("F.DAT", std::string(1000, 'x'));
    const std::int16_t h = open("F.DAT");
    // The position is (number - 1) * length, both factors taken as unsigned 16-bit values: 2 * 128
    // = 256, length -1 counts as 65535, and number 0 gives 65535 as the first factor. Positions
    // beyond the 1000 bytes are accepted.
    struct Case {
        std::int16_t length, number;
        std::uint32_t at;
    } cases[] = {{128, 3, 256}, {128, 1, 0}, {-1, 2, 65535}, {1000, -1, 65534u * 1000}, {4, 0, 65535u * 4}};
    for (const Case& k : cases) {
        call("FSETREC", {I(integer(h)), I(integer(k.length)), I(integer(k.number))});
        EXPECT_EQ(position(h), k.at) << k.length << " x " << k.number;
    }
    // The last FSETREC left the position at 262140; getting 1000 also shows that seeking past the
    // end did not lengthen the file.
    call("FSETEND", {I(integer(h))});
    EXPECT_EQ(position(h), 1000u);
    // Bad handles are silent.
    call("FSETREC", {I(integer(19)), I(integer(1)), I(integer(1))});
    call("FSETEND", {I(integer(19))});
    fclose(h);
    fclose(19);
}

class CommitTest : public DiskTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CommitTest, FlushKeepsTheHandleOpenAndTheTableAsItWas) {
    reboot(disk_config(GetParam()));
    const std::int16_t h = create("F.DAT");
    call("SFWRITE", {I(integer(h)), S(str("committed")), I(integer()), I(integer())});
    // Before 3.30 the flush duplicates the handle and closes the copy; a copy left open would
    // differ from this snapshot.
    const auto table = handle_table();
    spy.install(*m);
    EXPECT_EQ(status_call("FLUSHTODISK", {I(integer(h))}), 0);
    // Comparing as text works because these major numbers have one digit. The commit function 68h
    // is there from 3.30 on; 2.11 has to use 45h, duplicate handle.
    const bool commit = std::string_view(GetParam()) >= "3.30";
    EXPECT_EQ(spy.calls(0x68).size(), commit ? 1u : 0u);
    EXPECT_EQ(spy.calls(0x45).size(), commit ? 0u : 1u);
    EXPECT_EQ(handle_table(), table);
    EXPECT_EQ(c.read("F.DAT"), "committed");
    call("SFWRITE", {I(integer(h)), S(str(" and more")), I(integer()), I(integer())});
    fclose(h);
    EXPECT_EQ(c.read("F.DAT"), "committed and more");
    EXPECT_EQ(status_call("FLUSHTODISK", {I(integer(19))}), 6);
}

// DOS updates the directory entry when the file is committed: its time of
// last write becomes the machine's time.
TEST_P(CommitTest, UpdatesTheDirectoryEntry) {
    reboot(disk_config(GetParam()));
    const std::int16_t h = create("F.DAT");
    call("SFWRITE", {I(integer(h)), S(str("data")), I(integer()), I(integer())});
    EXPECT_EQ(status_call("FLUSHTODISK", {I(integer(h))}), 0);
    struct stat st {};
    ASSERT_EQ(::stat((c / "F.DAT").c_str(), &st), 0);
    // Seconds from 1970 to the start of 2000 UTC. The host's clock is past that, so an earlier
    // stamp came from the machine's clock.
    const std::int64_t year_2000 = 946684800;
    EXPECT_LT(st.st_mtime, year_2000);  // the machine's clock says 1994
    // Closed after the stamp is read, as closing a written file would update the entry too.
    fclose(h);
}

// Test names may hold only letters, digits and underscores, so the dot is cut out: 3.30 becomes
// Dos330. A version without a dot would make replace throw.
INSTANTIATE_TEST_SUITE_P(Versions, CommitTest, ::testing::Values("2.11", "3.30", "5.00"), [](const auto& info) {
    std::string s = info.param;
    return "Dos" + s.replace(s.find('.'), 1, "");
});

}  // namespace
}  // namespace keel::testing
