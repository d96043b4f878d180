// The drive routines on every kind of drive the configuration makes (an
// empty diskette drive, an absent one, fixed, removable with a disk,
// remote, CD-ROM, write-protected, failing) under DOS 3.00, 3.30, 5.00 and
// 6.22, and the settings they read and change: diskettes from the BIOS and
// CMOS, SHARE and the CD-ROM extensions on int 2Fh, verify and retries.

#include <cstring>

#include "platform/dos/dos.hpp"
#include "support/disk_fixture.hpp"

namespace keel::testing {
namespace {

namespace fs = std::filesystem;

// Each test runs once per DOS version string. GetParam() both builds the machine and, through
// version(), picks the expected results, so the two cannot disagree. The temporary folders e to h
// back drives E to H; C and D use the folders c and d that come with DiskTest.
class DrivesTest : public DiskTest, public ::testing::WithParamInterface<const char*> {
public:
    TempDir e, f, g, h;

    // The index is the drive number, 0 for A. Drives 0 and 2 keep what disk_config() gives them,
    // and the rest are replaced: 1 is absent, 3 to 7 are one special kind each. D's label is given
    // in lower case, while the tests expect DATA.
    MachineConfig drives_config() {
        MachineConfig cfg = disk_config(GetParam());
        cfg.drives[1] = "";
        cfg.drives[3] = "path=" + d.path().string() + ";kind=removable;label=data";
        cfg.drives[4] = "path=" + e.path().string() + ";kind=remote";
        cfg.drives[5] = "path=" + f.path().string() + ";kind=cdrom;label=ABCDEFGHIJK";
        cfg.drives[6] = "path=" + g.path().string() + ";write_protected=true";
        cfg.drives[7] = "path=" + h.path().string() + ";fault=general_failure";
        return cfg;
    }
    MachineConfig config() override { return drives_config(); }
    // The file is put into every folder from the host side, past DOS. It is therefore there on the
    // write-protected and the failing drive too, and EXIST answering 0 on H comes from the fault
    // and not from a missing file.
    void SetUp() override {
        DiskTest::SetUp();
        for (TempDir* t : {&c, &d, &e, &f, &g, &h}) t->write("FILE.TXT", "file");
    }
    // The version as one word that orders like the version itself, so the tests compare it with
    // dos::version_word() by plain < and >=.
    std::uint16_t version() const { return dos::parse_version(GetParam()).word(); }
};

TEST_P(DrivesTest, EveryRoutineOnEveryKindOfDrive) {
    // A value no row expects a routine to store. An output that still holds 77 shows that the
    // routine left it alone, as DRVTYPE does for the drives B and Q.
    constexpr std::int16_t kUnset = 77;
    // In removable, remote, subexist and exist, -1 is true and 0 is false. The fields
    // getsub1_status, label_status and makesub hold DOS error codes: 3 path not found, 5 access
    // denied, 15 invalid drive, 18 no more files, 19 write-protected, 21 not ready, 31 general
    // failure.
    struct Row {
        char letter;
        std::int16_t checkdisk;
        std::int16_t removable, remote, drvtype;  // from DOS 3.10 on
        std::int16_t subexist;
        std::int16_t getsub1_status;
        std::int16_t label_status;
        const char* label;
        std::int16_t exist;
        std::int16_t makesub;
    } rows[] = {
        {'A', 2, -1, 0, 0, -1, 21, 21, "", 0, 21},         // removable, no disk
        {'B', 3, kUnset, kUnset, -1, 0, 15, 3, "", 0, 3},   // absent: 15 by number, 3 by path
        {'C', 0, 0, 0, 0, -1, 0, 18, "", -1, 0},           // fixed, no label
        {'D', 0, -1, 0, 0, -1, 0, 0, "DATA", -1, 0},       // removable with a disk
        {'E', 0, 0, -1, 0, -1, 0, 18, "", -1, 0},          // remote
        {'F', 0, -1, -1, 0, -1, 0, 0, "ABCDEFGHIJK", -1, 5},  // CD-ROM
        {'G', 0, 0, 0, 0, -1, 0, 18, "", -1, 19},          // write-protected
        {'H', 1, 0, 0, 0, -1, 31, 31, "", 0, 31},          // every access fails
        {'Q', 3, kUnset, kUnset, -1, 0, 15, 3, "", 0, 3},   // beyond the drives
    };
    // True only for the 3.00 run. DRVTYPE then answers -2 for every drive, present or not, and
    // both of its outputs must keep 77.
    const bool old_dos = version() < dos::version_word(3, 10);
    for (const Row& k : rows) {
        const std::string drive(1, k.letter);
        SCOPED_TRACE(drive);
        IntegerRef result = integer(kUnset);
        call("CHECKDISK", {S(str(drive)), I(result)});
        EXPECT_EQ(get(result), k.checkdisk);

        IntegerRef removable = integer(kUnset), remote = integer(kUnset);
        const std::int16_t type = status_call("DRVTYPE", {S(str(drive)), I(removable), I(remote)});
        EXPECT_EQ(type, old_dos ? -2 : k.drvtype);
        EXPECT_EQ(get(removable), old_dos ? kUnset : k.removable);
        EXPECT_EQ(get(remote), old_dos ? kUnset : k.remote);

        call("SUBEXIST", {S(str(drive + ":")), I(result)});
        EXPECT_EQ(get(result), k.subexist);
        // Function 19h returns the current drive, 2 for C. SUBEXIST may not leave the drive it was
        // asked about selected.
        EXPECT_EQ(call_int(0x21, {0x1900}).al(), 2);

        IntegerRef length = integer(kUnset);
        StringRef path = str(std::string(64, ' '));
        EXPECT_EQ(status_call("GETSUB1", {S(str(drive)), S(path), I(length)}), k.getsub1_status);
        // A failing GETSUB1 still stores a length of 0, so the caller never sees the 77 from
        // before. On success the current directory is the root, one character long.
        EXPECT_EQ(get(length), k.getsub1_status ? 0 : 1);

        StringRef label = str(std::string(11, '.'));
        EXPECT_EQ(status_call("GETLABEL", {S(str(drive)), S(label), I(length)}), k.label_status);
        // The variable still holds GETSUB1's length, which for C is 1. GETLABEL must replace it
        // with 0 when it ends with 18 or another error, and with 11 for the label of F.
        EXPECT_EQ(get(length), static_cast<std::int16_t>(std::strlen(k.label)));
        EXPECT_EQ(text(label).substr(0, std::strlen(k.label)), k.label);

        call("EXIST", {S(str(drive + ":\\FILE.TXT")), I(result)});
        EXPECT_EQ(get(result), k.exist);
        // This comes last for each drive because it is the one call here that changes the disk.
        // NEWDIR must not exist yet when it runs, or C, D and E could not answer 0.
        EXPECT_EQ(status_call("MAKESUB", {S(str(drive + ":\\NEWDIR"))}), k.makesub);
    }
    // The bracket answered every fault; the host's handler was never asked.
    EXPECT_EQ(host_critical.calls, 0);
    // The statuses are checked against the host's folders: 0 on C stands for a real directory, and
    // the refusals 5 on F and 19 on G have created nothing.
    EXPECT_TRUE(fs::is_directory(c / "NEWDIR"));
    EXPECT_FALSE(fs::exists(f / "NEWDIR"));
    EXPECT_FALSE(fs::exists(g / "NEWDIR"));
}

TEST_P(DrivesTest, CurrentAndBootDrive) {
    StringRef drive = str("x");
    call("GETDRV", {S(drive)});
    EXPECT_EQ(text(drive), "C");
    StringRef empty = str("");
    call("GETDRV", {S(empty)});  // nothing to write into
    // The steps build on each other, each starting from the drive the one before left. The absent
    // B, the Q beyond the drives and the empty string leave D current. Only the first character
    // counts, in either case, so "Cdrive" selects C.
    struct Step {
        const char* select;
        char current;
    } steps[] = {{"d", 'D'}, {"b", 'D'}, {"q", 'D'}, {"", 'D'}, {"A:", 'A'}, {"Cdrive", 'C'}, {"f", 'F'}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.select);
        call("SETDRV", {S(str(s.select))});
        call("GETDRV", {S(drive)});
        EXPECT_EQ(text(drive), std::string(1, s.current));
    }
    EXPECT_EQ(host_critical.calls, 0);  // selecting the empty drive A touches no disk

