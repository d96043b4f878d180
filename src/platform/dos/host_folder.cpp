#include "platform/dos/host_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace keel::dos {
namespace {

// Where other DOS environments on Linux keep the DOS attributes of a file:
// the extended attribute user.DOSATTRIB holding the text "0x%x".
constexpr const char* kAttributeName = "user.DOSATTRIB";
constexpr std::uint8_t kKeptAttributes = 0x26;  // hidden, system, archive
constexpr std::uint8_t kArchive = 0x20;
constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kDirectory = 0x10;

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

std::string proc_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool dot_or_dotdot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Sockets, pipes and device nodes, where the directory tells the kind.
bool special(unsigned char type) {
    return type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK;
}

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::pair<std::string, std::string> split_leaf(const std::string& rel) {
    auto slash = rel.rfind('/');
    if (slash == std::string::npos) return {"", rel};
    return {rel.substr(0, slash), rel.substr(slash + 1)};
}

class PosixFile final : public HostFile {
  public:
    explicit PosixFile(int fd) : fd_(fd) {}
    long read_at(std::uint64_t position, std::span<std::uint8_t> out) override {
        ssize_t n = ::pread(fd_.get(), out.data(), out.size(), static_cast<off_t>(position));
        return n < 0 ? -errno : static_cast<long>(n);
    }
    long write_at(std::uint64_t position, std::span<const std::uint8_t> in) override {
        ssize_t n = ::pwrite(fd_.get(), in.data(), in.size(), static_cast<off_t>(position));
        return n < 0 ? -errno : static_cast<long>(n);
    }
    std::optional<std::uint64_t> size() override {
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
    }
    bool truncate(std::uint64_t length) override {
        return ::ftruncate(fd_.get(), static_cast<off_t>(length)) == 0;
    }
    bool sync() override { return ::fsync(fd_.get()) == 0; }
    std::int64_t mtime() override {
        struct stat st {};
        return ::fstat(fd_.get(), &st) == 0 ? st.st_mtime : 0;
    }
    bool set_mtime(std::int64_t seconds) override {
        timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(seconds);
        times[1].tv_nsec = 0;
        return ::futimens(fd_.get(), times) == 0;
    }
    std::pair<std::uint64_t, std::uint64_t> identity() override {
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) return {0, 0};
        return {st.st_dev, st.st_ino};
    }

  private:
    Fd fd_;
};

