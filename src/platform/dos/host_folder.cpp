#include "platform/dos/host_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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
// The read-only and directory bits are left out because the file's mode decides them.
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
    // Swapping hands the old descriptor to the source object, whose destructor closes it.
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

// getxattrat (Linux 6.13): an extended attribute of a name in an open
// directory, found with one look-up from it. Its number is one on every
// architecture with the common system call table; elsewhere, and on older
// kernels, the attribute is read through the directory's /proc path.
#if defined(__x86_64__) || defined(__aarch64__)
constexpr long kGetxattrat = 464;
#else
constexpr long kGetxattrat = -1;
#endif
struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};
static_assert(sizeof(XattrArgs) == 16);

// A path that leads to the open file itself, whatever has become of its name. It lets calls that
// want a path work on O_PATH descriptors, which fchmod and fsetxattr refuse.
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

// Splits at the last slash: "a/b/c" gives "a/b" and "c", and "c" gives "" and "c". The empty
// parent stands for the root, as beneath understands it.
std::pair<std::string, std::string> split_leaf(const std::string& rel) {
    auto slash = rel.rfind('/');
    if (slash == std::string::npos) return {"", rel};
    return {rel.substr(0, slash), rel.substr(slash + 1)};
}

// A host file. Opened with buffered writes, it gathers small writes that
// follow each other into one block of up to kWriteBlock bytes and hands the block
// to the host in one call: before any other use of the file through it, and
// when it closes. The host room for a block is reserved (fallocate) before
// a write goes into it, so a full host disk still shows at the write that
// meets it, as a short count; where the host cannot reserve, every write
// goes straight to the host.
class PosixFile final : public HostFile {
  public:
    PosixFile(int fd, bool buffered) : fd_(fd), buffered_(buffered) {}
    ~PosixFile() override {
        flush();
        give_back();
    }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    long read_at(std::uint64_t position, std::span<std::uint8_t> out) override {
        if (long e = flush()) return e;
        ssize_t n = ::pread(fd_.get(), out.data(), out.size(), static_cast<off_t>(position));
        return n < 0 ? -errno : static_cast<long>(n);
    }
    long write_at(std::uint64_t position, std::span<const std::uint8_t> in) override {
        if (buffered_ && !in.empty() && in.size() < kSmallWrite) {
            if (!pending_.empty() && position == pending_at_ + pending_.size() &&
                pending_.size() + in.size() <= kWriteBlock && reserve(position + in.size())) {
                pending_.insert(pending_.end(), in.begin(), in.end());
                return static_cast<long>(in.size());
            }
            if (long e = flush()) return e;
            if (start_block(position) && reserve(position + in.size())) {
                pending_.assign(in.begin(), in.end());
                return static_cast<long>(in.size());
            }
        } else if (long e = flush()) {
            return e;
        }
        ssize_t n = ::pwrite(fd_.get(), in.data(), in.size(), static_cast<off_t>(position));
        return n < 0 ? -errno : static_cast<long>(n);
    }
    std::optional<std::uint64_t> size() override {
        // While a block waits, the host's size is the one it had when the
        // block began.
        if (!pending_.empty()) return std::max(base_size_, pending_at_ + pending_.size());
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) return std::nullopt;
        return static_cast<std::uint64_t>(st.st_size);
    }
    bool truncate(std::uint64_t length) override {
        if (flush()) return false;
        return ::ftruncate(fd_.get(), static_cast<off_t>(length)) == 0;
    }
    bool sync() override {
        if (flush()) return false;
        give_back();
        return ::fsync(fd_.get()) == 0;
    }
    std::int64_t mtime() override {
        flush();
        struct stat st {};
        return ::fstat(fd_.get(), &st) == 0 ? st.st_mtime : 0;
    }
    bool set_mtime(std::int64_t seconds) override {
        if (flush()) return false;
        give_back();  // a truncation would move the time on again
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
    long flush() override {
        if (pending_.empty()) return 0;
        std::size_t done = 0;
        while (done < pending_.size()) {
            ssize_t n = ::pwrite(fd_.get(), pending_.data() + done, pending_.size() - done,
                                 static_cast<off_t>(pending_at_ + done));
            if (n <= 0) {
                const long e = n < 0 ? -errno : -EIO;
                pending_.clear();
                return e;
            }
            done += static_cast<std::size_t>(n);
        }
        pending_.clear();
        reserved_past_ = std::max(reserved_past_, reserved_end_);
        reserved_end_ = 0;
        return 0;
    }

  private:
    static constexpr std::size_t kWriteBlock = 256 * 1024;
    // Writes of this size and more gain nothing from gathering: they go
    // to the host as they come.
    static constexpr std::size_t kSmallWrite = 8 * 1024;
    static constexpr std::uint64_t kReserveStep = 64 * 1024;

    // Room reserved past the end of the file and not written is given
    // back: a truncation to its own size frees what lies past the end
    // (punching a hole there frees nothing on some file systems).
    void give_back() {
        struct stat st {};
        if (reserved_past_ && ::fstat(fd_.get(), &st) == 0 &&
            reserved_past_ > static_cast<std::uint64_t>(st.st_size))
            ::ftruncate(fd_.get(), st.st_size);
        reserved_past_ = 0;
    }

    bool start_block(std::uint64_t position) {
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) return false;
        base_size_ = static_cast<std::uint64_t>(st.st_size);
        pending_at_ = position;
        reserved_end_ = position;
        if (pending_.capacity() < kWriteBlock) pending_.reserve(kWriteBlock);
        return true;
    }
    // Host room for the block up to end, reserved a step at a time.
    bool reserve(std::uint64_t end) {
        if (end <= reserved_end_) return true;
        const std::uint64_t to = std::max(end, reserved_end_ + kReserveStep);
        if (::fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reserved_end_),
                        static_cast<off_t>(to - reserved_end_)) != 0) {
            if (errno == EOPNOTSUPP || errno == ENOSYS) buffered_ = false;
            return false;
        }
        reserved_end_ = to;
        return true;
    }

    Fd fd_;
    bool buffered_;
    std::vector<std::uint8_t> pending_;
    std::uint64_t pending_at_ = 0;
    std::uint64_t base_size_ = 0;      // the host's size when the block began
    std::uint64_t reserved_end_ = 0;   // host room reserved up to here
    std::uint64_t reserved_past_ = 0;  // the furthest room reserved since it was given back
};

