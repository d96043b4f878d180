#pragma once
// The private state of the machine's DOS and the helpers its services share.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/address.hpp"
#include "platform/dos/codes.hpp"
#include "platform/dos/host_folder.hpp"
#include "platform/dos/names.hpp"
#include "platform/dos_settings.hpp"
#include "platform/registers.hpp"

namespace keel {
class Machine;
}

namespace keel::dos {

constexpr int kDriveCount = 26;
constexpr int kJftSize = 20;
constexpr std::uint8_t kFreeHandle = 0xFF;
constexpr std::size_t kMaxCurrentDirectory = 63;  // 47h's 64-byte buffer with its 0

struct Drive {
    bool present = false;
    DriveSpec spec;
    std::unique_ptr<HostFolder> folder;  // null for an empty diskette drive
    std::string cwd;                     // DOS path below the root, "DIR\SUB", "" for the root
    std::optional<Fault> fault;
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

struct DosEntry {
    std::string dos;  // NAME.EXT as DOS shows it
    HostEntry host;
    std::uint8_t attributes = 0;  // with read-only and directory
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

struct DosState {
    bool booted = false;
    Version version;
    std::array<Drive, kDriveCount> drives;
    int current_drive = 2;
    int boot_drive = 3;  // 1 = A
    FarAddress dta{0x80, 0};
    bool verify = false;
    bool break_check = false;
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
    std::optional<std::uint8_t> exit_code;
    std::uint8_t exit_type = 0;  // 0 normal, 2 critical-error abort
    FarAddress device_header[12]{};
    FarAddress disk_header{};
};

DosState& state(Machine& m);

// Results of a service: carry and AX.
inline void fail(Registers& r, std::uint16_t code) {
    r.ax = code;
    r.set_carry(true);
}
inline void succeed(Registers& r) {
    r.set_carry(false);
}

// The ASCIZ text at seg:off (at most limit bytes).
std::string read_asciz(Machine& m, std::uint16_t seg, std::uint16_t off, std::size_t limit = 128);
void write_asciz(Machine& m, std::uint16_t seg, std::uint16_t off, std::string_view text);

// ---- paths (paths.cpp) ----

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

// Errors of resolution: 15, 3 or 2 (a bad last component).
struct PathResult {
    std::uint16_t error = 0;
    Resolved path;
};
// Parses and resolves; checks the drive for faults (may raise int 24h).
// On a critical-error failure the error is 19 + code or 83.
PathResult resolve(Machine& m, Registers& r, const std::string& dos_path, bool allow_wildcards);
// The DOS view of a host directory: each entry once, sorted by DOS name.
std::vector<DosEntry> dos_view(Drive& d, const std::string& host_dir);
std::optional<DosEntry> find_entry(Drive& d, const std::string& host_dir, std::string_view dos_name);
std::string join_host(const std::string& dir, const std::string& leaf);
// The drive, or null when it does not exist.
Drive* drive_at(Machine& m, int drive);

// DOS's attribute selection of the search functions: hidden, system and
// directory entries are found only when the search asks for them.
inline bool selected(std::uint8_t entry, std::uint8_t search) {
    return (entry & (attr::kHidden | attr::kSystem | attr::kDirectory) & ~search) == 0;
}

// ---- critical errors (critical.cpp) ----
enum class Area : std::uint8_t { kDos = 0, kFat = 1, kDirectory = 2, kData = 3 };
enum class Answer { kIgnore, kRetry, kFail };
struct CriticalRequest {
    bool character = false;
    bool write = false;
    Area area = Area::kDirectory;
    int drive = 0;
    Fault fault = Fault::kGeneralFailure;
    bool ignore_allowed = false;
    FarAddress header{};
};
// Calls int 24h; abort ends the program.
Answer critical_error(Machine& m, const Registers& caller, const CriticalRequest& q);
// Checks a drive before an access: 0 when it may go on, else the error to
// return (19 + code on fail, 83 when ignore was refused, 0 when ignored).
// ignored is set when the handler chose ignore where it is allowed.
std::uint16_t check_drive(Machine& m, const Registers& r, int drive, bool write, Area area,
                          bool* ignored = nullptr);

// ---- files (files.cpp) ----
OpenFile* file_of_handle(Machine& m, std::uint16_t handle, int* index = nullptr);
std::int64_t packed_to_time(std::uint16_t date, std::uint16_t time);
void time_to_packed(std::int64_t t, std::uint16_t& date, std::uint16_t& time);
std::int64_t machine_now(Machine& m);
std::int64_t epoch_to_local(std::int64_t epoch);
std::int64_t local_to_epoch(std::int64_t local);  // local DOS time as seconds "since 1970" in local reckoning
bool shared_conflict(Machine& m, const OpenFile& f);
bool file_is_open(Machine& m, int drive, std::uint64_t dev, std::uint64_t ino);

// ---- devices (console.cpp) ----
// Bytes to and from a character device; returns the count moved, or sets
// the error (a critical error through int 24h) and returns nullopt.
std::optional<std::uint16_t> device_write(Machine& m, Registers& r, OpenFile& f, const std::uint8_t* data,
                                          std::uint16_t count, std::uint16_t& error);
std::uint16_t device_read(Machine& m, OpenFile& f, std::uint8_t* data, std::uint16_t count);
std::uint16_t device_info(Device d);
void console_output(Machine& m, std::uint8_t c);
void standard_output(Machine& m, Registers& r, std::uint8_t c);

// ---- the service table (dispatch.cpp) ----
void int21(Machine& m, Registers& r);
void int2f(Machine& m, Registers& r);

}  // namespace keel::dos
