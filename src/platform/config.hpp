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
    struct VideoSettings {
        enum class Adapter { kMda, kCga, kHercules, kEga, kVga };
        Adapter adapter = Adapter::kVga;
        bool monochrome = false;  // EGA/VGA with a monochrome monitor (mode 7)
        int memory_kib = 256;     // EGA/VGA display memory: 64, 128, 192 or 256
    } video;
    struct KeyboardSettings {
        bool enhanced = true;  // 101-key keyboard (0040:0096 bit 4, int 16h 10h-12h)
        int delay = 1;         // typematic delay code 0-3 (250-1000 ms)
        int rate = 0x0B;       // typematic rate code 0-31 (30 down to 2 per second)
    } keyboard;
    struct SerialSettings {
        int com[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};  // 0: absent
        bool uart_16550 = true;
        bool carrier[4] = {false, false, false, false};  // MSR bit 7, carrier detect
        int ports = 2;  // how many of com[] the BIOS finds and lists at 0040:0000
        // The host serial line behind each port: "" none, "pty" a new
        // pseudo-terminal, or the path of a terminal device.
        std::string device[4];
    } serial;
    struct ParallelSettings {
        int lpt[3] = {0x378, 0, 0};  // 0: absent
    } parallel;
    struct RtcSettings {
        bool running = true;   // false: int 1Ah 02h-05h report carry, as a stopped clock does
        int diskette = 0x40;   // CMOS 10h: drive A in the high nibble, B in the low (4: 1.44 MB)
    } rtc;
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
