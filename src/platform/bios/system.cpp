// Int 11h (equipment), int 12h (memory size) and int 15h (system services:
// extended memory size 88h; IBM PC AT Technical Reference, "CASSETTE_IO").

#include <algorithm>

#include "platform/bios/bios.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::bios {
namespace {

// Equipment word bits (int 11h).
constexpr std::uint16_t kEquipDiskette = 0x0001;
constexpr int kEquipDrivesShift = 6;

void equipment(Machine& m, Registers& r) {
    r.ax = bda16(m, KEEL_BDA(equipment));
}
void memory_size(Machine& m, Registers& r) {
    r.ax = bda16(m, KEEL_BDA(memory_kib));
}

void extended_memory(Machine& m, Registers& r) {
    r.ax = static_cast<std::uint16_t>(std::min(m.config().memory.extended_kib, 0xFFFF));
    r.set_carry(false);
}

// Anything else (the TopView call 1022h among them) is not there: AH says
// so with carry set, and BX is left as it came.
void unsupported(Machine&, Registers& r) {
    r.set_ah(int15::kUnsupported);
    r.set_carry(true);
}

constexpr ServiceTable kSystemServices{{{int15::kExtendedMemorySize, extended_memory}}, unsupported};

void system_services(Machine& m, Registers& r) {
    kSystemServices.dispatch(m, r, r.ah());
}

}  // namespace

void install_system_services(Machine& m) {
    m.set_vector(int11::kVector,
                 m.install_native(layout::kBiosSegment, equipment, "BIOS: equipment (int 11h)"));
    m.set_vector(int12::kVector,
                 m.install_native(layout::kBiosSegment, memory_size, "BIOS: memory size (int 12h)"));
    m.set_vector(int15::kVector,
                 m.install_native(layout::kBiosSegment, system_services, "BIOS: system services (int 15h)"));
    const int diskette = m.config().rtc.diskette;
    const int drives = ((diskette >> 4) ? 1 : 0) + ((diskette & 0x0F) ? 1 : 0);
    std::uint16_t eq = 0;
    if (drives) eq = static_cast<std::uint16_t>(kEquipDiskette | ((drives - 1) << kEquipDrivesShift));
    set_bda16(m, KEEL_BDA(equipment), eq);
}

}  // namespace keel::bios
