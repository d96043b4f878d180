// The processor's reset address. A jump to FFFF:0000 lands in the ROM
// BIOS's power-on code, which reads the reset flag at 0040:0072 (1234h: a
// warm start that skips the memory test, IBM PC AT Technical Reference,
// "POST") and starts the machine again; for the program that is the end of
// the run.

#include "platform/bios/data_area_access.hpp"
#include "platform/drivers/drivers.hpp"
#include "platform/machine.hpp"

namespace keel::drivers {
namespace {

constexpr std::uint16_t kWarmStart = 0x1234;
constexpr FarAddress kResetAddress{0x0000, 0xFFFF};
// FFFF:0000 named from the segment below it, so that the entry point's
// offset (the first one a segment hands out is 0010h) lands on it exactly.
constexpr std::uint16_t kResetCodeSegment = 0xFFFE;
// What the ROM holds there: JMP FAR F000:E05B.
constexpr std::uint8_t kResetJump[] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0};

void reset(Machine& m, Registers&) {
    const std::uint16_t flag = bios::bda16(m, KEEL_BDA(reset_flag));
    throw MachineRestart(flag == kWarmStart);
}

}  // namespace

void load_restart(Machine& m) {
    FarAddress at = m.install_native(kResetCodeSegment, reset, "BIOS: power-on reset (FFFF:0000)");
    if (at.linear() != kResetAddress.linear()) throw MachineFault("the reset entry point missed FFFF:0000");
    for (std::size_t i = 0; i < sizeof kResetJump; ++i) *m.memory().storage(at.linear() + i) = kResetJump[i];
}

}  // namespace keel::drivers
