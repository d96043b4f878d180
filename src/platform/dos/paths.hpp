#pragma once
// DOS paths: a path resolved against the drive table and the current
// directories, and the DOS view of the host folders behind the drives
// (paths.cpp).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/codes.hpp"
#include "platform/dos/state.hpp"
#include "platform/registers.hpp"

namespace keel {
class Machine;
}

namespace keel::dos {

// A DOS path resolved against the drive table and the current directories.
struct Resolved {
    int drive = 0;                  // 0 = A
    std::vector<std::string> dirs;  // DOS names from the root
    std::string leaf;               // last component, 8.3; may hold wildcards
    bool leaf_wild = false;
    bool leaf_empty = false;  // the path ended in a separator (or is a root)
    std::optional<Device> device;
    std::string host_dir;  // host path of the directory holding the leaf
};

// DOS's path buffers: 128 bytes, the terminating 0 included.
constexpr std::size_t kMaxPathBytes = 128;

// Errors of resolution: 3 (a drive that does not exist, a path too long
// or not found) or 2 (a bad last component).
struct PathResult {
    std::uint16_t error = 0;
    Resolved path;
};
// Parses and resolves; checks the drive for faults (may raise int 24h).
// On a critical-error failure the error is 19 + code or 83.
PathResult resolve(Machine& m, Registers& r, const std::string& dos_path, bool allow_wildcards);

// An entry of a host directory as DOS shows it.
struct DosEntry {
    std::string dos;  // NAME.EXT as DOS shows it
    HostEntry host;
    std::uint8_t attributes = 0;  // with read-only and directory
};
// The DOS view of a host directory: each entry once, sorted by DOS name.
std::vector<DosEntry> dos_view(Drive& d, const std::string& host_dir);
// The same entries in no set order, each handed to take with its DOS name,
// from one pass over the directory; false when it is not there. expected,
// when given, is set before the first to the number of entries to expect.
bool dos_listing(Drive& d, const std::string& host_dir,
                 const std::function<void(const std::string& dos, HostEntry& host)>& take,
                 std::size_t* expected = nullptr);
// DOS's attribute byte of a host entry: its kept bits with read-only and
// directory.
std::uint8_t dos_attributes(const HostEntry& h);
DosEntry dos_entry(std::string dos, HostEntry h);
std::optional<DosEntry> find_entry(Drive& d, const std::string& host_dir, std::string_view dos_name);
// What DOS itself changed in a directory, so that its names stay current
// without reading the directory again: a host name made there, or gone.
void name_added(Drive& d, const std::string& host_dir, const std::string& host_name);
void name_removed(Drive& d, const std::string& host_dir, const std::string& host_name);
std::string join_host(const std::string& dir, const std::string& leaf);
// The drive, or null when it does not exist.
Drive* drive_at(Machine& m, int drive);

// A drive's size and free bytes: its configured capacity less what its
// files hold, or else the host file system's (space.cpp). Zero for an
// empty drive or a host that cannot tell.
struct DriveSpace {
    std::uint64_t total = 0, free = 0;
};
DriveSpace drive_space(Drive& d);
// The bytes a drive's files hold: counted on the host once, then kept as
// DOS changes them (note_used with the change in bytes).
std::uint64_t used_bytes(Drive& d);
void note_used(Drive& d, std::int64_t change);

// DOS file sizes and pointers are 32-bit: the largest file DOS can hold.
constexpr std::uint64_t kMaxDosFileSize = 0xFFFFFFFFu;

// DOS's attribute selection of the search functions: hidden, system and
// directory entries are found only when the search asks for them.
inline bool selected(std::uint8_t entry, std::uint8_t search) {
    return (entry & (attr::kHidden | attr::kSystem | attr::kDirectory) & ~search) == 0;
}

}  // namespace keel::dos
