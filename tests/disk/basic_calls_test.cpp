// Every routine of the file, directory and drive families called from a
// BASIC program by keel run, on a real folder as drive C:, as QuickBASIC
// passes their arguments (variables by reference, constants as
// temporaries).

#include <filesystem>

#include "support/dos_fixture.hpp"
#include "support/runner_fixture.hpp"

namespace keel::testing {
namespace {

// Runs one BASIC program that calls the disk routines in turn and prints what each returns, then
// compares the whole output with the expected text. The calls build on one another through the
// current directory, the current drive and a single file, so their order matters. Two temporary
// folders stand behind the run: one is drive C:, the other receives the printer output. At the end
// the first must be empty and the second must hold a printer file of an exact size.
TEST(DiskRoutinesFromBasic, KeelRunCallsEachOne) {
    TempDir c, out;
    // A.TXT is created inside WORK, because SETSUB has already moved there, and is B.TXT from the
    // RENAME on. Its attribute goes back to 0 before the date is set and the file deleted, since
    // 33 includes the read-only bit. SETSUB to the root comes before RENSUB and DELSUB so that
    // WORK is no longer the current directory. The month is passed to SETFTD in a variable so that
    // the program can print what the call leaves in it.
    RunOptions o = runner_options(
        "CALL MAKESUB(\"WORK\", s%): PRINT \"MAKESUB\"; s%\n"
        "CALL SETSUB(\"WORK\", s%): PRINT \"SETSUB\"; s%\n"
        "p$ = SPACE$(64): CALL GETSUB(p$, n%): PRINT \"GETSUB \"; LEFT$(p$, n%)\n"
        "CALL GETSUB1(\"\", p$, n%, s%): PRINT \"GETSUB1 \"; LEFT$(p$, n%); s%\n"
        "CALL FCREATE(\"A.TXT\", 0, h%, s%): CALL SFWRITE(h%, \"hello\", d%, s%): CALL FCLOSE1(h%)\n"
        "CALL EXIST(\"A.TXT\", e%): PRINT \"EXIST\"; e%\n"
        "CALL SUBEXIST(\"\\WORK\", e%): PRINT \"SUBEXIST\"; e%\n"
        "CALL RENAME(\"A.TXT\", \"B.TXT\", s%): PRINT \"RENAME\"; s%\n"
        "CALL SETFATTR(\"B.TXT\", 33): CALL GETFATTR(\"B.TXT\", a%): PRINT \"GETFATTR\"; a%\n"
        "CALL SETFATTR(\"B.TXT\", 0)\n"
        "mo% = 7: CALL SETFTD(\"B.TXT\", mo%, 4, 95, 13, 45, 31): PRINT \"SETFTD\"; mo%\n"
        "CALL GETFDATE(\"B.TXT\", mo%, dd%, yy%): PRINT \"GETFDATE\"; mo%; dd%; yy%\n"
        "CALL GETFTIME(\"B.TXT\", hh%, mi%, ss%): PRINT \"GETFTIME\"; hh%; mi%; ss%\n"
        "CALL DELFILE(\"B.TXT\", s%): PRINT \"DELFILE\"; s%\n"
        "CALL SETSUB(\"\\\", s%)\n"
        "CALL RENSUB(\"WORK\", \"DONE\", s%): PRINT \"RENSUB\"; s%\n"
        "CALL DELSUB(\"DONE\", s%): PRINT \"DELSUB\"; s%\n"
        "x$ = SPACE$(80): CALL GETEXECPATH(x$, n%): PRINT \"GETEXECPATH \"; LEFT$(x$, n%)\n"
        "CALL SETDRV(\"a\"): d$ = \" \": CALL GETDRV(d$): PRINT \"GETDRV \"; d$\n"
        "CALL SETDRV(\"C\")\n"
        "CALL BOOTDRIVE(d$): PRINT \"BOOTDRIVE \"; d$\n"
        "CALL CHECKDISK(\"A\", r%): PRINT \"CHECKDISK\"; r%\n"
        "CALL DRVTYPE(\"A\", rm%, rt%, s%): PRINT \"DRVTYPE\"; rm%; rt%; s%\n"
        "CALL FLOPPIES(n%): PRINT \"FLOPPIES\"; n%\n"
        "CALL FLOPPYTYPE(ta%, tb%): PRINT \"FLOPPYTYPE\"; ta%; tb%\n"
        "d$ = \"?\": CALL CDROM(d$, n%): PRINT \"CDROM\"; n%; d$\n"
        "CALL CHECKSHARE(i%): PRINT \"CHECKSHARE\"; i%\n"
        "CALL RETRIES(3, 1)\n"
        "l$ = SPACE$(11): CALL GETLABEL(\"\", l$, n%, s%): PRINT \"GETLABEL \"; LEFT$(l$, n%); s%\n"
        "CALL SETVERIFY(1): CALL GETVERIFY(v%): PRINT \"GETVERIFY\"; v%\n"
        "CALL CPRINTSCREEN1\n"
        "CALL CPRINTSCREEN2\n");
    // Index 2 is drive C:, counting from A: as 0. The label given here is what GETLABEL must
    // print.
    o.config.drives[2] = "path=" + c.path().string() + ";label=KEEL DISK";
    o.printer_file = (out.path() / "lpt.prn").string();
    const RunResult r = run_with(o);
    EXPECT_EQ(r.status, 0) << r.err;
    // PRINT puts a space or a minus sign before a number and a space after it, hence "EXIST-1 "
    // but "RENAME 0 ". The seconds go in as 31 and come back as 30 because DOS stores them in
    // steps of two.
    EXPECT_EQ(r.out,
        "MAKESUB 0 \n"
        "SETSUB 0 \n"
        "GETSUB WORK\n"
        "GETSUB1 \\WORK 0 \n"
        "EXIST-1 \n"
        "SUBEXIST-1 \n"
        "RENAME 0 \n"
        "GETFATTR 33 \n"
        "SETFTD 7 \n"
        "GETFDATE 7  4  1995 \n"
        "GETFTIME 13  45  30 \n"
        "DELFILE 0 \n"
        "RENSUB 0 \n"
        "DELSUB 0 \n"
        "GETEXECPATH C:\\PROGRAM.EXE\n"
        "GETDRV A\n"
        "BOOTDRIVE C\n"
        "CHECKDISK 2 \n"
        "DRVTYPE-1  0  0 \n"
        "FLOPPIES 1 \n"
        "FLOPPYTYPE 4  0 \n"
        "CDROM 0 ?\n"
        "CHECKSHARE 0 \n"
        "GETLABEL KEEL DISK 0 \n"
        "GETVERIFY-1 \n");
    // The program's files came and went on the host; the printer received two dumps.
    EXPECT_TRUE(std::filesystem::is_empty(c.path()));
    // Each dump is 3 + 80 * 806 + 2 = 64485 bytes, so the file must hold 128970.
    EXPECT_EQ(std::filesystem::file_size(out.path() / "lpt.prn"), 2u * (3 + 80 * (4 + 800 + 2) + 2));
}

}  // namespace
}  // namespace keel::testing
