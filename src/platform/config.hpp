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
    struct DosSettings {
        std::string version = "6.22";  // major.minor; "1" answers function 30h with 0
        int files = 30;                // FILES=: the system-wide open file limit
        bool share = false;            // SHARE loaded: sharing modes enforced
        bool ansi = true;              // ANSI.SYS console driver
        bool multiplex = true;         // false: int 2Fh vector left at 0000:0000
        bool print_spooler = false;    // PRINT resident
        std::string windows = "none";  // "none", "2.x" (AL FFh), "2.x-01" (AL 01h) or "M.NN"
        std::string fourdos = "none";  // "none" or the 4DOS version "M.NN"
        std::string boot_drive = "C";
        std::string program = "C:\\PROGRAM.EXE";  // the running program's DOS path
        std::string stdout_file;                  // host file that handle 1 is redirected to, or ""
        std::string printer_fault = "none";       // "none", "out_of_paper", "not_ready", "write_fault", ...
    } dos;
    // Drives A: to Z:, each "" (absent), a host folder, or "key=value;..." with
    // path, kind (fixed, removable, remote, cdrom), empty, write_protected,
    // capacity (bytes, K or M suffix), label and fault.
    std::vector<std::string> drives = default_drives();
    static std::vector<std::string> default_drives() {
        std::vector<std::string> d(26);
        d[0] = "kind=removable;empty=true";
        d[2] = ".";
        return d;
    }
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
