#pragma once
// A host folder that holds one DOS drive. Every path given to it is relative
// to the folder ("" is the folder itself, components joined by '/') and is
// resolved strictly beneath it: a symbolic link that leads out of the folder
// is treated as missing, and sockets, device nodes and pipes are never shown
// or opened. A regular file with more than one hard link (which may be a file
// outside the folder as well) is never written, truncated or changed in
// mode or attributes; its name here may be deleted or renamed. Tests run it on
// real temporary folders.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace keel::dos {

// An open host file: what the system file table holds for a disk file.
class HostFile {
  public:
    virtual ~HostFile() = default;
    // Bytes moved, or -errno.
    virtual long read_at(std::uint64_t position, std::span<std::uint8_t> out) = 0;
    virtual long write_at(std::uint64_t position, std::span<const std::uint8_t> in) = 0;
    virtual std::optional<std::uint64_t> size() = 0;
    virtual bool truncate(std::uint64_t length) = 0;
    // Forces data and metadata to the host disk.
    virtual bool sync() = 0;
    virtual std::int64_t mtime() = 0;  // seconds since 1970 (UTC)
    virtual bool set_mtime(std::int64_t seconds) = 0;
    // The host's identity of the file, equal for every open of it.
    virtual std::pair<std::uint64_t, std::uint64_t> identity() = 0;
    // Hands writes the file still holds to the host: 0, or -errno when the
    // host refused them. Every other call through the file does it first,
    // and so does closing it; a read through another open of the same host
    // file must be preceded by this one's flush.
    virtual long flush() = 0;
};

// A host file outside every drive that the user named (standard output
// redirected by the runner): created or emptied, opened for writing.
std::unique_ptr<HostFile> create_host_file(const std::string& path);

struct HostEntry {
    std::string name;  // the host name, one component
    bool directory = false;
    std::uint64_t size = 0;
    std::int64_t mtime = 0;       // seconds since 1970 (UTC)
    bool read_only = false;       // no write permission on the host
    std::uint8_t attributes = 0;  // hidden 02h, system 04h, archive 20h as kept with the file
    std::uint64_t dev = 0, ino = 0;
    std::uint64_t links = 1;  // the names the host file has
};

class HostFolder {
  public:
    virtual ~HostFolder() = default;
    // The regular files and directories of a directory, in no set order;
    // nullopt when rel is not a directory beneath the folder.
    virtual std::optional<std::vector<HostEntry>> list(const std::string& rel);
    // The same entries, each handed to take as it is read; false when rel
    // is not a directory beneath the folder.
    virtual bool visit(const std::string& rel, const std::function<void(HostEntry&)>& take) = 0;
    virtual std::optional<HostEntry> stat(const std::string& rel) = 0;
    // Every name a directory holds (but "." and ".."), whatever its kind, in
    // no set order, from one pass over the directory; nullopt when rel is
    // not a directory beneath the folder.
    virtual std::optional<std::vector<std::string>> names(const std::string& rel) = 0;
    // What changes with a directory's entries: its identity and the times
    // of its last change, to the nanosecond.
    struct Stamp {
        std::uint64_t dev = 0, ino = 0;
        std::int64_t mtime_ns = 0, ctime_ns = 0;
        bool operator==(const Stamp&) const = default;
    };
    virtual std::optional<Stamp> stamp(const std::string& rel) = 0;
    // A regular file (open(2) access flags; O_CREAT creates it when
    // missing); null with error set to errno on failure.
    virtual std::unique_ptr<HostFile> open(const std::string& rel, int flags, int& error) = 0;
    // Each returns 0 or -errno.
    virtual int make_directory(const std::string& rel) = 0;
    virtual int remove_directory(const std::string& rel) = 0;
    virtual int remove_file(const std::string& rel) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    virtual int set_read_only(const std::string& rel, bool read_only) = 0;
    // Hidden, system and archive (the other bits are ignored).
    virtual int set_attributes(const std::string& rel, std::uint8_t attributes) = 0;
    // Bytes held by the files beneath the folder.
    virtual std::uint64_t used_bytes() = 0;
    // The size of the host file system that holds the folder and the bytes
    // free on it for an ordinary user; nullopt when the host cannot tell.
    struct Space {
        std::uint64_t total = 0, free = 0;
    };
    virtual std::optional<Space> space() = 0;
};

// The folder at a host path; throws std::runtime_error when it is not a
// directory that can be opened.
std::unique_ptr<HostFolder> open_host_folder(const std::string& path);

}  // namespace keel::dos
