#pragma once
// Every choice about the machine that a program can observe, in one place.
// The command line reads it from TOML with --set overrides; each field is
// described once, in config.cpp, for reading, printing and checking.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.hpp"

namespace keel {

struct MachineConfig {
    struct ClockSettings {
        ClockMode mode = ClockMode::kVirtual;
        // "host" starts at the host's local date and time; otherwise
        // "YYYY-MM-DD HH:MM:SS".
        std::string start = "host";
    } clock;
    struct MemorySettings {
        int conventional_kib = 640;
        int extended_kib = 15360;
    } memory;
    struct BiosSettings {
        int model = 0xFC;                 // F000:FFFE
        std::string date = "06/10/92";   // F000:FFF5, eight characters
    } bios;
};

// Reads a TOML document over the defaults; unknown keys and bad values are
// errors that name the key.
MachineConfig load_config(std::string_view toml_text, std::string_view source_name);
// Applies one "key=value" override, the value written as in TOML (quotes
// around strings may be left out).
void apply_setting(MachineConfig& config, std::string_view assignment);
// The whole configuration as TOML, each key with a comment.
std::string print_config(const MachineConfig& config);
// Checks the values against each other and the machine's limits.
void validate(const MachineConfig& config);

}  // namespace keel
