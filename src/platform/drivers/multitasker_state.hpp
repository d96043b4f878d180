#pragma once
// The multitasker's state: a part of the machine, m.multitasker(), present
// when the configuration runs the program under one. Private to the
// driver.

#include <cstdint>

#include "frame/address.hpp"
#include "platform/config.hpp"

namespace keel::drivers::multitasker {

struct State {
    MachineConfig::MultitaskerSettings::Kind kind = MachineConfig::MultitaskerSettings::Kind::kNone;
    int major = 0, minor = 0;
    FarAddress previous_21h{}, previous_15h{}, previous_10h{};
    bool shadow_given = false;
    std::uint16_t shadow_bytes = 0;
};

}  // namespace keel::drivers::multitasker
