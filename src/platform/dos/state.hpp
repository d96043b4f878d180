#pragma once
// The DOS's own state: a part of the machine, m.dos(), which only the DOS's
// services read and change; programs see it through int 21h.

#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frame/address.hpp"
#include "platform/dos/host_folder.hpp"
#include "platform/dos/names.hpp"
#include "platform/dos_settings.hpp"

namespace keel::dos {

constexpr int kDriveCount = 26;
constexpr int kJftSize = 20;
constexpr std::uint8_t kFreeHandle = 0xFF;

// The DOS names of one host directory: each host name's DOS name, its own
// 8.3 name or a short alias, as read from the directory when it stood at
// stamp. An alias once dealt keeps naming the same host name for the life
// of the machine; the DOS name of a host name that has gone is retired and
// never dealt again as an alias. A host name that is a valid 8.3 name never gets an alias:
// while another holds its DOS name (a name that differs only in case, or an
// alias), it is shadowed, and it takes the name when that one goes.
struct DirectoryNames {
    HostFolder::Stamp stamp;
    bool current = false;
    std::unordered_map<std::string, std::string> host_of;  // DOS name -> host name
    std::unordered_map<std::string, std::string> dos_of;   // host name -> DOS name
    std::unordered_map<std::string, std::string> aliases;  // alias -> host name
    std::unordered_set<std::string> retired;
    std::unordered_map<std::string, std::set<std::string>> shadowed;  // DOS name -> host names
};

struct Drive {
    bool present = false;
    DriveSpec setup;
    std::unique_ptr<HostFolder> folder;  // null for an empty diskette drive
    std::string cwd;                     // DOS path below the root, "DIR\SUB", "" for the root
    std::optional<Fault> fault;
    // The names of the directories DOS has looked in, by the host's
    // identity of each directory (device, inode).
    std::map<std::pair<std::uint64_t, std::uint64_t>, DirectoryNames> names;
    // The bytes the drive's files hold, counted once for a drive with a
    // capacity and kept as DOS writes, truncates and deletes.
    std::optional<std::uint64_t> used;
};

enum class StreamKind { kFile, kDevice, kHostStream };

// An entry of the system file table: one open file or device, shared by
// every handle duplicated from it.
struct OpenFile {
    int refs = 0;
    StreamKind kind = StreamKind::kFile;
    Device device = Device::kNul;
    std::unique_ptr<HostFile> file;  // a disk file, or the redirected standard output
    std::uint32_t position = 0;
    std::uint8_t mode = 0;  // the open mode byte: access, sharing, no-inherit
    int drive = 0;          // 0 = A
    std::string host;       // path beneath the drive's folder
    std::uint64_t dev = 0, ino = 0;
    bool written = false;
    bool stamp_fixed = false;  // 5701h set the stamp: close keeps it
    std::int64_t stamp = 0;
};

// One entry of a search's snapshot: the volume label, "." or "..", or an
// entry of the directory.
struct SearchEntry {
    enum class Kind : std::uint8_t { kLabel, kDot, kEntry } kind = Kind::kEntry;
    std::string name;  // NAME.EXT as the find-data block shows it
    Fcb11 fcb{};       // the name in FCB form, for matching
    std::uint8_t attributes = 0;
    std::int64_t mtime = 0;  // host epoch seconds
    std::uint64_t size = 0;
};

// A walk of a directory: the snapshot its find-first took, which its
// find-nexts step through, and the find block that last used it.
struct SearchWalk {
    std::uint32_t serial = 0;  // kept in the find block
    std::uint32_t block = 0;   // linear address of the find block
    std::uint64_t used = 0;    // for evicting the least recently used
    std::vector<SearchEntry> entries;
};

// ANSI.SYS escape sequence parser.
struct AnsiState {
    enum class Phase { kText, kEscape, kParams } phase = Phase::kText;
    std::string params;
    std::uint8_t attribute = 0x07;
    std::uint16_t saved_cursor = 0;
};

// What function 59h tells of the last failing call: the error number, its
// class, the suggested action and where it happened (MS-DOS Programmer's
// Reference, "Get Extended Error").
struct ExtendedError {
    std::uint16_t code = 0;
    std::uint8_t error_class = 0;
    std::uint8_t action = 0;
    std::uint8_t locus = 0;
};

// The local time offsets of recent quarter hours (UTC), which listings ask
// for once an entry: every time zone changes its offset on a quarter hour.
struct LocalOffsets {
    static constexpr std::int64_t kBlock = 900;
    struct Slot {
        std::int64_t block = INT64_MIN;
        std::int64_t offset = 0;
    };
    std::array<Slot, 64> slots{};
};

struct DosState {
    Version version;
    std::array<Drive, kDriveCount> drives;
    int current_drive = 2;
    int boot_drive = 3;  // 1 = A
    FarAddress dta{0x80, 0};
    bool verify = false;
    bool break_check = false;
    ExtendedError last_error;
    std::uint16_t current_psp = 0;  // the program's from boot; function 50h sets it
    std::uint8_t switch_char = '/';
    std::uint16_t share_retries = 3, share_delay = 1;
    std::int64_t clock_offset = 0;  // seconds added to the machine clock by 2Bh/2Dh
    std::vector<OpenFile> files;    // the system file table
    std::optional<Fault> printer_fault;
    std::optional<std::uint8_t> pending_key;  // second byte of an extended key
    std::string console_line;                 // rest of a line read from CON
    AnsiState ansi;
    std::vector<std::string> search_dirs;  // directories searched, indexed from the find block
    std::vector<SearchWalk> search_walks;  // the snapshots of recent walks (find.cpp bounds them)
    std::uint32_t next_walk = 0;
    std::uint64_t walk_clock = 0;
    LocalOffsets local_offsets;
    std::optional<std::uint8_t> exit_code;
    std::uint8_t exit_type = 0;  // 0 normal, 2 critical-error abort
    FarAddress device_header[12]{};
    FarAddress disk_header{};
};

}  // namespace keel::dos