    // The boot drive is known from DOS 4 on; before, the string stays.
    for (const char* boot : {"C", "A"}) {
        // The boot drive is part of the configuration, so each letter needs a machine of its own.
        MachineConfig cfg = drives_config();
        cfg.dos.boot_drive = boot;
        reboot(cfg);
        // Two characters show that only the first is written: a boot from A gives "Ax" under 5.00
        // and 6.22, while 3.00 and 3.30 leave "?x".
        StringRef b = str("?x");
        call("BOOTDRIVE", {S(b)});
        const bool known = version() >= dos::version_word(4, 0);
        EXPECT_EQ(text(b), known ? std::string(boot) + "x" : "?x");
        call("BOOTDRIVE", {S(str(""))});
    }
}

TEST_P(DrivesTest, ShareRetriesAndTheCdromExtensions) {
    for (bool share : {false, true}) {
        // SHARE and int 2Fh are switched independently, which separates "not loaded" from "cannot
        // be asked". With SHARE loaded but int 2Fh missing, CHECKSHARE has to answer 0 under every
        // version.
        for (bool multiplex : {true, false}) {
            SCOPED_TRACE(std::string(share ? "SHARE" : "no SHARE") + (multiplex ? "" : ", no int 2Fh"));
            MachineConfig cfg = drives_config();
            cfg.dos.share = share;
            cfg.dos.multiplex = multiplex;
            reboot(cfg);
            // The 5 is neither of the possible answers, so reading 0 afterwards proves that the
            // routine stored it.
            IntegerRef installed = integer(5);
            call("CHECKSHARE", {I(installed)});
            // SHARE is looked for from DOS 4 on, through int 2Fh only.
            EXPECT_EQ(get(installed), share && multiplex && version() >= dos::version_word(4, 0) ? -1 : 0);
            StringRef letter = str("?");
            IntegerRef count = integer(5);
            call("CDROM", {S(letter), I(count)});
            // F is the only CD-ROM; the remote drive E must not be counted with it. Unlike SHARE,
            // the extensions are expected under every version. Without int 2Fh the count is 0 and
            // the letter keeps its "?".
            EXPECT_EQ(get(count), multiplex ? 1 : 0);
            EXPECT_EQ(text(letter), multiplex ? "F" : "?");
        }
    }
    // The retry count and delay reach DOS from 3.10 on; before, DOS is not asked.
    spy.install(*m);
    // The spy goes onto the machine left by the last pass, with SHARE and without int 2Fh. The
    // first argument is the retry count and arrives in DX, the second is the delay and arrives in
    // CX.
    call("RETRIES", {I(integer(7)), I(integer(2))});
    const auto calls = spy.calls(0x44);
    if (version() < dos::version_word(3, 10)) {
        EXPECT_TRUE(calls.empty());
    } else {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first.ax, 0x440B);
        EXPECT_EQ(calls[0].first.dx, 7);
        EXPECT_EQ(calls[0].first.cx, 2);
        EXPECT_FALSE(calls[0].second.carry());
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, DrivesTest, ::testing::Values("3.00", "3.30", "5.00", "6.22"),
                         [](const auto& info) {
                             // GoogleTest allows no dot in a test name, so "3.30" becomes Dos330.
                             std::string s = info.param;
                             return "Dos" + s.replace(s.find('.'), 1, "");
                         });

class SettingsTest : public DiskTest {};

TEST_F(SettingsTest, CdromCountsTheDrivesAndNamesTheFirst) {
    // The last case lists drive 6 before drive 3 and still expects D: the first CD-ROM is the one
    // with the lowest letter. With none, the letter is left as it was.
    struct Case {
        std::vector<int> cdroms;  // drive numbers, 0 = A
        std::int16_t count;
        const char* letter;
    } cases[] = {{{}, 0, "?"}, {{4}, 1, "E"}, {{6, 3}, 2, "D"}};
    for (const Case& k : cases) {
        MachineConfig cfg = disk_config();
        // D is removed first, so that it is there only in the case that makes it a CD-ROM. The
        // CD-ROM drives of a case can share one folder, as only their kind matters here.
        cfg.drives[3] = "";
        for (int n : k.cdroms) cfg.drives[static_cast<std::size_t>(n)] = "path=" + d.path().string() + ";kind=cdrom";
        reboot(cfg);
        StringRef letter = str("?");
        IntegerRef count = integer(9);
        call("CDROM", {S(letter), I(count)});
        EXPECT_EQ(get(count), k.count);
        EXPECT_EQ(text(letter), k.letter);
    }
}

// A BIOS of the test's own on int 11h, answering an equipment word.
struct Equipment final : NativeCode {
    // Read anew at each interrupt, so a test changes the answer by assigning to it, without
    // installing the code again.
    std::uint16_t word = 0;
    void run(Machine&, Registers& r) override { r.ax = word; }
};

TEST_F(SettingsTest, FloppiesFromTheEquipmentWord) {
    // Each half of the CMOS byte describes one drive, and the halves that are not 0 are counted:
    // 0x44 gives 2, 0x04 gives 1 for the second drive alone.
    const std::pair<int, std::int16_t> from_cmos[] = {{0x40, 1}, {0x44, 2}, {0x00, 0}, {0x04, 1}};
    for (auto [cmos, count] : from_cmos) {
        MachineConfig cfg = disk_config();
        cfg.rtc.diskette = cmos;
        reboot(cfg);
        IntegerRef n = integer(9);
        call("FLOPPIES", {I(n)});
        EXPECT_EQ(get(n), count) << cmos;
    }
    Equipment bios;
    // Installed after the last reboot, on the machine the remaining calls use. The object has to
    // outlive them, since int 11h now runs it.
    m->set_vector(0x11, m->install_native(layout::kHostCodeSegment, bios, "test: int 11h"));
    // Bit 0 says whether there are diskette drives at all, and bits 6 and 7 hold their number less
    // one. 0x00C1 gives 3 + 1 = 4, but 0x00C0 gives 0 because bit 0 is clear. 0xFF3F has both
    // count bits clear and gives 1, whatever the other bits say.
    const std::pair<std::uint16_t, std::int16_t> words[] = {
        {0x0041, 2}, {0x00C1, 4}, {0x0001, 1}, {0x00C0, 0}, {0x4440, 0}, {0xFF3F, 1}};
    for (auto [word, count] : words) {
        bios.word = word;
        IntegerRef n = integer(9);
        call("FLOPPIES", {I(n)});
        EXPECT_EQ(get(n), count) << word;
    }
}

TEST_F(SettingsTest, FloppyTypesFromCmosWithInterruptsAsTheyWere) {
    // The high half of the byte is the type of A, the low half that of B. They are handed on as
    // they are, without a check for known types: 0xF7 gives 15 and 7.
    const std::tuple<int, std::int16_t, std::int16_t> cases[] = {
        {0x43, 4, 3}, {0x4C, 4, 4}, {0x00, 0, 0}, {0xF7, 15, 7}, {0x12, 1, 2}};
    for (auto [cmos, a, b] : cases) {
        MachineConfig cfg = disk_config();
        cfg.rtc.diskette = cmos;
        reboot(cfg);
        // Both states are needed: a routine that ended by always enabling interrupts would pass
        // the first round and fail the second.
        for (bool enabled : {true, false}) {
            if (enabled)
                m->sti();
            else
                m->cli();
            IntegerRef type_a = integer(9), type_b = integer(9);
            call("FLOPPYTYPE", {I(type_a), I(type_b)});
            EXPECT_EQ(get(type_a), a) << cmos;
            EXPECT_EQ(get(type_b), b) << cmos;
            EXPECT_EQ(m->interrupts_enabled(), enabled);
        }
    }
}

TEST_F(SettingsTest, VerifySwitch) {
    // Any value but 0 switches verify on, and the state reads back as -1 or 0. For 256 the low
    // byte is 0, so the whole INTEGER has to be tested, not the byte DOS takes.
    const std::pair<std::int16_t, std::int16_t> cases[] = {{7, -1}, {0, 0}, {1, -1}, {256, -1}, {-1, -1}};
    for (auto [set, got] : cases) {
        call("SETVERIFY", {I(integer(set))});
        IntegerRef state = integer(9);
        call("GETVERIFY", {I(state)});
        EXPECT_EQ(get(state), got) << set;
        EXPECT_EQ(call_int(0x21, {0x5400}).al(), got ? 1 : 0);  // what DOS holds
    }
}

TEST_F(SettingsTest, LabelIntoTheStringWithoutTheDot) {
    // DOS finds a label as a file name, with a dot after the eighth character, so nine characters
    // or more need the dot removed and eight do not. The string must have room for 11 characters
    // even for a short label: with size 10, DATA gives -1. Whatever lies behind the label keeps
    // its "=".
    struct Case {
        const char* label;  // of drive D
        const char* drive;
        std::size_t size;
        std::int16_t status, length;
        std::string text;
    } cases[] = {
        {"ABCDEFGHIJK", "D", 11, 0, 11, "ABCDEFGHIJK"},
        {"ABCDEFGHIJK", "d:\\anything", 12, 0, 11, "ABCDEFGHIJK="},
        {"DATA", "D", 20, 0, 4, "DATA================"},
        {"EIGHTCHR", "D", 11, 0, 8, "EIGHTCHR==="},
        {"NINECHARS", "D", 11, 0, 9, "NINECHARS=="},
        {"DATA", "D", 10, -1, 0, "=========="},  // too short for a label
        {"", "D", 11, 18, 0, "==========="},     // no label
        {"DATA", "@", 11, 18, 0, "==========="},  // the default drive, C:, has none
        {"DATA", "", 11, 18, 0, "==========="},
    };
    call_int(0x21, {.ax = 0x1A00, .dx = 0x7E00});
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.label) + " on " + k.drive);
        MachineConfig cfg = disk_config();
        // An empty label leaves the whole setting out, which makes a drive without a label and not
        // one with an empty label.
        cfg.drives[3] = "path=" + d.path().string() + (*k.label ? std::string(";label=") + k.label : "");
        reboot(cfg);
        // The new machine knows nothing of the address set on the one before, so it is set again
        // before the check below that GETLABEL puts it back.
        call_int(0x21, {.ax = 0x1A00, .dx = 0x7E00});
        StringRef drive = str(k.drive);
        StringRef label = str(std::string(k.size, '='));
        IntegerRef length = integer(-9);
        EXPECT_EQ(status_call("GETLABEL", {S(drive), S(label), I(length)}), k.status);
        EXPECT_EQ(get(length), k.length);
        EXPECT_EQ(text(label), k.text);
        EXPECT_EQ(dta(), (FarAddress{0x7E00, layout::kHostDataSegment}));
    }
    // With the default drive switched to D:, "@" and "" find its label.
    MachineConfig cfg = disk_config();
    cfg.drives[3] = "path=" + d.path().string() + ";label=DATA";
    reboot(cfg);
    call("SETDRV", {S(str("D"))});
    for (const char* drive : {"@", ""}) {
        StringRef label = str(std::string(11, ' '));
        IntegerRef length = integer();
        EXPECT_EQ(status_call("GETLABEL", {S(str(drive)), S(label), I(length)}), 0);
        EXPECT_EQ(text(label).substr(0, static_cast<std::size_t>(get(length))), "DATA");
    }
}

