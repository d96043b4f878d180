#pragma once
// A host folder that holds one DOS drive. Every path given to it is relative
// to the folder ("" is the folder itself, components joined by '/') and is
// resolved strictly beneath it: a symbolic link that leads out of the folder
// is treated as missing, and sockets, device nodes and pipes are never shown
// or opened. Tests run it on real temporary folders.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace keel::dos {

struct HostEntry {
    std::string name;            // the host name, one component
    bool directory = false;
    std::uint64_t size = 0;
    std::int64_t mtime = 0;      // seconds since 1970 (UTC)
    bool read_only = false;      // no write permission on the host
    std::uint8_t attributes = 0; // hidden 02h, system 04h, archive 20h as kept with the file
};

class HostFolder {
public:
    virtual ~HostFolder() = default;
    // The regular files and directories of a directory, in no set order;
    // nullopt when rel is not a directory beneath the folder.
    virtual std::optional<std::vector<HostEntry>> list(const std::string& rel) = 0;
    virtual std::optional<HostEntry> stat(const std::string& rel) = 0;
    // A descriptor for a regular file (open(2) flags; O_CREAT creates it
    // when missing), or -errno.
    virtual int open(const std::string& rel, int flags) = 0;
    // Each returns 0 or -errno.
    virtual int make_directory(const std::string& rel) = 0;
    virtual int remove_directory(const std::string& rel) = 0;
    virtual int remove_file(const std::string& rel) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    virtual int set_read_only(const std::string& rel, bool read_only) = 0;
    // Hidden, system and archive (the other bits are ignored).
    virtual int set_attributes(const std::string& rel, std::uint8_t attributes) = 0;
    virtual int set_mtime(int fd, std::int64_t mtime) = 0;
    // Bytes held by the files beneath the folder.
    virtual std::uint64_t used_bytes() = 0;
};

// The folder at a host path; throws std::runtime_error when it is not a
// directory that can be opened.
std::unique_ptr<HostFolder> open_host_folder(const std::string& path);

}  // namespace keel::dos
