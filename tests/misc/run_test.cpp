// MISC from a BASIC program under keel run: every routine called as a
// program calls it, the exit code SETERROR sets and the restart's status.

#include <gtest/gtest.h>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using testing::run_basic;
using testing::run_with;
using testing::runner_options;

// Each routine fills variables that the program then prints, so one comparison of the output
// covers them together. sw$ must hold a character before GETSWITCH, since the routine overwrites
// the string it is given and does not lengthen it.
TEST(MiscRun, EveryRoutineFromBasic) {
    RunOptions o = runner_options(
        "CALL PROCESSOR(p%): CALL NUMPROC(n%): PRINT p%; n%\n"
        "CALL DATASEG(s%): PRINT HEX$(s%)\n"
        "CALL EQUIPMENT(k%, lp%, sp%, g%): PRINT k%; lp%; sp%; g%\n"
        "CALL GETDOSV(a%, b%): PRINT a%; b%\n"
        "sw$ = \" \": CALL GETSWITCH(sw$): PRINT sw$\n"
        "CALL GET4DOSV(a%, b%): PRINT a%; b%\n"
        "CALL WINCHECK(a%, b%): PRINT a%; b%\n"
        "CALL GETDVIEW(a%, b%): CALL GETTVIEW(t%): PRINT a%; b%; t%\n"
        "seg% = &HB800: off% = 0: CALL GETTVSCREEN(seg%, off%): CALL UPDTVSCREEN(seg%, off%): PRINT "
        "HEX$(seg%)\n"
        "CALL INTVECTOR(vs%, vo%, &H21): PRINT HEX$(vs%)  ' DESQview hooks int 21h\n"
        "CALL PCTYPE(mo%): PRINT HEX$(mo%)\n");
    o.config.cpu.processor = MachineConfig::CpuSettings::Processor::k80386;
    o.config.dos.windows = "3.10";
    o.config.dos.fourdos = "4.02";
    o.config.multitasker.kind = MachineConfig::MultitaskerSettings::Kind::kDesqview;
    o.config.multitasker.version = "2.26";
    const testing::RunResult r = run_with(o);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // PRINT puts a blank or a minus sign before a number and a blank after it, hence " 4  3 ";
    // HEX$ gives a string, so 2000 and D10 stand bare.
    EXPECT_EQ(r.out,
              " 4  3 \n2000\n 640  1  2  0 \n 6  22 \n/\n 4  2 \n 3  10 \n 2  26 -1 \nD10\n"
              "D00\nFC\n");
}

TEST(MiscRun, SeterrorGivesTheRunItsExitCode) {
    // The later code replaces the earlier one, so the run ends with 7, not 3.
    EXPECT_EQ(run_basic("CALL SETERROR(3): CALL SETERROR(7)").status, 7);
    // The code also replaces the one of an error's ending.
    EXPECT_EQ(run_basic("CALL SETERROR(9)\nx% = 1 \\ 0").status, 9);
    // Without SETERROR a normal end gives 0.
    EXPECT_EQ(run_basic("PRINT").status, 0);
}

TEST(MiscRun, RebootEndsTheRunAsARestart) {
    const testing::RunResult r = run_basic("PRINT \"before\"\nCALL REBOOT\nPRINT \"after\"");
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.out, "before\n");
    EXPECT_EQ(r.err, "T.BAS:2: the program restarted the machine\n");
}

}  // namespace
}  // namespace keel