// A program's int 21h hook that answers every call with success (carry
// clear, no volume entry found) cannot hold a directory walk for ever: it
// ends as no more files after a directory's worth of entries.
void always_succeeds(Machine&, Registers& r) { r.set_carry(false); }

TEST_F(SettingsTest, DirectoryWalksThatNeverEndStopAsNoMoreFiles) {
    // From here on no call reaches DOS, so the 18 below can only come from the routine's own limit
    // on entries.
    m->set_vector(0x21, m->install_native(0x0C00, always_succeeds, "always succeeds"));
    StringRef label = str(std::string(11, ' '));
    IntegerRef length = integer(-9);
    EXPECT_EQ(status_call("GETLABEL", {S(str("C")), S(label), I(length)}), 18);
    EXPECT_EQ(get(length), 0);
    // FILECOUNT's count of 65536 entries does not fit its INTEGER: 0.
    IntegerRef count = integer(-9);
    EXPECT_EQ(status_call("FILECOUNT", {S(str("*.*")), I(integer(0)), I(count)}), 0);
    EXPECT_EQ(get(count), 0);
    // Reaching the limit is an ordinary end of the list for LOADDIR, as for FILECOUNT, hence 0.
    // GETLABEL passes the 18 on, because for it the end means that no label was found.
    EXPECT_EQ(status_call("LOADDIR", {S(str("*.*")), I(integer(0)), I(integer(0x5000)), I(integer(0))}), 0);
}

}  // namespace
}  // namespace keel::testing
