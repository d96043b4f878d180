/*
 * Checks the parts of int 21h that concern the system more than files: version, vectors, PSP and
 * environment, termination, clock, flags and capitalisation. Most tests edit a copy of the
 * configuration, reboot, issue calls and compare registers or guest memory. Many run a table of
 * DOS versions, because a function's presence and its way of failing depend on the version. The
 * current PSP, the Ctrl-Break flag and the date persist between calls, so the order of calls
 * within a test matters. The settings test needs no machine and checks just how option text is
 * accepted or refused.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos.hpp"
#include "support/dos_fixture.hpp"

namespace keel::testing {
namespace {

using SystemTest = DosTest;

// The configured text and the numbers function 30h should give in AL and AH. Under "1" both are
// zero, unlike 3Eh in the next test, which gets carry and error 1 there.
struct VersionCase {
    const char* config;
    std::uint8_t major, minor;
};

TEST_F(SystemTest, VersionAnswersTheConfiguredDos) {
    for (VersionCase v : {VersionCase{"6.22", 6, 22}, VersionCase{"3.30", 3, 30}, VersionCase{"2.11", 2, 11},
                          VersionCase{"1", 0, 0}}) {
        MachineConfig cfg = config();
        cfg.dos.version = v.config;
        reboot(cfg);
        Registers r = call_int(0x21, {0x3000});
        EXPECT_EQ(r.al(), v.major) << v.config;
        EXPECT_EQ(r.ah(), v.minor) << v.config;
    }
}

// A function the configured DOS lacks answers as that DOS does, quietly:
// AL = 0 in DOS 1's range, carry with error 1 for the handle-era ones; one
// that no DOS here has answers the same and is named to the user.
TEST_F(SystemTest, FunctionsADosLacksAnswerAsThatDos) {
    struct Case {
        const char* version;
        std::uint16_t ax;
        bool present;
        bool reported;
    };
    // 68h came with 3.30, 62h with 3.00, handles with 2.00; 7Fh never came,
    // 1Fh is in DOS 1's range and is not here; the generic IOCTL request
    // 440Dh came with 3.20 and is not here.
    for (Case k : {Case{"3.20", 0x6800, false, false}, Case{"3.30", 0x6800, true, false},
                   Case{"2.11", 0x6201, false, false}, Case{"3.00", 0x6201, true, false},
                   Case{"1", 0x3E00, false, false}, Case{"6.22", 0x7F00, false, true},
                   Case{"6.22", 0x1F00, false, true}, Case{"6.22", 0x440D, false, true},
                   Case{"3.00", 0x440D, false, false}}) {
        MachineConfig cfg = config();
        cfg.dos.version = k.version;
        reboot(cfg);
        // BX = 0099h is a handle that is not open. It lets 68h be called where it exists without
        // committing anything.
        Registers r = call_int(0x21, {k.ax, 0x0099});
        const std::string what = std::string(k.version) + " " + std::to_string(k.ax >> 8);
        if (k.present) {
            EXPECT_FALSE(r.carry() && r.ax == 1) << what;  // 68h fails on the bad handle, with 6
        } else if (k.ax >= 0x2F00) {
            // 2Fh and up: 3E00h under "1" comes back with carry set and AX = 1.
            EXPECT_TRUE(r.carry()) << what;
            EXPECT_EQ(r.ax, 1) << what;
        } else {
            EXPECT_FALSE(r.carry()) << what;
            // Below 2Fh just AL is cleared and AH stays, so 1F00h comes back as 1F00h with carry
            // clear.
            EXPECT_EQ(r.ax, k.ax & 0xFF00) << what;
        }
        // The count starts over with each reboot: three reported cases in a row each expect
        // exactly one line, and the case after them expects none.
        EXPECT_EQ(diagnostics.lines.size(), k.reported ? 1u : 0u) << what;
    }
}

// Does nothing. The test below needs an address to store in vector 60h and never raises that
// interrupt.
void target(Machine&, Registers&) {}

TEST_F(SystemTest, SetAndGetVector) {
    FarAddress a = m->install_native(layout::kLibraryCodeSegment, target, "test target");
    // 25h takes the vector number in AL and the new address in DS:DX; 35h below returns it in
    // ES:BX.
    Registers r = call_int(0x21, {.ax = 0x2560, .dx = a.offset, .ds = a.segment});
    EXPECT_EQ(m->vector(0x60), a);
    r = call_int(0x21, {0x3560});
    EXPECT_EQ(r.es, a.segment);
    EXPECT_EQ(r.bx, a.offset);
}

TEST_F(SystemTest, DosOwnsVectors20hTo2Fh) {
    for (int n = 0x20; n <= 0x2F; ++n)
        EXPECT_EQ(m->vector(static_cast<std::uint8_t>(n)).segment, layout::kDosSegment) << n;
    MachineConfig cfg = config();
    cfg.dos.multiplex = false;
    reboot(cfg);
    // Without the multiplex handler the vector is 0:0, which a program can test for before it
    // calls 2Fh.
    EXPECT_TRUE(m->vector(0x2F).is_null());
}

TEST_F(SystemTest, PspAndEnvironmentEndWithTheProgramPath) {
    MachineConfig cfg = config();
    cfg.dos.program = "C:\\UTIL\\PROG.EXE";
    reboot(cfg);
    Registers r = call_int(0x21, {0x6200});
    ASSERT_EQ(r.bx, layout::kPspSegment);
    Memory& mem = m->memory();
    // Read as a little-endian word, this is the bytes CD 20, the instruction INT 20h at the start
    // of the PSP.
    EXPECT_EQ(mem.read16(r.bx, 0), 0x20CD);
    // Word 2Ch of the PSP holds the segment of the environment.
    std::uint16_t env = mem.read16(r.bx, 0x2C);
    // Strings, an empty one, the count word 1, then the path.
    std::uint16_t off = 0;
    while (!(mem.read8(env, off) == 0 && mem.read8(env, static_cast<std::uint16_t>(off + 1)) == 0)) ++off;
    // The loop stops at the first of two zero bytes, the end of the last string. The second zero
    // is the empty string, so the count is at off + 2 and the path at off + 4.
    EXPECT_EQ(mem.read16(env, static_cast<std::uint16_t>(off + 2)), 1);
    EXPECT_EQ(read_text(env, static_cast<std::uint16_t>(off + 4)), "C:\\UTIL\\PROG.EXE");
    // rfind with position 0 can match just at the start, so this tests the prefix.
    EXPECT_EQ(read_text(env, 0).rfind("COMSPEC=", 0), 0u);
    // Job file table: handles 0-2 share CON, 3 AUX, 4 PRN, the rest free.
    EXPECT_EQ(mem.read16(r.bx, 0x32), 20);
    std::uint8_t expected[20] = {0, 0, 0, 1, 2};
    for (int i = 5; i < 20; ++i) expected[i] = 0xFF;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(mem.read8(r.bx, static_cast<std::uint16_t>(0x18 + i)), expected[i]) << i;
    // The DTA starts at PSP:0080h.
    r = call_int(0x21, {0x2F00});
    EXPECT_EQ(r.es, layout::kPspSegment);
    EXPECT_EQ(r.bx, 0x80);
}

TEST_F(SystemTest, EnvironmentUnderDos2HasNoProgramPath) {
    MachineConfig cfg = config();
    cfg.dos.version = "2.11";
    reboot(cfg);
    std::uint16_t env = m->memory().read16(layout::kPspSegment, 0x2C);
    std::uint16_t off = 0;
    while (!(m->memory().read8(env, off) == 0 &&
             m->memory().read8(env, static_cast<std::uint16_t>(off + 1)) == 0))
        ++off;
    // The word after the strings is 0 here, where the test above finds the count 1 in front of the
    // path.
    EXPECT_EQ(m->memory().read16(env, static_cast<std::uint16_t>(off + 2)), 0);
}

// A filter on int 21h, as a routine installs one: changes AL of 4Ch and
// chains to DOS.
struct ExitFilter final : NativeCode {
    // The handler that was in the vector before. It has to be read before the filter is installed;
    // read afterwards it would be the filter's own address, and run would call itself without end.
    FarAddress saved;
    // Changing AL before the chained call means DOS sees the new exit code. Functions other than
    // 4Ch pass through unchanged.
    void run(Machine& m, Registers& r) override {
        if (r.ah() == 0x4C) r.set_al(42);
        m.execute(saved, r);
    }
};

TEST_F(SystemTest, TerminateThroughTheVectorReachesAFilter) {
    // 4Ch does not return to its caller: it ends in a ProgramExit that carries AL, here 7.
    // Reaching the next line is therefore a failure.
    try {
        call_int(0x21, {0x4C07});
        FAIL() << "4Ch returned";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code(), 7);
    }
    ExitFilter filter;
    filter.saved = m->vector(0x21);
    m->set_vector(0x21, m->install_native(layout::kLibraryCodeSegment, filter, "test filter"));
    EXPECT_THROW(call_int(0x21, {0x4C07}), ProgramExit);
    // The program asked for 7, so 42 shows that the call went through the vector and the filter
    // before it reached DOS.
    EXPECT_EQ(dos::exit_code(*m), 42);
}

TEST_F(SystemTest, DateAndTimeFollowTheMachineClock) {
    // The test clock starts at 1994-03-15 10:30:00, a Tuesday.
    Registers r = call_int(0x21, {0x2A00});
    EXPECT_EQ(r.cx, 1994);
    EXPECT_EQ(r.dh(), 3);
    EXPECT_EQ(r.dl(), 15);
    // Days of the week count from Sunday as 0, so Tuesday is 2.
    EXPECT_EQ(r.al(), 2);
    r = call_int(0x21, {0x2C00});
    EXPECT_EQ(r.ch(), 10);
    EXPECT_EQ(r.cl(), 30);
    // Moves on 90.5 seconds, from 10:30:00 to 10:31:30.50. DL counts hundredths, and the range 49
    // to 51 leaves room for rounding in the clock.
    m->clock().wait_until(m->clock().now() + Clock::kHz * 90 + Clock::kHz / 2);
    r = call_int(0x21, {0x2C00});
    EXPECT_EQ(r.cl(), 31);
    EXPECT_EQ(r.dh(), 30);
    EXPECT_GE(r.dl(), 49);
    EXPECT_LE(r.dl(), 51);
}

TEST_F(SystemTest, SetDateRefusesImpossibleDates) {
    struct Case {
        std::uint16_t year;
        std::uint8_t month, day;
        bool ok;
    };
    // 1996 is a leap year and 1995 is not, DOS dates begin in 1980, and April has 30 days.
    for (Case k : {Case{1996, 2, 29, true}, Case{1995, 2, 29, false}, Case{1979, 12, 31, false},
                   Case{2000, 13, 1, false}, Case{2000, 4, 31, false}, Case{0x4445, 0x53, 0x51, false}}) {
        // The month goes in DH and the day in DL: 29 February is 2 << 8 | 29 = 021Dh.
        Registers r = call_int(0x21, {0x2B00, 0, k.year, static_cast<std::uint16_t>(k.month << 8 | k.day)});
        EXPECT_EQ(r.al(), k.ok ? 0 : 0xFF) << k.year << "-" << int(k.month) << "-" << int(k.day);
    }
    // Just the first case was accepted, so finding its date here also shows that the refused ones
    // changed nothing.
    Registers r = call_int(0x21, {0x2A00});
    EXPECT_EQ(r.cx, 1996);
    EXPECT_EQ(r.dh(), 2);
    EXPECT_EQ(r.dl(), 29);
    EXPECT_EQ(call_int(0x21, {0x2C00}).ch(), 10);  // the time of day is kept
}

TEST_F(SystemTest, VerifyBootDriveAndSwitchCharacter) {
    EXPECT_EQ(call_int(0x21, {0x5400}).al(), 0);
    // 2Eh takes the verify flag in AL, and 54h reads it back.
    call_int(0x21, {0x2E01});
    EXPECT_EQ(call_int(0x21, {0x5400}).al(), 1);
    call_int(0x21, {0x2E00});
    EXPECT_EQ(call_int(0x21, {0x5400}).al(), 0);
    // This call counts drives from A: as 1, so C: is 3, while the drives array in the
    // configuration has it at index 2.
    EXPECT_EQ(call_int(0x21, {0x3305}).dl(), 3);  // C:
    Registers r = call_int(0x21, {0x3700});
    EXPECT_EQ(r.al(), 0);
    EXPECT_EQ(r.dl(), '/');
    MachineConfig cfg = config();
    cfg.dos.version = "3.30";
    reboot(cfg);
    EXPECT_EQ(call_int(0x21, {0x3305, 0, 0, 0x0077}).al(), 0xFF);  // no boot drive before DOS 4
}

// Version flags (3001h, 3306h), the Ctrl-Break swap (3302h), the current
// PSP (50h, 51h, 62h) and the extended error (59h), on the versions where
// they differ.
TEST_F(SystemTest, VersionFlagsBreakSwapPspAndExtendedErrorByVersion) {
    // With 3001h BH holds the version flags, where 10h means DOS is in high memory. With 3000h it
    // is FFh. Versions before 5 do not look at AL and give FFh for both, so the two fields differ
    // from 5.00 on.
    struct Case {
        const char* version;
        bool high;
        std::uint8_t bh_of_3001, bh_of_3000;
        bool has_3306;
        std::uint8_t dh_of_3306;
        bool has_3302, has_59;
    };
    for (Case k : {Case{"2.11", false, 0xFF, 0xFF, false, 0, false, false},
                   Case{"3.30", false, 0xFF, 0xFF, false, 0, true, true},
                   Case{"5.00", false, 0x00, 0xFF, true, 0x00, true, true},
                   Case{"6.22", false, 0x00, 0xFF, true, 0x00, true, true},
                   Case{"6.22", true, 0x10, 0xFF, true, 0x10, true, true}}) {
        MachineConfig cfg = config();
        cfg.dos.version = k.version;
        cfg.dos.high = k.high;
        reboot(cfg);
        const std::string what = std::string(k.version) + (k.high ? " high" : "");
        EXPECT_EQ(call_int(0x21, {0x3001}).bh(), k.bh_of_3001) << what;
        EXPECT_EQ(call_int(0x21, {0x3000}).bh(), k.bh_of_3000) << what;
        Registers r = call_int(0x21, {0x3306});
        if (k.has_3306) {
            // The major version from the first digit of the text: "6.22" gives 6.
            EXPECT_EQ(r.bl(), k.version[0] - '0') << what;
            EXPECT_EQ(r.dh(), k.dh_of_3306) << what;
        } else {
            EXPECT_EQ(r.al(), 0xFF) << what;
        }

        // Break checking is turned on first so that the swap has something to show. Where 3302h
        // exists it returns the old 1 and leaves 0; where it is missing it answers AL = FFh and
        // the flag must still be 1.
        call_int(0x21, {0x3301, 0, 0, 0x0001});
        r = call_int(0x21, {0x3302, 0, 0, 0x0000});
        if (k.has_3302) {
            EXPECT_EQ(r.dl(), 1) << what;  // the old state back
            EXPECT_EQ(call_int(0x21, {0x3300}).dl(), 0) << what;
        } else {
            EXPECT_EQ(r.al(), 0xFF) << what;
            EXPECT_EQ(call_int(0x21, {0x3300}).dl(), 1) << what;
        }

        // 4321h is just a recognisable number, as 50h stores the segment without needing a PSP
        // there. 62h is asked from DOS 3 on, the version that brought it.
        call_int(0x21, {0x5000, 0x4321});
        EXPECT_EQ(call_int(0x21, {0x5100}).bx, 0x4321) << what;
        if (k.version[0] >= '3') {
            EXPECT_EQ(call_int(0x21, {0x6200}).bx, 0x4321) << what;
        }
        // The real PSP has to be back before the open below, since file calls use the current
        // PSP's job file table.
        call_int(0x21, {0x5000, layout::kPspSegment});

        EXPECT_EQ(err(dos_name(0x3D00, "NONE.TXT")), 2) << what;
        // 59h describes the last failure, so it follows directly on the failed open: code 2 again,
        // with the error class in BH.
        r = call_int(0x21, {0x5900});
        if (k.has_59) {
            EXPECT_FALSE(r.carry()) << what;
            EXPECT_EQ(r.ax, 2) << what;
            EXPECT_EQ(r.bh(), 8) << what;  // not found
        } else {
            EXPECT_EQ(err(r), 1) << what;
        }
    }
}

// The handles are those of the current PSP's job file table.
TEST_F(SystemTest, HandlesFollowTheCurrentPsp) {
    constexpr std::uint16_t kOther = 0x5000;
    // A PSP whose table (at its offset 18h, 20 entries) has every handle free.
    m->memory().write16(kOther, 0x32, 20);
    // Handles are found through this pointer (offset first, then segment) and not at a fixed place
    // in the PSP, so it must be set even for a table inside the PSP itself.
    m->memory().write_far(kOther, 0x34, FarAddress{0x18, kOther});
    m->memory().fill(kOther, 0x18, 20, 0xFF);
    call_int(0x21, {0x5000, kOther});
    // Handle 1 is free in the new table, hence error 6, invalid handle. The same write succeeds
    // once the first PSP is current again.
    EXPECT_EQ(err(call_int(0x21, {0x4000, 1, 1, text("x")})), 6);
    call_int(0x21, {0x5000, layout::kPspSegment});
    EXPECT_EQ(err(call_int(0x21, {0x4000, 1, 1, text("x")})), 0);
}

TEST_F(SystemTest, CapitaliseUsesTheUnitedStatesTable) {
    // In code page 437 the bytes 82h, 87h, 81h and A4h have capitals of their own: 90h, 80h, 9Ah
    // and A5h. 85h has none and becomes a plain A. The brace comes right after z and must stay as
    // it is.
    const std::string in = "abc\x82\x87\x81\x85\xA4xyz{";
    const std::string out =
        "ABC\x90\x80\x9A"
        "A\xA5XYZ{";
    std::uint16_t at = text(in);
    // The string is changed in place, and its length goes in CX, so no terminator is needed.
    Registers r = call_int(0x21, {0x6521, 0, static_cast<std::uint16_t>(in.size()), at});
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(read_text(kData, at), out);
    MachineConfig cfg = config();
    cfg.dos.version = "3.30";
    reboot(cfg);
    at = text("abc");
    r = call_int(0x21, {0x6521, 0, 3, at});
    // Before DOS 4 the call is refused and the text must be left untouched.
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(read_text(kData, at), "abc");
}

TEST(DosConfig, DriveSpecsAndVersionsAreChecked) {
    MachineConfig c;
    EXPECT_NO_THROW(apply_setting(c, "drives.d=path=/tmp;kind=cdrom;label=DISC"));
    EXPECT_THROW(apply_setting(c, "drives.d=kind=tape;path=/tmp"), std::runtime_error);
    // A fixed disk cannot be empty, and a version has to be one of those known, so 4.01 is refused
    // although 4.00 is accepted.
    EXPECT_THROW(apply_setting(c, "drives.e=kind=fixed;empty=true"), std::runtime_error);
    EXPECT_THROW(apply_setting(c, "dos.version=4.01"), std::runtime_error);
    EXPECT_THROW(apply_setting(c, "dos.windows=three"), std::runtime_error);
    EXPECT_NO_THROW(apply_setting(c, "dos.windows=2.x-01"));
    EXPECT_NE(print_config(c).find("[drives]"), std::string::npos);
    // The text is a drive letter in either case, an equals sign and the drive's specification,
    // which is stored as given. "e" sets index 4. Nothing after the sign clears the drive.
    dos::apply_drive_option(c, "e=/srv/data");
    EXPECT_EQ(c.drives[4], "/srv/data");
    dos::apply_drive_option(c, "C=path=/x;kind=remote");
    EXPECT_EQ(c.drives[2], "path=/x;kind=remote");
    dos::apply_drive_option(c, "C=");
    EXPECT_EQ(c.drives[2], "");
    EXPECT_THROW(dos::apply_drive_option(c, "CC=/x"), std::invalid_argument);
    // Refused because a fixed disk needs a path. Bad text throws invalid_argument here, where
    // apply_setting throws runtime_error.
    EXPECT_THROW(dos::apply_drive_option(c, "D=kind=fixed"), std::invalid_argument);
}

}  // namespace
}  // namespace keel::testing

namespace keel::testing {
namespace {

// Each configured version: the handle functions work from DOS 2 on, and
// the later functions appear with the version that brought them.
TEST_F(SystemTest, FunctionsOnEveryVersion) {
    struct Probe {
        const char* what;
        std::uint16_t ax, bx;
        std::uint16_t since;  // major × 256 + minor
        // Present: carry clear (or for 3305h, AL not FFh).
    };
    // The minor number is decimal before it is stored: 3.10 is 030Ah and 3.30 is 031Eh.
    const Probe probes[] = {
        {"62h PSP", 0x6201, 0, 0x0300},           {"3305h boot drive", 0x3305, 0, 0x0400},
        {"4408h removable", 0x4408, 3, 0x0300},   {"4409h remote", 0x4409, 3, 0x030A},
        {"440Bh retries", 0x440B, 0, 0x0300},     {"6521h capitalise", 0x6521, 0, 0x0400},
        {"68h commit of CON", 0x6801, 1, 0x031E},
    };
    for (const char* version : {"2.11", "3.00", "3.10", "3.20", "3.30", "4.00", "5.00", "6.22"}) {
        MachineConfig cfg = config();
        cfg.dos.version = version;
        reboot(cfg);
        // 30h gives the major in AL and the minor in AH, so the bytes are swapped to make versions
        // compare as numbers. 3.20 becomes 0314h: past 030Ah, so 4409h is present, but short of
        // 031Eh, so 68h is not.
        const std::uint16_t word =
            static_cast<std::uint16_t>(call_int(0x21, {0x3000}).al() << 8 | call_int(0x21, {0x3000}).ah());
        std::uint16_t h = create("V.TXT");
        EXPECT_EQ(write(h, "version"), 7) << version;
        close(h);
        h = open("V.TXT", 0);
        EXPECT_EQ(read(h, 20), "version") << version;
        close(h);
        EXPECT_FALSE(dos_name(0x4E00, "*.TXT", 0).carry()) << version;
        for (const Probe& p : probes) {
            // Entered with carry set: a function the version lacks leaves it so.
            Registers r = call_int(0x21, {.ax = p.ax, .bx = p.bx, .cx = 1, .dx = text("x"), .carry = true});
            // 3305h and 62h are judged by the value they return, the boot drive 3 and the PSP
            // segment, and the others by whether they cleared the carry set on entry.
            bool present = p.ax == 0x3305   ? r.dl() == 3
                           : p.ax == 0x6201 ? r.bx == layout::kPspSegment
                                            : !r.carry();
            EXPECT_EQ(present, word >= p.since) << version << " " << p.what;
        }
    }
}

}  // namespace
}  // namespace keel::testing
