#include <gtest/gtest.h>

#include "support/dos_fixture.hpp"

namespace keel::testing {
namespace {

using MultiplexTest = DosTest;

Registers mux(Machine& m, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    m.interrupt(0x2F, r);
    return r;
}

TEST_F(MultiplexTest, NothingResidentByDefault) {
    EXPECT_EQ(mux(*m, 0x0100).al(), 0);
    EXPECT_EQ(mux(*m, 0x1000).al(), 0);
    Registers r = mux(*m, 0x1500, 0, 0x1234);
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(mux(*m, 0x1600).al(), 0);
    EXPECT_NE(mux(*m, 0xD44D).ax, 0x44DD);
    EXPECT_EQ(mux(*m, 0x1A00).al(), 0xFF);  // ANSI.SYS is on by default
}

TEST_F(MultiplexTest, ConfiguredResidentProgramsAnswer) {
    TempDir disc;
    MachineConfig cfg = config();
    cfg.dos.print_spooler = true;
    cfg.dos.share = true;
    cfg.dos.fourdos = "6.02";
    cfg.dos.windows = "3.10";
    cfg.drives[4] = "path=" + disc.path().string() + ";kind=cdrom";
    cfg.drives[5] = "path=" + disc.path().string() + ";kind=cdrom";
    boot(cfg);
    EXPECT_EQ(mux(*m, 0x0100).al(), 0xFF);
    EXPECT_EQ(mux(*m, 0x1000).al(), 0xFF);
    Registers r = mux(*m, 0x1500);
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 4);  // E:
    r = mux(*m, 0x1600);
    EXPECT_EQ(r.al(), 3);
    EXPECT_EQ(r.ah(), 10);
    r = mux(*m, 0xD44D);
    EXPECT_EQ(r.ax, 0x44DD);
    EXPECT_EQ(r.bl(), 6);
    EXPECT_EQ(r.bh(), 2);
    // A CD-ROM is read-only.
    EXPECT_EQ(err(dos_name(0x3C00, "E:\\NEW.TXT")), 5);
    for (auto [text, al] : {std::pair{"2.x", 0xFF}, std::pair{"2.x-01", 0x01}}) {
        cfg.dos.windows = text;
        boot(cfg);
        EXPECT_EQ(mux(*m, 0x1600).al(), al) << text;
    }
}

}  // namespace
}  // namespace keel::testing