// The DOS attributes read from files, each with the file's change time
// when it was read: one flat table, probed from the file's hash, so that
// a listing pays one look into memory an entry.
class KeptAttributes {
  public:
    std::optional<std::uint8_t> find(std::uint64_t dev, std::uint64_t ino, std::int64_t changed) const {
        if (slots_.empty()) return std::nullopt;
        const Slot& s = slots_[locate(dev, ino)];
        if (!s.used || s.changed != changed) return std::nullopt;
        return s.attributes;
    }
    void put(std::uint64_t dev, std::uint64_t ino, std::int64_t changed, std::uint8_t attributes) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        Slot& s = slots_[locate(dev, ino)];
        if (!s.used) ++used_;
        s = Slot{dev, ino, changed, attributes, true};
    }
    // The next look at the file reads its attributes again.
    void forget(std::uint64_t dev, std::uint64_t ino) {
        if (slots_.empty()) return;
        Slot& s = slots_[locate(dev, ino)];
        if (s.used) s.changed = kNever;
    }

  private:
    struct Slot {
        std::uint64_t dev = 0, ino = 0;
        std::int64_t changed = 0;
        std::uint8_t attributes = 0;
        bool used = false;
    };
    static constexpr std::int64_t kNever = INT64_MIN;
    static constexpr std::size_t kFirstSize = 1024, kMostSlots = 1u << 18;

    // The slot that holds the file, or the free one where it would go.
    std::size_t locate(std::uint64_t dev, std::uint64_t ino) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>((ino * 0x9E3779B97F4A7C15ull ^ dev) >> 17) & mask;
        while (slots_[i].used && (slots_[i].ino != ino || slots_[i].dev != dev)) i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        // Beyond its largest size the table starts again empty.
        const std::size_t size = old.empty() || old.size() >= kMostSlots ? kFirstSize : old.size() * 2;
        slots_.assign(size, Slot{});
        used_ = 0;
        if (size == kFirstSize) return;
        for (const Slot& s : old)
            if (s.used) {
                slots_[locate(s.dev, s.ino)] = s;
                ++used_;
            }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

