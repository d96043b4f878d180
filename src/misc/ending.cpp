// SETERROR and REBOOT: the exit code the program ends with, and a restart
// of the machine.

#include "misc/calls.hpp"
#include "misc/routines.hpp"
#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"

namespace keel {
namespace misc {
namespace {

// What SETERROR keeps between its calls and its filter's runs.
struct ExitCodeFilter {
    std::uint8_t code = 0;
    bool installed = false;
    FarAddress previous{};  // int 21h as it was, while installed
};

// The filter on int 21h (the documentation's handler of SETERROR): on
// terminate with return code (AH = 4Ch) it puts the vector it replaced
// back and gives DOS the stored code in AL; every call then goes on to the
// handler it replaced, with the flags as they were.
void exit_code_filter(Machine& m, Registers& r) {
    ExitCodeFilter& f = m.module_state<ExitCodeFilter>();
    const FarAddress previous = f.previous;
    if (r.ah() == dos::fn::kExit) {
        // The handler runs with interrupts off: the two words change
        // together.
        m.set_vector(dos::kServicesVector, previous);
        f.installed = false;
        r.set_al(f.code);
    }
    m.execute(previous, r);
}

void set_dos_vector(Machine& m, std::uint8_t n, FarAddress handler) {
    Registers r = m.cpu();
    r.ax = static_cast<std::uint16_t>(dos::fn::kSetVector << 8 | n);
    r.ds = handler.segment;
    r.dx = handler.offset;
    m.interrupt(dos::kServicesVector, r);
}

// The BIOS's reset flag: 1234h makes the power-on code skip the memory
// test (a warm boot).
constexpr std::uint16_t kWarmBoot = 0x1234;
// The processor's reset address, FFFF:0000.
constexpr FarAddress kResetAddress{0x0000, 0xFFFF};

}  // namespace
}  // namespace misc

void SETERROR(Machine& m, IntegerRef code) {
    misc::ExitCodeFilter& f = m.module_state<misc::ExitCodeFilter>();
    f.code = code.byte(m);
    if (f.installed) return;
    f.installed = true;
    f.previous = misc::dos_vector(m, dos::kServicesVector);
    misc::set_dos_vector(m, dos::kServicesVector,
                         m.library_entry(misc::exit_code_filter, "SETERROR: exit code filter (int 21h)"));
}

void REBOOT(Machine& m) {
    m.memory().write16(layout::kBiosDataSegment, KEEL_BDA(reset_flag), misc::kWarmBoot);
    Registers r = m.cpu();
    m.execute(misc::kResetAddress, r);
}

}  // namespace keel
