/*
 * Runs into the PC's reset address, linear FFFF0h, and reads the ROM that stands there. Reaching
 * the address ends the run with a MachineRestart exception. Its warm() depends on the reset flag
 * word in the BIOS data area, which therefore has to be written before the jump.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"

namespace keel {
namespace {

TEST(Restart, AJumpToTheResetAddressEndsTheRunTellingWarmFromCold) {
    struct Case {
        std::uint16_t flag;
        // The offset comes first, so {0x0000, 0xFFFF} is FFFF:0000; F000:FFF0 gives F0000h +
        // FFF0h, again FFFF0h.
        FarAddress target;
        bool warm;
    } cases[] = {
        {0x1234, {0x0000, 0xFFFF}, true},
        {0x0000, {0x0000, 0xFFFF}, false},
        {0x4321, {0x0000, 0xFFFF}, false},
        {0x1234, {0xFFF0, 0xF000}, true},  // the same address named from F000h
    };
    for (const Case& c : cases) {
        Machine m(testing::test_config());
        m.memory().write16(layout::kBiosDataSegment, KEEL_BDA(reset_flag), c.flag);
        Registers r;
        try {
            m.execute(c.target, r);
            ADD_FAILURE() << "no restart";
        } catch (const MachineRestart& e) {
            EXPECT_EQ(e.warm(), c.warm) << std::hex << c.flag;
        }
    }
}

TEST(Restart, TheRomHoldsTheJumpToThePowerOnCode) {
    Machine m(testing::test_config());
    // EAh is the far jump opcode; offset and segment follow, low byte first, giving F000:E05B.
    const std::uint8_t expected[] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m.memory().read8(0xFFFF, static_cast<std::uint16_t>(i)), expected[i]);
    m.memory().write8(0xFFFF, 0, 0x90);  // ROM ignores writes
    EXPECT_EQ(m.memory().read8(0xFFFF, 0), 0xEA);
    // The BIOS's date and model byte still follow the jump, for every model.
    for (int model : {0xFF, 0xFE, 0xFC, 0xF8}) {
        MachineConfig config = testing::test_config();
        config.bios.model = model;
        config.bios.date = "12/31/99";
        Machine other(config);
        std::string date;
        // The jump fills F000:FFF0 to FFF4, so the date starts at the very next byte.
        for (std::uint16_t i = 0; i < 8; ++i)
            date += static_cast<char>(other.memory().read8(0xF000, 0xFFF5 + i));
        EXPECT_EQ(date, "12/31/99");
        EXPECT_EQ(other.memory().read8(0xF000, 0xFFFE), model);
        EXPECT_EQ(other.memory().read8(0xFFFF, 0), 0xEA);
    }
}

}  // namespace
}  // namespace keel
