// Int 11h (equipment), int 12h (memory size) and int 15h (system services:
// the wait 86h, extended memory size 88h and the system configuration table
// C0h; IBM PC AT Technical Reference, "CASSETTE_IO"; IBM PS/2 and PC BIOS
// Interface Technical Reference, "System Services").

#include <algorithm>
#include <cstring>

#include "platform/bios/bios.hpp"
#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/cpu_model.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::bios {
namespace {

// Equipment word bits (int 11h).
constexpr std::uint16_t kEquipDiskette = 0x0001;
constexpr std::uint16_t kEquipCoprocessor = 0x0002;
constexpr int kEquipDrivesShift = 6;

// The system configuration table of function C0h (IBM PS/2 and PC BIOS
// Interface Technical Reference), where the IBM BIOS keeps it.
#pragma pack(push, 1)
struct ConfigurationTable {
    std::uint16_t length;  // bytes after this word
    std::uint8_t model;
    std::uint8_t submodel;
    std::uint8_t revision;
    std::uint8_t features[5];
};
#pragma pack(pop)
static_assert(sizeof(ConfigurationTable) == 10);
constexpr FarAddress kConfigurationTable{0xE6F5, layout::kBiosSegment};

// Feature byte 1.
constexpr std::uint8_t kMicroChannel = 0x02;
constexpr std::uint8_t kRealTimeClock = 0x20;
constexpr std::uint8_t kSecondInterruptController = 0x40;
// Model bytes of the PC and the XT, whose BIOS has no function C0h.
constexpr std::uint8_t kModelPc = 0xFF, kModelXt = 0xFE;
// The PS/2 models with the Micro Channel.
constexpr std::uint8_t kModelPs2Mca = 0xF8;

// Bits of 0040:00A0, the wait in progress.
constexpr std::uint8_t kWaitActive = 0x01;
constexpr std::uint8_t kWaitBusy = 0x83;  // AH when a wait is already running
constexpr std::uint64_t kMicrosPerSecond = 1000000;

void equipment(Machine& m, Registers& r) {
    r.ax = bda16(m, KEEL_BDA(equipment));
}
void memory_size(Machine& m, Registers& r) {
    r.ax = bda16(m, KEEL_BDA(memory_kib));
}

// Anything the BIOS does not have answers AH = 86h with carry set, and
// BX is left as it came.
void unsupported(Machine&, Registers& r) {
    r.set_ah(int15::kUnsupported);
    r.set_carry(true);
}
void unknown_function(Machine& m, Registers& r) {
    report_unknown_function(m, int15::kVector, r.ah());
    unsupported(m, r);
}

// AH = 86h: waits CX:DX microseconds with interrupts enabled, the machine
// idle until the moment comes.
void wait(Machine& m, Registers& r) {
    if (bda8(m, KEEL_BDA(wait_active)) & kWaitActive) {
        r.set_ah(kWaitBusy);
        r.set_carry(true);
        return;
    }
    const std::uint64_t micros = (static_cast<std::uint64_t>(r.cx) << 16) | r.dx;
    const std::uint64_t until = m.clock().now() + micros * Clock::kHz / kMicrosPerSecond;
    set_bda8(m, KEEL_BDA(wait_active), static_cast<std::uint8_t>(bda8(m, KEEL_BDA(wait_active)) | kWaitActive));
    m.schedule(until, [](Machine&) {});  // wakes the idle machine at the moment itself
    m.sti();
    while (m.clock().now() < until) m.idle_until(until);
    set_bda8(m, KEEL_BDA(wait_active),
             static_cast<std::uint8_t>(bda8(m, KEEL_BDA(wait_active)) & ~kWaitActive));
    r.set_carry(false);
}

void extended_memory(Machine& m, Registers& r) {
    r.ax = static_cast<std::uint16_t>(std::min(m.config().memory.extended_kib, 0xFFFF));
    r.set_carry(false);
}

// AH = C0h: ES:BX the system configuration table, AH = 0.
void configuration(Machine& m, Registers& r) {
    const std::uint8_t model = static_cast<std::uint8_t>(m.config().bios.model);
    if (model == kModelPc || model == kModelXt) return unsupported(m, r);
    r.es = kConfigurationTable.segment;
    r.bx = kConfigurationTable.offset;
    r.set_ah(0);
    r.set_carry(false);
}

// AH = 10h is TopView's (1022h its version): the BIOS says it has no such
// function, which is how a program learns there is no TopView.
constexpr ServiceTable kSystemServices{{
                                           {0x10, unsupported},
                                           {int15::kWait, wait},
                                           {int15::kExtendedMemorySize, extended_memory},
                                           {int15::kConfiguration, configuration},
                                       },
                                       unknown_function};

void system_services(Machine& m, Registers& r) {
    kSystemServices.dispatch(m, r, r.ah());
}

void write_configuration_table(Machine& m) {
    const MachineConfig& c = m.config();
    ConfigurationTable t{};
    t.length = sizeof t - sizeof t.length;
    t.model = static_cast<std::uint8_t>(c.bios.model);
    t.submodel = m.memory().peek8(linear(layout::kBiosSegment, kRomSubmodel));
    t.revision = 0;
    // The AT's second interrupt controller and real-time clock come with
    // the 80286 and later; the Micro Channel with the PS/2 models that
    // have it.
    if (c.cpu.processor >= MachineConfig::CpuSettings::Processor::k80286)
        t.features[0] |= kSecondInterruptController | kRealTimeClock;
    if (t.model == kModelPs2Mca) t.features[0] |= kMicroChannel;
    std::memcpy(m.memory().storage(kConfigurationTable.linear()), &t, sizeof t);
}

}  // namespace

void install_system_services(Machine& m) {
    m.set_vector(int11::kVector,
                 m.install_native(layout::kBiosSegment, equipment, "BIOS: equipment (int 11h)"));
    m.set_vector(int12::kVector,
                 m.install_native(layout::kBiosSegment, memory_size, "BIOS: memory size (int 12h)"));
    m.set_vector(int15::kVector,
                 m.install_native(layout::kBiosSegment, system_services, "BIOS: system services (int 15h)"));
    write_configuration_table(m);
    const int diskette = m.config().rtc.diskette;
    const int drives = ((diskette >> 4) ? 1 : 0) + ((diskette & 0x0F) ? 1 : 0);
    std::uint16_t eq = 0;
    if (drives) eq = static_cast<std::uint16_t>(kEquipDiskette | ((drives - 1) << kEquipDrivesShift));
    if (cpu::fitted_coprocessor(m.config()) != cpu::Coprocessor::kNone) eq |= kEquipCoprocessor;
    set_bda16(m, KEEL_BDA(equipment), eq);
}

}  // namespace keel::bios
