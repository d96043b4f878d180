/*
 * Checks which resident programs interrupt 2Fh reports, first on the default machine and then on
 * one set up to have them. An edited copy of the configuration takes effect through reboot, so
 * each change is followed by one before the next call.
 */
#include <gtest/gtest.h>

#include "support/dos_fixture.hpp"

namespace keel::testing {
namespace {

using MultiplexTest = DosTest;

TEST_F(MultiplexTest, NothingResidentByDefault) {
    EXPECT_EQ(call_int(0x2F, {0x0100}).al(), 0);
    EXPECT_EQ(call_int(0x2F, {0x1000}).al(), 0);
    Registers r = call_int(0x2F, {0x1500, 0, 0x1234});
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(call_int(0x2F, {0x1600}).al(), 0);
    EXPECT_NE(call_int(0x2F, {0xD44D}).ax, 0x44DD);
    EXPECT_EQ(call_int(0x2F, {0x1A00}).al(), 0xFF);  // ANSI.SYS is on by default
}

TEST_F(MultiplexTest, ConfiguredResidentProgramsAnswer) {
    TempDir disc;
    MachineConfig cfg = config();
    cfg.dos.print_spooler = true;
    cfg.dos.share = true;
    cfg.dos.fourdos = "6.02";
    cfg.dos.windows = "3.10";
    // Drives count from A: as 0, so indexes 4 and 5 are E: and F:. That gives the two drives in BX
    // and the first one, 4, in CX.
    cfg.drives[4] = "path=" + disc.path().string() + ";kind=cdrom";
    cfg.drives[5] = "path=" + disc.path().string() + ";kind=cdrom";
    reboot(cfg);
    EXPECT_EQ(call_int(0x2F, {0x0100}).al(), 0xFF);
    EXPECT_EQ(call_int(0x2F, {0x1000}).al(), 0xFF);
    Registers r = call_int(0x2F, {0x1500});
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 4);  // E:
    r = call_int(0x2F, {0x1600});
    // Major in AL and minor in AH, so "3.10" reads as 3 and 10.
    EXPECT_EQ(r.al(), 3);
    EXPECT_EQ(r.ah(), 10);
    r = call_int(0x2F, {0xD44D});
    EXPECT_EQ(r.ax, 0x44DD);
    EXPECT_EQ(r.bl(), 6);
    EXPECT_EQ(r.bh(), 2);
    // A CD-ROM is read-only.
    EXPECT_EQ(err(dos_name(0x3C00, "E:\\NEW.TXT")), 5);
    for (auto [text, al] : {std::pair{"2.x", 0xFF}, std::pair{"2.x-01", 0x01}}) {
        cfg.dos.windows = text;
        reboot(cfg);
        EXPECT_EQ(call_int(0x2F, {0x1600}).al(), al) << text;
    }
}

}  // namespace
}  // namespace keel::testing
