#pragma once
// The DOS settings of the machine configuration, parsed: the version, the
// drive table and the faults that let a test provoke critical errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keel {
struct MachineConfig;
}

namespace keel::dos {

// A DOS version as DOS programs compare it: major × 256 + minor (3.30 is
// 031Eh). Every comparison of versions, in DOS and in its callers, is of
// these words.
constexpr std::uint16_t version_word(int major, int minor) {
    return static_cast<std::uint16_t>(major << 8 | minor);
}

struct Version {
    std::uint8_t major = 6;
    std::uint8_t minor = 22;
    constexpr std::uint16_t word() const { return version_word(major, minor); }
};

// Critical-error codes as DOS passes them to int 24h in DI's low byte
// (MS-DOS Programmer's Reference, "Critical-Error Handlers").
enum class Fault : std::uint8_t {
    kWriteProtected = 0x00,
    kBadUnit = 0x01,
    kNotReady = 0x02,
    kBadCommand = 0x03,
    kDataError = 0x04,
    kSeekError = 0x06,
    kSectorNotFound = 0x08,
    kOutOfPaper = 0x09,
    kWriteFault = 0x0A,
    kReadFault = 0x0B,
    kGeneralFailure = 0x0C,
};

enum class DriveKind { kFixed, kRemovable, kRemote, kCdrom };

struct DriveSpec {
    std::string path;  // host folder; empty for an empty diskette drive
    DriveKind kind = DriveKind::kFixed;
    bool empty = false;  // removable drive without a disk
    bool write_protected = false;
    std::uint64_t capacity = 0;  // bytes; 0: the host's free space
    std::string label;           // volume label, up to 11 characters
    std::optional<Fault> fault;  // every access meets this fault
};

// Each throws std::invalid_argument with a message that explains the value.
Version parse_version(const std::string& text);
DriveSpec parse_drive_spec(const std::string& text);
std::optional<Fault> parse_fault(const std::string& text);

void check_version(const std::string& text);
void check_windows(const std::string& text);
void check_product_version(const std::string& text);
void check_drive_letter(const std::string& text);
void check_printer_fault(const std::string& text);
void check_drive_spec(const std::string& text);

// The runner's --drive option, "C=DIR" or "C=path=DIR;kind=remote;...":
// maps the drive letter; an empty right side removes the drive. Throws
// std::invalid_argument with a message for a bad option.
void apply_drive_option(MachineConfig& config, std::string_view option);

}  // namespace keel::dos
