#include <cstring>

#include "platform/bios/bios.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::bios {
namespace {

// Vectors 00h-1Fh belong to the processor and the BIOS; the BIOS points
// every one it does not serve at a handler that only returns.
constexpr int kBiosVectors = 0x20;

void dummy_return(Machine&, Registers&) {}

void write_rom(Machine& m, std::uint16_t offset, const void* data, std::size_t size) {
    std::memcpy(m.memory().storage(linear(layout::kBiosSegment, offset)), data, size);
}

}  // namespace

void power_on(Machine& m) {
    const MachineConfig& config = m.config();
    const std::uint8_t model = static_cast<std::uint8_t>(config.bios.model);
    write_rom(m, kRomDate, config.bios.date.data(), 8);
    write_rom(m, kRomModel, &model, 1);
    const std::uint8_t submodel = 0;
    write_rom(m, kRomSubmodel, &submodel, 1);

    FarAddress unused = m.install_native(layout::kBiosSegment, dummy_return, "BIOS: unused interrupt");
    for (int n = 0; n < kBiosVectors; ++n) m.set_vector(static_cast<std::uint8_t>(n), unused);

    Memory& mem = m.memory();
    set_bda16(mem, KEEL_BDA(memory_kib), static_cast<std::uint16_t>(config.memory.conventional_kib));
    install_timer(m);
    install_time_of_day(m);
    install_system_services(m);
    install_ports(m);
    install_serial(m);
    install_video(m);
    install_keyboard(m);
}

}  // namespace keel::bios