class LinuxFolder final : public HostFolder {
  public:
    explicit LinuxFolder(const std::string& path) {
        root_ = Fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!root_.ok())
            throw std::runtime_error("cannot open the drive folder " + path + ": " + std::strerror(errno));
        char buf[4096];
        ssize_t n = ::readlink(proc_path(root_.get()).c_str(), buf, sizeof buf - 1);
        if (n > 0) root_path_.assign(buf, static_cast<std::size_t>(n));
    }

    std::optional<std::vector<HostEntry>> list(const std::string& rel) override {
        Fd dir = beneath(rel, O_RDONLY | O_DIRECTORY);
        if (!dir.ok()) return std::nullopt;
        int listing = ::dup(dir.get());
        if (listing < 0) return std::nullopt;
        DIR* d = ::fdopendir(listing);
        if (!d) {
            ::close(listing);
            return std::nullopt;
        }
        // One pass: each entry is looked at from the directory already open
        // beneath the folder, without following a final link; a link goes
        // the long way, resolved beneath the folder or not shown. The path
        // for the attribute is the directory's prefix with the name put in
        // place.
        std::string here = proc_path(dir.get()) + "/";
        const std::size_t prefix = here.size();
        std::vector<HostEntry> out;
        while (dirent* e = ::readdir(d)) {
            const char* name = e->d_name;
            if (dot_or_dotdot(name) || special(e->d_type)) continue;
            struct stat st {};
            if (::fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(st.st_mode)) {
                if (auto entry = describe(rel.empty() ? std::string(name) : rel + "/" + name))
                    out.push_back(std::move(*entry));
            } else if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
                // lgetxattr: should the name become a link meanwhile, its
                // target is not read.
                here.resize(prefix);
                here += name;
                out.push_back(entry_of(name, st, ::lgetxattr, here));
            }
        }
        ::closedir(d);
        return out;
    }

    std::optional<std::vector<std::string>> names(const std::string& rel) override {
        Fd dir = beneath(rel, O_RDONLY | O_DIRECTORY);
        if (!dir.ok()) return std::nullopt;
        DIR* d = ::fdopendir(dir.get());
        if (!d) return std::nullopt;
        dir.release();
        std::vector<std::string> out;
        while (dirent* e = ::readdir(d))
            if (!dot_or_dotdot(e->d_name)) out.emplace_back(e->d_name);
        ::closedir(d);
        return out;
    }

    std::optional<Stamp> stamp(const std::string& rel) override {
        Fd dir = beneath(rel, O_PATH | O_DIRECTORY);
        struct stat st {};
        if (!dir.ok() || ::fstat(dir.get(), &st) != 0) return std::nullopt;
        return Stamp{st.st_dev, st.st_ino, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
    }

    std::optional<HostEntry> stat(const std::string& rel) override { return describe(rel); }

    int open_fd(const std::string& rel, int flags) {
        const int access = flags & O_ACCMODE;
        Fd existing = beneath(rel, O_PATH);
        if (existing.ok()) {
            struct stat st {};
            if (::fstat(existing.get(), &st) != 0) return -errno;
            if (S_ISDIR(st.st_mode)) return -EISDIR;
            if (!S_ISREG(st.st_mode)) return -EACCES;
            if (access != O_RDONLY && shared(st)) return -EACCES;
            // Reopening through the descriptor keeps to the file that was checked.
            int fd = ::open(proc_path(existing.get()).c_str(), access | O_CLOEXEC | O_NOCTTY);
            return fd >= 0 ? fd : -errno;
        }
        if (!(flags & O_CREAT)) return -ENOENT;
        auto [parent, leaf] = split_leaf(rel);
        Fd dir = beneath(parent, O_PATH | O_DIRECTORY);
        if (!dir.ok()) return -ENOENT;
        int fd = ::openat(dir.get(), leaf.c_str(),
                          access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        return fd >= 0 ? fd : -errno;
    }

    std::unique_ptr<HostFile> open(const std::string& rel, int flags, int& error) override {
        int fd = open_fd(rel, flags);
        if (fd < 0) {
            error = -fd;
            return nullptr;
        }
        error = 0;
        return std::make_unique<PosixFile>(fd);
    }

    int make_directory(const std::string& rel) override {
        return at_parent(rel, [](int dir, const char* leaf) { return ::mkdirat(dir, leaf, 0777); });
    }
    int remove_directory(const std::string& rel) override {
        return at_parent(rel, [](int dir, const char* leaf) { return ::unlinkat(dir, leaf, AT_REMOVEDIR); });
    }
    int remove_file(const std::string& rel) override {
        return at_parent(rel, [](int dir, const char* leaf) { return ::unlinkat(dir, leaf, 0); });
    }
    int rename(const std::string& from, const std::string& to) override {
        auto [fp, fl] = split_leaf(from);
        auto [tp, tl] = split_leaf(to);
        Fd fdir = beneath(fp, O_PATH | O_DIRECTORY);
        Fd tdir = beneath(tp, O_PATH | O_DIRECTORY);
        if (!fdir.ok() || !tdir.ok()) return -ENOENT;
        if (::syscall(SYS_renameat2, fdir.get(), fl.c_str(), tdir.get(), tl.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS) return -errno;
        return ::renameat(fdir.get(), fl.c_str(), tdir.get(), tl.c_str()) == 0 ? 0 : -errno;
    }

    int set_read_only(const std::string& rel, bool read_only) override {
        Fd f = beneath(rel, O_PATH);
        if (!f.ok()) return -ENOENT;
        struct stat st {};
        if (::fstat(f.get(), &st) != 0) return -errno;
        if (shared(st)) return -EACCES;
        mode_t mode = st.st_mode & 07777;
        mode = read_only ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
        if (::chmod(proc_path(f.get()).c_str(), mode) != 0) return -errno;
        return 0;
    }

    int set_attributes(const std::string& rel, std::uint8_t attributes) override {
        Fd f = beneath(rel, O_PATH);
        if (!f.ok()) return -ENOENT;
        struct stat st {};
        if (::fstat(f.get(), &st) != 0) return -errno;
        if (shared(st)) return -EACCES;
        std::uint8_t value = attributes & kKeptAttributes;
        if (S_ISDIR(st.st_mode)) value |= kDirectory;
        if (!(st.st_mode & S_IWUSR)) value |= kReadOnly;
        char text[16];
        int n = std::snprintf(text, sizeof text, "0x%x", value);
        if (::setxattr(proc_path(f.get()).c_str(), kAttributeName, text, static_cast<std::size_t>(n), 0) ==
            0) {
            table_.erase(key(st));
            seen_.erase(key(st));
            return 0;
        }
        // A host file system without extended attributes: the drive keeps
        // them in its own table for as long as the machine runs.
        table_[key(st)] = value & kKeptAttributes;
        seen_.erase(key(st));
        return 0;
    }

    std::uint64_t used_bytes() override {
        std::set<Key> seen;
        return used_in("", seen);
    }

    std::optional<Space> space() override {
        struct statvfs v {};
        if (::fstatvfs(root_.get(), &v) != 0 && ::statvfs(root_path_.c_str(), &v) != 0) return std::nullopt;
        const std::uint64_t unit = v.f_frsize ? v.f_frsize : v.f_bsize;
        return Space{static_cast<std::uint64_t>(v.f_blocks) * unit,
                     static_cast<std::uint64_t>(v.f_bavail) * unit};
    }

  private:
    using Key = std::pair<dev_t, ino_t>;
    // A file with more than one hard link may be the same file as one
    // outside the folder: the drive reads it, and may delete or rename its
    // name here, but changes neither its bytes nor its mode nor its
    // attributes (access denied).
    static bool shared(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink > 1; }
    static Key key(const struct stat& st) { return {st.st_dev, st.st_ino}; }

    // Each directory and file counted once, however many links reach it.
    std::uint64_t used_in(const std::string& rel, std::set<Key>& seen) {
        std::uint64_t total = 0;
        if (auto entries = list(rel))
            for (const HostEntry& e : *entries) {
                if (!seen.insert(Key{static_cast<dev_t>(e.dev), static_cast<ino_t>(e.ino)}).second) continue;
                total += e.directory ? used_in(rel.empty() ? e.name : rel + "/" + e.name, seen) : e.size;
            }
        return total;
    }

    template <class F>
    int at_parent(const std::string& rel, F f) {
        auto [parent, leaf] = split_leaf(rel);
        if (leaf.empty()) return -EINVAL;
        Fd dir = beneath(parent, O_PATH | O_DIRECTORY);
        if (!dir.ok()) return -ENOENT;
        return f(dir.get(), leaf.c_str()) == 0 ? 0 : -errno;
    }

    // Opens rel strictly beneath the folder: openat2 with RESOLVE_BENEATH,
    // or, on kernels without it, an open whose result is checked to lie
    // inside the folder.
    Fd beneath(const std::string& rel, int flags) {
        const char* path = rel.empty() ? "." : rel.c_str();
        if (have_openat2_) {
            open_how how{};
            how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
            how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
            long fd = ::syscall(SYS_openat2, root_.get(), path, &how, sizeof how);
            if (fd >= 0) return Fd(static_cast<int>(fd));
            if (errno != ENOSYS) return Fd();
            have_openat2_ = false;
        }
        if (rel.size() >= 2 && rel[0] == '.' && rel[1] == '.') return Fd();
        Fd f(::openat(root_.get(), path, flags | O_CLOEXEC));
        if (!f.ok()) return f;
        char buf[4096];
        ssize_t n = ::readlink(proc_path(f.get()).c_str(), buf, sizeof buf - 1);
        if (n <= 0) return Fd();
        std::string where(buf, static_cast<std::size_t>(n));
        if (where != root_path_ && where.rfind(root_path_ + "/", 0) != 0) return Fd();
        return f;
    }

    std::optional<HostEntry> describe(const std::string& rel) {
        Fd f = beneath(rel, O_PATH);
        if (!f.ok()) return std::nullopt;
        struct stat st {};
        if (::fstat(f.get(), &st) != 0) return std::nullopt;
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return std::nullopt;
        return entry_of(split_leaf(rel).second, st, ::getxattr, proc_path(f.get()));
    }

    // The entry of a regular file or directory; its DOS attributes are read
    // through xattr_path with get (getxattr or lgetxattr). Reading them is
    // the dearest part of a listing, so what was read is kept with the
    // file's change time, which every change of an extended attribute
    // moves on; a file system without extended attributes is asked once.
    using GetXattr = ssize_t (*)(const char*, const char*, void*, std::size_t);
    HostEntry entry_of(const std::string& name, const struct stat& st, GetXattr get,
                       const std::string& xattr_path) {
        HostEntry e;
        e.name = name;
        e.directory = S_ISDIR(st.st_mode);
        e.size = e.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
        e.mtime = st.st_mtime;
        e.read_only = !(st.st_mode & S_IWUSR);
        e.dev = st.st_dev;
        e.ino = st.st_ino;
        e.links = st.st_nlink;
        e.attributes = attributes_of(st, get, xattr_path);
        return e;
    }

    std::uint8_t attributes_of(const struct stat& st, GetXattr get, const std::string& xattr_path) {
        const std::int64_t changed = nanoseconds(st.st_ctim);
        if (auto it = seen_.find(key(st)); it != seen_.end() && it->second.ctime_ns == changed)
            return it->second.attributes;
        std::uint8_t attributes = S_ISDIR(st.st_mode) ? 0 : kArchive;
        bool found = false;
        if (!no_xattrs_.count(st.st_dev)) {
            char text[32] = {};
            ssize_t n = get(xattr_path.c_str(), kAttributeName, text, sizeof text - 1);
            if (n > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
                attributes = static_cast<std::uint8_t>(std::strtoul(text + 2, nullptr, 16)) & kKeptAttributes;
                found = true;
            } else if (n < 0 && errno == ENOTSUP) {
                no_xattrs_.insert(st.st_dev);
            }
        }
        if (!found) {
            auto it = table_.find(key(st));
            if (it != table_.end()) attributes = it->second;
        }
        if (seen_.size() >= kMostKept) seen_.clear();
        seen_[key(st)] = Kept{changed, attributes};
        return attributes;
    }

    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(k.second) * 0x9E3779B97F4A7C15ull ^
                                              static_cast<std::uint64_t>(k.first));
        }
    };
    struct Kept {
        std::int64_t ctime_ns = 0;
        std::uint8_t attributes = 0;
    };
    static constexpr std::size_t kMostKept = 1u << 17;

    Fd root_;
    std::string root_path_;
    bool have_openat2_ = true;
    std::map<Key, std::uint8_t> table_;
    std::unordered_map<Key, Kept, KeyHash> seen_;  // attributes read, by file
    std::set<dev_t> no_xattrs_;                    // file systems without extended attributes
};

}  // namespace

std::unique_ptr<HostFolder> open_host_folder(const std::string& path) {
    return std::make_unique<LinuxFolder>(path);
}

std::unique_ptr<HostFile> create_host_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    return std::make_unique<PosixFile>(fd);
}

}  // namespace keel::dos
