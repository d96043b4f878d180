#pragma once
// Helpers for the BIOS tests: a machine of a chosen adapter, and data-area
// reads.

#include <cstdint>

#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "support/machine_fixture.hpp"

namespace keel::testing {

using Adapter = MachineConfig::VideoSettings::Adapter;

inline MachineConfig config_with(Adapter a, bool mono = false) {
    MachineConfig c = test_config();
    c.video.adapter = a;
    c.video.monochrome = mono;
    return c;
}

inline std::uint8_t bda8(Machine& m, std::uint16_t off) {
    return m.memory().read8(layout::kBiosDataSegment, off);
}
inline std::uint16_t bda16(Machine& m, std::uint16_t off) {
    return m.memory().read16(layout::kBiosDataSegment, off);
}

}  // namespace keel::testing