class LinuxFolder final : public HostFolder {
  public:
    explicit LinuxFolder(const std::string& path) {
        // O_PATH is enough because the root only serves as the starting point of other opens and
        // is never read itself.
        root_ = Fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!root_.ok())
            throw std::runtime_error("cannot open the drive folder " + path + ": " + std::strerror(errno));
        // The kernel's own path for the root, with links resolved, is what the fallback in beneath
        // compares its results with.
        char buf[4096];
        ssize_t n = ::readlink(proc_path(root_.get()).c_str(), buf, sizeof buf - 1);
        if (n > 0) root_path_.assign(buf, static_cast<std::size_t>(n));
    }

    bool visit(const std::string& rel, const std::function<void(HostEntry&)>& take) override {
        Fd dir = beneath(rel, O_RDONLY | O_DIRECTORY);
        if (!dir.ok()) return false;
        int listing = ::dup(dir.get());
        if (listing < 0) return false;
        DIR* d = ::fdopendir(listing);
        if (!d) {
            ::close(listing);
            return false;
        }
        // One pass: each entry is looked at from the directory already open
        // beneath the folder, without following a final link; a link goes
        // the long way, resolved beneath the folder or not shown. The path
        // for the attribute is the directory's prefix with the name put in
        // place.
        std::string here = proc_path(dir.get()) + "/";
        const std::size_t prefix = here.size();
        HostEntry entry;
        // The attributes of the directory's last listing, in the order it
        // was read: an unchanged directory reads in the same order, so each
        // entry finds its own next in line, with no look-up.
        std::vector<Listed>& order = orders_[rel];
        std::size_t at = 0;
        while (dirent* e = ::readdir(d)) {
            const char* name = e->d_name;
            if (dot_or_dotdot(name) || special(e->d_type)) continue;
            struct stat st {};
            if (::fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(st.st_mode)) {
                if (auto linked = describe(rel.empty() ? std::string(name) : rel + "/" + name)) take(*linked);
            } else if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
                // lgetxattr: should the name become a link meanwhile, its
                // target is not read.
                const std::int64_t changed = nanoseconds(st.st_ctim);
                const bool known = at < order.size() && order[at].ino == st.st_ino &&
                                   order[at].dev == st.st_dev && order[at].changed == changed;
                if (known) {
                    fill_entry(entry, name, st, order[at].attributes);
                } else {
                    fill_entry(entry, name, st, attributes_of(st, [&](char* text, std::size_t size) {
                                   return attribute_in(dir.get(), name, here, prefix, text, size);
                               }));
                    const Listed listed{st.st_dev, st.st_ino, changed, entry.attributes};
                    if (at < order.size())
                        order[at] = listed;
                    else
                        order.push_back(listed);
                }
                ++at;
                take(entry);
            }
        }
        ::closedir(d);
        order.resize(at);
        return true;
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
        return std::make_unique<PosixFile>(fd, true);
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
        // RENAME_NOREPLACE makes an existing target fail with EEXIST instead of being overwritten.
        if (::syscall(SYS_renameat2, fdir.get(), fl.c_str(), tdir.get(), tl.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        // ENOSYS means a kernel without the call, EINVAL a file system without the flag. Only
        // these go on to plain renameat; any other error is the result.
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
            seen_.forget(st.st_dev, st.st_ino);
            return 0;
        }
        // A host file system without extended attributes: the drive keeps
        // them in its own table for as long as the machine runs.
        table_[key(st)] = value & kKeptAttributes;
        seen_.forget(st.st_dev, st.st_ino);
        orders_.clear();  // kept with no change time to tell
        return 0;
    }

    // Sums file sizes in bytes, not allocated blocks; directories themselves add nothing.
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

    // Each directory and file counted once, however many links reach it;
    // sizes only, so no attribute is read.
    std::uint64_t used_in(const std::string& rel, std::set<Key>& seen) {
        Fd dir = beneath(rel, O_RDONLY | O_DIRECTORY);
        if (!dir.ok()) return 0;
        DIR* d = ::fdopendir(dir.get());
        if (!d) return 0;
        const int at = dir.release();
        std::uint64_t total = 0;
        std::vector<std::string> subdirectories;
        while (dirent* e = ::readdir(d)) {
            if (dot_or_dotdot(e->d_name) || special(e->d_type)) continue;
            const std::string name = e->d_name;
            struct stat st {};
            if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            const std::string path = rel.empty() ? name : rel + "/" + name;
            if (S_ISLNK(st.st_mode)) {
                Fd target = beneath(path, O_PATH);
                if (!target.ok() || ::fstat(target.get(), &st) != 0) continue;
            }
            if (!seen.insert(key(st)).second) continue;
            if (S_ISDIR(st.st_mode))
                subdirectories.push_back(path);
            else if (S_ISREG(st.st_mode))
                total += static_cast<std::uint64_t>(st.st_size);
        }
        ::closedir(d);
        for (const std::string& sub : subdirectories) total += used_in(sub, seen);
        return total;
    }

    // Runs f on the last name of rel within its parent directory; f returns 0 or sets errno. Only
    // the parent is resolved beneath the folder. The leaf goes to calls that do not follow a final
    // link, so removing a link leaves its target alone. An empty leaf, as for the root itself,
    // gives -EINVAL.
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
            // Only ENOSYS leads to the fallback, and the flag then spares later calls the attempt.
            // Other errors include the kernel's refusal of a path that leaves the folder, which
            // must not be tried again by other means.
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
        // The added slash keeps siblings out: with the root /data/c, /data/c/x passes and /data/cd
        // does not. A refused descriptor is closed as f goes out of scope.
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
        fill_entry(e, name.c_str(), st, get, xattr_path);
        return e;
    }
    void fill_entry(HostEntry& e, const char* name, const struct stat& st, GetXattr get,
                    const std::string& xattr_path) {
        fill_entry(e, name, st, attributes_of(st, [&](char* text, std::size_t size) {
                       return get(xattr_path.c_str(), kAttributeName, text, size);
                   }));
    }
    // The attribute of a name in the open directory dir, not following a
    // final link: by getxattrat where the kernel has it, else through the
    // directory's path (here, its first prefix bytes) with the name put in
    // place.
    ssize_t attribute_in(int dir, const char* name, std::string& here, std::size_t prefix, char* text,
                         std::size_t size) {
        if (kGetxattrat >= 0 && have_getxattrat_) {
            XattrArgs args{reinterpret_cast<std::uintptr_t>(text), static_cast<std::uint32_t>(size), 0};
            const long n =
                ::syscall(kGetxattrat, dir, name, AT_SYMLINK_NOFOLLOW, kAttributeName, &args, sizeof args);
            // A kernel without it, or a sandbox that refuses it.
            if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<ssize_t>(n);
            have_getxattrat_ = false;
        }
        here.resize(prefix);
        here += name;
        return ::lgetxattr(here.c_str(), kAttributeName, text, size);
    }
    void fill_entry(HostEntry& e, const char* name, const struct stat& st, std::uint8_t attributes) {
        e.name = name;
        e.directory = S_ISDIR(st.st_mode);
        e.size = e.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
        e.mtime = st.st_mtime;
        e.read_only = !(st.st_mode & S_IWUSR);
        e.dev = st.st_dev;
        e.ino = st.st_ino;
        e.links = st.st_nlink;
        e.attributes = attributes;
    }

    // read(text, size) reads the attribute as getxattr does.
    template <class Read>
    std::uint8_t attributes_of(const struct stat& st, Read&& read) {
        const std::int64_t changed = nanoseconds(st.st_ctim);
        if (auto kept = seen_.find(st.st_dev, st.st_ino, changed)) return *kept;
        std::uint8_t attributes = S_ISDIR(st.st_mode) ? 0 : kArchive;
        bool found = false;
        if (!no_xattrs_.count(st.st_dev)) {
            char text[32] = {};
            ssize_t n = read(text, sizeof text - 1);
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
        seen_.put(st.st_dev, st.st_ino, changed, attributes);
        return attributes;
    }

    Fd root_;
    std::string root_path_;
    bool have_openat2_ = true;
    bool have_getxattrat_ = true;
    std::map<Key, std::uint8_t> table_;
    KeptAttributes seen_;
    struct Listed {
        std::uint64_t dev = 0, ino = 0;
        std::int64_t changed = 0;
        std::uint8_t attributes = 0;
    };
    std::unordered_map<std::string, std::vector<Listed>> orders_;  // by directory
    std::set<dev_t> no_xattrs_;                                    // file systems without extended attributes
};

}  // namespace

std::optional<std::vector<HostEntry>> HostFolder::list(const std::string& rel) {
    std::vector<HostEntry> out;
    if (!visit(rel, [&](HostEntry& e) { out.push_back(std::move(e)); })) return std::nullopt;
    return out;
}

std::unique_ptr<HostFolder> open_host_folder(const std::string& path) {
    return std::make_unique<LinuxFolder>(path);
}

std::unique_ptr<HostFile> create_host_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    return std::make_unique<PosixFile>(fd, false);
}

}  // namespace keel::dos
