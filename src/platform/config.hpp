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
    struct CpuSettings {
        enum class Processor { k8088, k8086, kV20, kV30, k80188, k80186, k80286, k80386, k80486, kPentium };
        // k80487 stands for the unit built into the 80486DX and later
        // processors; kAuto for the processor's own coprocessor.
        enum class Coprocessor { kNone, k8087, k80287, k80387, k80487, kAuto };
        Processor processor = Processor::k80486;
        Coprocessor coprocessor = Coprocessor::kAuto;
    } cpu;
    struct MouseSettings {
        bool present = true;
        int buttons = 2;
        std::string version = "8.20";  // int 33h function 24h, BH.BL in BCD
        int type = 2;                  // 1 bus, 2 serial, 3 InPort, 4 PS/2, 5 HP
        int irq = 4;                   // 0 for PS/2
    } mouse;
    struct EmsSettings {
        bool present = true;
        int version = 0x40;  // BCD: 32h or 40h
        int frame = 0xE000;  // D000h or E000h
        int size_kib = 2048;
        int handles = 64;  // handle 0, the system's, included
    } ems;
    struct MultitaskerSettings {
        enum class Kind { kNone, kDesqview, kTopview };
        Kind kind = Kind::kNone;
        std::string version = "2.00";
    } multitasker;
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
