// Handles and the system file table: create, open, close, read, write,
// seek, duplicate, commit, time stamps and IOCTL. The job file table lives
// in the PSP (its size at PSP:32h, its address at PSP:34h), each byte the
// index of a system file table entry or FFh.

#include "platform/dos/files.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <vector>

#include "platform/dos/console.hpp"
#include "platform/dos/critical.hpp"
#include "platform/dos/paths.hpp"
#include "platform/dos/services.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::dos {
namespace {

// Bit 7 of the open mode (no inheritance by a child) means nothing here:
// there are no child programs.
constexpr std::uint16_t kPspJftSize = 0x32;
constexpr std::uint16_t kPspJftAddress = 0x34;
// IOCTL device information of a disk file: drive in bits 0-5, bit 6 set
// while the file has not been written.
constexpr std::uint16_t kNotWritten = 0x40;
// Function 4409h returns this as its whole device word in DX for remote drives and for CD-ROMs.
constexpr std::uint16_t kRemoteDrive = 0x1000;

// Read afresh from the current PSP at each use, so a program that points PSP:34h at a larger table
// of its own is followed at once.
FarAddress jft_address(Machine& m) {
    return m.memory().read_far(m.dos().current_psp, kPspJftAddress);
}
std::uint16_t jft_size(Machine& m) {
    return m.memory().read16(m.dos().current_psp, kPspJftSize);
}

// There is no bounds check here, so the caller must first have tested the handle against
// jft_size(). The sum wraps at 16 bits, so the table stays inside its segment.
std::uint8_t jft_get(Machine& m, std::uint16_t handle) {
    FarAddress a = jft_address(m);
    return m.memory().read8(a.segment, static_cast<std::uint16_t>(a.offset + handle));
}
void jft_set(Machine& m, std::uint16_t handle, std::uint8_t index) {
    FarAddress a = jft_address(m);
    m.memory().write8(a.segment, static_cast<std::uint16_t>(a.offset + handle), index);
}

// A free handle, or -1.
int free_handle(Machine& m) {
    // The scan goes up from 0, so the lowest free handle is taken, as DOS programs expect when
    // they close a standard handle and open a file in its place. It stops short of handle 255 even
    // if the PSP names a larger table.
    std::uint16_t n = jft_size(m);
    for (std::uint16_t h = 0; h < n && h < 255; ++h)
        if (jft_get(m, h) == kFreeHandle) return h;
    return -1;
}
// An entry is free when no handle refers to it. The index has to fit in one byte of the job file
// table, where kFreeHandle already marks an empty slot, so entries from that number on are not
// handed out.
int free_entry(DosState& s) {
    for (std::size_t i = 0; i < s.files.size() && i < kFreeHandle; ++i)
        if (s.files[i].refs == 0) return static_cast<int>(i);
    return -1;
}

bool reads(std::uint8_t access) {
    return access == open_mode::kRead || access == open_mode::kReadWrite;
}
bool writes(std::uint8_t access) {
    return access == open_mode::kWrite || access == open_mode::kReadWrite;
}
bool denies_read(std::uint8_t share) {
    return share == open_mode::kDenyAll || share == open_mode::kDenyRead;
}
bool denies_write(std::uint8_t share) {
    return share == open_mode::kDenyAll || share == open_mode::kDenyWrite;
}

// MS-DOS's sharing rules between two opens of one file (MS-DOS
// Programmer's Reference, "File Sharing"): within one program,
// compatibility-mode opens agree with each other and with nothing else.
bool modes_conflict(std::uint8_t a, std::uint8_t b) {
    // Each mode byte holds the access in its low bits and the sharing mode above them. Names
    // starting with a belong to the first open, names starting with b to the second.
    std::uint8_t aa = a & open_mode::kAccessMask, as = (a >> open_mode::kShareShift) & open_mode::kShareMask;
    std::uint8_t ba = b & open_mode::kAccessMask, bs = (b >> open_mode::kShareShift) & open_mode::kShareMask;
    if (as == open_mode::kCompatibility && bs == open_mode::kCompatibility) return false;
    if (as == open_mode::kCompatibility || bs == open_mode::kCompatibility) return true;
    // The test runs both ways, since either open may deny what the other wants. If the first reads
    // and denies writing, a second that writes and denies nothing conflicts through the second
    // term, and so do the same two opens in reverse order, through the fourth.
    return (reads(ba) && denies_read(as)) || (writes(ba) && denies_write(as)) ||
           (reads(aa) && denies_read(bs)) || (writes(aa) && denies_write(bs));
}

// Whether opening f would break the sharing mode of a file already open.
bool shared_conflict(Machine& m, const OpenFile& f) {
    // With sharing turned off in the configuration, no combination of opens is refused. Otherwise
    // files are matched by device and inode rather than by name, so two spellings of one path
    // still meet.
    if (!m.config().dos.share) return false;
    for (const OpenFile& o : m.dos().files)
        if (o.refs > 0 && o.kind == StreamKind::kFile && o.dev == f.dev && o.ino == f.ino &&
            modes_conflict(o.mode, f.mode))
            return true;
    return false;
}

// Host errors without a close DOS equivalent all become access denied, so the result is never 0,
// which callers would take for success.
std::uint16_t errno_to_dos(int e) {
    switch (e) {
        case ENOENT:
            return error::kFileNotFound;
        case ENOTDIR:
            return error::kPathNotFound;
        case EMFILE:
        case ENFILE:
            return error::kTooManyOpenFiles;
        default:
            return error::kAccessDenied;
    }
}

// Enters an open stream in the tables; the error on failure (the host
// file, if any, closes with f).
std::uint16_t install(Machine& m, Registers& r, OpenFile f) {
    // Both free slots are found and the sharing rules tested before a table changes, so a refused
    // stream leaves no trace in them. The new file is not in the table yet during the test and so
    // cannot conflict with itself. On success AX holds the handle, but carry is left to the
    // caller's succeed().
    DosState& s = m.dos();
    int h = free_handle(m);
    int e = free_entry(s);
    if (h < 0 || e < 0) return error::kTooManyOpenFiles;
    if (f.kind == StreamKind::kFile && shared_conflict(m, f)) return error::kSharingViolation;
    // Set to one for the handle entered below. The count is what marks the entry as taken, and
    // fn_45_duplicate() and close_handle() keep it equal to the handles they add and remove.
    f.refs = 1;
    s.files[static_cast<std::size_t>(e)] = std::move(f);
    jft_set(m, static_cast<std::uint16_t>(h), static_cast<std::uint8_t>(e));
    r.ax = static_cast<std::uint16_t>(h);
    return 0;
}

OpenFile device_stream(Device d, std::uint8_t mode) {
    OpenFile f;
    f.kind = StreamKind::kDevice;
    f.device = d;
    f.mode = mode;
    return f;
}

// The bytes from the pointer to the largest size a DOS file can have.
std::uint64_t room_to_end(const OpenFile& f) {
    return kMaxDosFileSize - f.position;
}

// Writes that other opens of f's host file still hold reach the host, so
// that what goes through f meets them in order.
void settle(Machine& m, const OpenFile& f) {
    for (OpenFile& o : m.dos().files)
        if (&o != &f && o.refs > 0 && o.kind == StreamKind::kFile && o.file && o.dev == f.dev &&
            o.ino == f.ino)
            o.file->flush();
}

bool open_for_reading(Machine& m, std::uint64_t dev, std::uint64_t ino) {
    for (const OpenFile& o : m.dos().files)
        if (o.refs > 0 && o.kind == StreamKind::kFile && o.dev == dev && o.ino == ino &&
            reads(o.mode & open_mode::kAccessMask))
            return true;
    return false;
}

// Has to run before install(), whose sharing test compares these two numbers.
void fill_identity(OpenFile& f) {
    auto [dev, ino] = f.file->identity();
    f.dev = dev;
    f.ino = ino;
}

// Seconds of local DOS time and the host's seconds since 1970 UTC.
std::int64_t local_to_epoch(std::int64_t local) {
    // The count is split into calendar fields and given to mktime, which reads them in the host's
    // time zone.
    CivilTime c = civil_from_seconds(local);
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    // A negative value makes mktime work out for itself whether daylight saving time applies on
    // that date. A fixed 0 or 1 would shift part of the year's stamps by an hour.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

// Brings the host file's time and archive attribute into line with what the program did. It does
// nothing for devices, host streams and files that were neither written nor stamped. The flags are
// not cleared, so a commit followed by a close stamps the file twice.
void finish_writes(Machine& m, OpenFile& f) {
    if (f.kind != StreamKind::kFile || !(f.written || f.stamp_fixed)) return;
    Drive* d = drive_at(m, f.drive);
    if (!d || !d->folder) return;
    // A stamp set through function 57h wins over the time of writing. Otherwise the machine's own
    // clock is used, which need not agree with the host's.
    std::int64_t stamp = f.stamp_fixed ? f.stamp : machine_now(m);
    f.file->set_mtime(local_to_epoch(stamp));
    if (f.written) {
        // Attributes are rewritten only when the archive bit is missing, and the other bits are
        // carried over.
        if (auto e = d->folder->stat(f.host); e && !(e->attributes & attr::kArchive))
            d->folder->set_attributes(f.host, static_cast<std::uint8_t>(e->attributes | attr::kArchive));
    }
}

}  // namespace

// The inverse of local_to_epoch(), again in the host's time zone: tm counts years from 1900 and
// months from 0, so both are shifted.
std::int64_t epoch_to_local(std::int64_t epoch) {
    std::time_t t = static_cast<std::time_t>(epoch);
    std::tm tm{};
    localtime_r(&t, &tm);
    return seconds_from_civil(
        CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

// Returns null for a handle beyond the table, a free slot, or an index that names no entry in use;
// callers turn that into invalid handle. The pointer goes stale when program code runs, for a
// critical-error handler may close the handle, so callers look the handle up again after
// check_drive().
OpenFile* file_of_handle(Machine& m, std::uint16_t handle, int* index) {
    DosState& s = m.dos();
    if (handle >= jft_size(m)) return nullptr;
    std::uint8_t e = jft_get(m, handle);
    if (e == kFreeHandle || e >= s.files.size() || s.files[e].refs == 0) return nullptr;
    if (index) *index = e;
    return &s.files[e];
}

// The drive argument is unused: device and inode alone identify the file, whichever drive it was
// opened through.
bool file_is_open(Machine& m, int, std::uint64_t dev, std::uint64_t ino) {
    for (const OpenFile& o : m.dos().files)
        if (o.refs > 0 && o.kind == StreamKind::kFile && o.dev == dev && o.ino == ino) return true;
    return false;
}

namespace {

// Date bits 9-15 count years from 1980, bits 5-8 are the month and bits 0-4 the day; time holds
// hours, minutes and two-second units. For example date 1861h and time 6000h give 12 + 1980 =
// 1992, month 3, day 1, at 12:00:00.
std::int64_t packed_to_time(std::uint16_t date, std::uint16_t time) {
    CivilTime c{1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F,
                time >> 11,         (time >> 5) & 0x3F, (time & 0x1F) * 2};
    // Days counted from the first of the month, so a day 0 or month 0 still
    // gives a time (DOS stores the fields unchecked).
    const int month = c.month < 1 ? 1 : (c.month > 12 ? 12 : c.month);
    // Day 0 of March 1992 comes out as 29 February, one day before the first. Months 13 to 15,
    // which four bits can hold, count as December.
    const std::int64_t days = days_from_civil(c.year, month, 1) + c.day - 1;
    return days * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
}

}  // namespace

// The packed year has seven bits, so it reaches from 1980 to 1980 + 127 = 2107. Earlier times
// become the first moment of 1980, while later ones keep their month, day and time under the year
// 2107. Seconds are halved, so 59 is stored as 29 and reads back as 58.
void time_to_packed(std::int64_t t, std::uint16_t& date, std::uint16_t& time) {
    CivilTime c = civil_from_seconds(t);
    int year = c.year < 1980 ? 1980 : (c.year > 2107 ? 2107 : c.year);
    if (c.year < 1980) c = CivilTime{1980, 1, 1, 0, 0, 0};
    date = static_cast<std::uint16_t>((year - 1980) << 9 | c.month << 5 | c.day);
    time = static_cast<std::uint16_t>(c.hour << 11 | c.minute << 5 | c.second / 2);
}

void fn_3d_open(Machine& m, Registers& r) {
    DosState& s = m.dos();
    std::uint8_t mode = r.al();
    if (s.version.word() < open_mode::kFirstSharingDos) mode &= open_mode::kAccessMask;
    const std::uint8_t access = mode & open_mode::kAccessMask;
    const std::uint8_t share = (mode >> open_mode::kShareShift) & open_mode::kShareMask;
    if (access > open_mode::kReadWrite || share > open_mode::kDenyNone || (mode & open_mode::kReserved))
        return fail(m, r, error::kInvalidAccess);
    PathResult res = resolve(m, r, read_asciz(m, r.ds, r.dx), false);
    if (res.error) return fail(m, r, res.error);
    Resolved& p = res.path;
    if (p.device) {
        if (std::uint16_t e = install(m, r, device_stream(*p.device, mode))) return fail(m, r, e);
        return succeed(r);
    }
    if (p.leaf_empty)
        return fail(m, r, p.dirs.empty() && p.leaf.empty() ? error::kAccessDenied : error::kFileNotFound);
    Drive& d = *drive_at(m, p.drive);
    auto entry = find_entry(d, p.host_dir, p.leaf);
    if (!entry) return fail(m, r, error::kFileNotFound);
    if (entry->host.directory) return fail(m, r, error::kAccessDenied);
    // A host file larger than a DOS file can be is read, never written.
    if (writes(access) &&
        (entry->host.read_only || d.setup.kind == DriveKind::kCdrom || entry->host.size > kMaxDosFileSize))
        return fail(m, r, error::kAccessDenied);
    OpenFile f;
    f.mode = mode;
    f.drive = p.drive;
    f.host = join_host(p.host_dir, entry->host.name);
    int host_error = 0;
    f.file = d.folder->open(f.host,
                            access == open_mode::kRead    ? O_RDONLY
                            : access == open_mode::kWrite ? O_WRONLY
                                                          : O_RDWR,
                            host_error);
    if (!f.file) return fail(m, r, errno_to_dos(host_error));
    fill_identity(f);
    if (std::uint16_t e = install(m, r, std::move(f))) return fail(m, r, e);
    succeed(r);
}

void fn_3c_create(Machine& m, Registers& r) {
    const std::uint16_t attributes = r.cx;
    if (attributes & (attr::kVolume | attr::kDirectory)) return fail(m, r, error::kAccessDenied);
    PathResult res = resolve(m, r, read_asciz(m, r.ds, r.dx), false);
    if (res.error) return fail(m, r, res.error == error::kFileNotFound ? error::kPathNotFound : res.error);
    Resolved& p = res.path;
    if (p.device) {
        if (std::uint16_t e = install(m, r, device_stream(*p.device, open_mode::kReadWrite)))
            return fail(m, r, e);
        return succeed(r);
    }
    if (p.leaf_empty) return fail(m, r, error::kPathNotFound);
    Drive& d = *drive_at(m, p.drive);
    if (d.setup.kind == DriveKind::kCdrom) return fail(m, r, error::kAccessDenied);
    if (std::uint16_t e = check_drive(m, r, p.drive, true, Area::kDirectory)) return fail(m, r, e);
    auto entry = find_entry(d, p.host_dir, p.leaf);
    OpenFile f;
    f.mode = open_mode::kReadWrite;
    f.drive = p.drive;
    f.written = true;
    int host_error = 0;
    if (entry) {
        if (entry->host.directory || entry->host.read_only) return fail(m, r, error::kAccessDenied);
        f.host = join_host(p.host_dir, entry->host.name);
        f.file = d.folder->open(f.host, O_RDWR, host_error);
        if (f.file) {
            fill_identity(f);
            if (shared_conflict(m, f)) return fail(m, r, error::kSharingViolation);
            // Emptying a host file that a handle is reading would take its
            // data from under it: a copy onto its own source, under another
            // name that links to it, is refused.
            if (open_for_reading(m, f.dev, f.ino)) return fail(m, r, error::kAccessDenied);
            settle(m, f);
            if (!f.file->truncate(0)) return fail(m, r, error::kAccessDenied);
            note_used(d, -static_cast<std::int64_t>(entry->host.size));
        }
    } else {
        // Names created from DOS are created upper-case.
        f.host = join_host(p.host_dir, p.leaf);
        f.file = d.folder->open(f.host, O_RDWR | O_CREAT, host_error);
        if (f.file) name_added(d, p.host_dir, p.leaf);
    }
    if (!f.file) return fail(m, r, errno_to_dos(host_error));
    fill_identity(f);
    if ((attributes & (attr::kHidden | attr::kSystem)) || entry)
        d.folder->set_attributes(f.host, static_cast<std::uint8_t>((attributes & 0x06) | attr::kArchive));
    if (attributes & attr::kReadOnly) d.folder->set_read_only(f.host, true);
    if (std::uint16_t e = install(m, r, std::move(f))) return fail(m, r, e);
    succeed(r);
}

namespace {

// Moves a block of emulated memory to or from a host file without copying
// it through a buffer of DOS's own: the host reads into, or writes from, the
// machine's RAM itself. Memory visits the block in spans that never cross a
// page or wrap the segment; spans that lie end to end in the machine's own
// storage go to the host as one call, and any other span (device pages and
// empty bus, staged by Memory; storage mapped in from elsewhere) as a call
// of its own, made while Memory still holds it. The transfer stops at the
// first short count. Returns the bytes moved, or the host's error when the
// first call moved nothing.
class HostTransfer {
  public:
    HostTransfer(Machine& m, HostFile& file, std::uint64_t position, bool writing)
        : file_(file), position_(position), own_(m.memory().storage(0)), writing_(writing) {}

    // Either lengthens the pending run or ends it. Spans of 100h bytes at own_ + 1000h and own_ +
    // 1100h, for instance, become one host call of 200h bytes.
    template <class Span>
    void take(Span s) {
        // Memory goes on visiting the rest of the block after a short count or an error, so later
        // spans have to be dropped here.
        if (stopped_) return;
        if (mine(s.data(), s.size())) {
            if (run_ && run_ + run_size_ == s.data()) {
                run_size_ += s.size();
                return;
            }
            flush();
            run_ = s.data();
            run_size_ = s.size();
            return;
        }
        // The pending run goes first, to keep the bytes in file order. The span itself cannot
        // wait, because its storage may hold these bytes only during this visit.
        flush();
        move(s.data(), s.size());
    }
    // Has to be called once the visit is over, or the last run is never moved. An error after some
    // bytes have moved is not reported; the caller sees the smaller count.
    long finish() {
        flush();
        return moved_ == 0 && error_ < 0 ? error_ : moved_;
    }

  private:
    // The pointers are compared as integers, because ordering pointers into different objects is
    // not defined by the language. Testing at >= base first keeps the subtraction from wrapping.
    bool mine(const std::uint8_t* p, std::size_t n) const {
        const auto at = reinterpret_cast<std::uintptr_t>(p), base = reinterpret_cast<std::uintptr_t>(own_);
        return at >= base && at - base + n <= kAddressSpace;
    }
    // The run is forgotten even if move() did nothing, so it cannot be sent twice.
    void flush() {
        if (run_size_) move(run_, run_size_);
        run_ = nullptr;
        run_size_ = 0;
    }
    void move(const std::uint8_t* p, std::size_t n) {
        // Spans and runs arrive here in file order, so moved_ is also the offset of the next byte
        // from the starting position.
        if (stopped_ || n == 0) return;
        // A read is only ever given the writable spans of modify(); the
        // cast undoes the const of the pointer type runs share.
        long got = writing_ ? file_.write_at(position_ + static_cast<std::uint64_t>(moved_), {p, n})
                            : file_.read_at(position_ + static_cast<std::uint64_t>(moved_),
                                            {const_cast<std::uint8_t*>(p), n});
        if (got < 0) {
            error_ = got;
            stopped_ = true;
            return;
        }
        moved_ += got;
        // A short count means the end of the file on a read, or a host that takes no more on a
        // write. Going on would put later bytes at the wrong place.
        if (static_cast<std::size_t>(got) < n) stopped_ = true;
    }

    HostFile& file_;
    std::uint64_t position_;
    // Start of the machine's RAM; mine() measures spans against it.
    const std::uint8_t* own_;
    const std::uint8_t* run_ = nullptr;
    std::size_t run_size_ = 0;
    long moved_ = 0;
    long error_ = 0;
    const bool writing_;
    bool stopped_ = false;
};

// The host reads count bytes at position into seg:off.
long read_into_memory(Machine& m, HostFile& file, std::uint64_t position, std::uint16_t seg,
                      std::uint16_t off, std::uint32_t count) {
    HostTransfer t(m, file, position, false);
    m.memory().modify(seg, off, count, [&](std::span<std::uint8_t> s) { t.take(s); });
    return t.finish();
}

// The host writes count bytes from seg:off at position.
long write_from_memory(Machine& m, HostFile& file, std::uint64_t position, std::uint16_t seg,
                       std::uint16_t off, std::uint32_t count) {
    HostTransfer t(m, file, position, true);
    m.memory().scan(seg, off, count, [&](std::span<const std::uint8_t> s) { t.take(s); });
    return t.finish();
}

}  // namespace

namespace {

// Closing any handle of a written file writes its directory entry, which is
// how programs commit a file before DOS 3.30 (close a duplicate), so a
// drive that has failed meets its critical error here, in the directory
// area, where MS-DOS accepts no ignore. The handle is released whatever the
// answer; the call reports the failure. Handles closed as a program ends
// raise nothing: the program that could answer is gone.
void close_handle(Machine& m, Registers& r, bool meet_drive) {
    int index = 0;
    OpenFile* f = file_of_handle(m, r.bx, &index);
    if (!f) return fail(m, r, error::kInvalidHandle);
    std::uint16_t e = 0;
    if (meet_drive && f->kind == StreamKind::kFile && (f->written || f->stamp_fixed)) {
        e = check_drive(m, r, f->drive, true, Area::kDirectory);
        f = file_of_handle(m, r.bx, &index);
        if (!f) return fail(m, r, error::kInvalidHandle);  // the handler closed it
    }
    jft_set(m, r.bx, kFreeHandle);
    // Writes the file still holds reach the host now; one the host refused
    // is reported by the close.
    if (f->kind == StreamKind::kFile && f->file && f->file->flush() < 0 && !e) e = error::kAccessDenied;
    if (--f->refs > 0 && f->kind == StreamKind::kFile && f->written && !e) {
        finish_writes(m, *f);
        f->file->sync();
    }
    if (f->refs == 0) {
        if (!e) finish_writes(m, *f);
        *f = OpenFile{};
    }
    if (e) return fail(m, r, e);
    succeed(r);
}

}  // namespace

void fn_3e_close(Machine& m, Registers& r) {
    close_handle(m, r, true);
}

void close_all_handles(Machine& m) {
    // Each handle gets registers of its own, so the ending program's are untouched and results are
    // dropped. Duplicates need no special care: each lowers the count, and the last one closes the
    // file.
    const std::uint16_t n = jft_size(m);
    for (std::uint16_t h = 0; h < n && h < 255; ++h) {
        if (!file_of_handle(m, h)) continue;
        Registers r;
        r.bx = h;
        close_handle(m, r, false);
    }
}

void fn_3f_read(Machine& m, Registers& r) {
    OpenFile* f = file_of_handle(m, r.bx);
    if (!f) return fail(m, r, error::kInvalidHandle);
    if ((f->mode & open_mode::kAccessMask) == open_mode::kWrite || f->kind == StreamKind::kHostStream)
        return fail(m, r, error::kAccessDenied);
    std::uint16_t n = 0;
    if (f->kind == StreamKind::kDevice) {
        std::vector<std::uint8_t> buf(r.cx);
        n = device_read(m, *f, buf.data(), r.cx);
        m.memory().write_block(r.ds, r.dx, std::span<const std::uint8_t>(buf.data(), n));
    } else {
        bool ignored = false;
        if (std::uint16_t e = check_drive(m, r, f->drive, false, Area::kData, &ignored)) return fail(m, r, e);
        f = file_of_handle(m, r.bx);
        if (!f) return fail(m, r, error::kInvalidHandle);
        if (ignored) {
            r.ax = r.cx;
            return succeed(r);
        }
        settle(m, *f);
        const std::uint32_t count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(r.cx, room_to_end(*f)));
        long got = count ? read_into_memory(m, *f->file, f->position, r.ds, r.dx, count) : 0;
        if (got < 0) return fail(m, r, error::kAccessDenied);
        n = static_cast<std::uint16_t>(got);
        f->position += n;
    }
    r.ax = n;
    succeed(r);
}

void fn_40_write(Machine& m, Registers& r) {
    OpenFile* f = file_of_handle(m, r.bx);
    if (!f) return fail(m, r, error::kInvalidHandle);
    if ((f->mode & open_mode::kAccessMask) == open_mode::kRead) return fail(m, r, error::kAccessDenied);
    if (f->kind == StreamKind::kDevice) {
        std::vector<std::uint8_t> buf(r.cx);
        m.memory().read_block(r.ds, r.dx, buf);
        std::uint16_t e = 0;
        auto n = device_write(m, r, *f, buf.data(), r.cx, e);
        if (!n) return fail(m, r, e, error_locus::kCharacterDevice);
        r.ax = *n;
        return succeed(r);
    }
    if (f->kind == StreamKind::kHostStream) {
        long n = r.cx ? write_from_memory(m, *f->file, f->position, r.ds, r.dx, r.cx) : 0;
        if (n < 0) n = 0;
        f->position += static_cast<std::uint32_t>(n);
        r.ax = static_cast<std::uint16_t>(n);
        return succeed(r);
    }
    bool ignored = false;
    if (std::uint16_t e = check_drive(m, r, f->drive, true, Area::kData, &ignored)) return fail(m, r, e);
    f = file_of_handle(m, r.bx);
    if (!f) return fail(m, r, error::kInvalidHandle);
    if (ignored) {
        r.ax = r.cx;
        return succeed(r);
    }
    Drive* d = drive_at(m, f->drive);
    f->written = true;
    settle(m, *f);
    // The file's size matters where the drive's bytes are counted.
    std::uint64_t size = 0;
    if (d && (d->setup.capacity || d->used)) {
        auto current = f->file->size();
        if (!current) return fail(m, r, error::kAccessDenied);
        size = *current;
    }
    if (r.cx == 0) {
        // A write of no bytes sets the file's length to the pointer.
        if (!f->file->truncate(f->position)) return fail(m, r, error::kAccessDenied);
        if (d) note_used(*d, static_cast<std::int64_t>(f->position) - static_cast<std::int64_t>(size));
        r.ax = 0;
        return succeed(r);
    }
    // No write carries a file past the largest size DOS has.
    std::uint64_t count = std::min<std::uint64_t>(r.cx, room_to_end(*f));
    if (d && d->setup.capacity) {
        const std::uint64_t end = static_cast<std::uint64_t>(f->position) + count;
        const std::uint64_t growth = end > size ? end - size : 0;
        const std::uint64_t used = used_bytes(*d);
        const std::uint64_t room = d->setup.capacity > used ? d->setup.capacity - used : 0;
        if (growth > room) count -= growth - room;
    }
    long n = count
                 ? write_from_memory(m, *f->file, f->position, r.ds, r.dx, static_cast<std::uint32_t>(count))
                 : 0;
    if (n < 0) n = 0;  // the host disk is full: what fits is what was written
    const std::uint64_t end = static_cast<std::uint64_t>(f->position) + static_cast<std::uint64_t>(n);
    if (d && end > size) note_used(*d, static_cast<std::int64_t>(end - size));
    f->position += static_cast<std::uint32_t>(n);
    r.ax = static_cast<std::uint16_t>(n);
    succeed(r);
}

void fn_42_seek(Machine& m, Registers& r) {
    OpenFile* f = file_of_handle(m, r.bx);
    if (!f) return fail(m, r, error::kInvalidHandle);
    if (r.al() > 2) return fail(m, r, error::kInvalidFunction);
    const std::uint32_t offset = static_cast<std::uint32_t>(r.cx) << 16 | r.dx;
    std::uint32_t base = 0;
    if (f->kind != StreamKind::kFile) {
        r.ax = 0;
        r.dx = 0;
        return succeed(r);
    }
    if (r.al() == 1) base = f->position;
    if (r.al() == 2) {
        settle(m, *f);
        auto size = f->file->size();
        if (!size) return fail(m, r, error::kAccessDenied);
        base = static_cast<std::uint32_t>(std::min(*size, kMaxDosFileSize));
    }
    f->position = base + offset;  // 32 bits, as DOS keeps it
    r.ax = static_cast<std::uint16_t>(f->position);
    r.dx = static_cast<std::uint16_t>(f->position >> 16);
    succeed(r);
}

// Both handles name the same table entry and so share one file pointer, mode and stamp. The raised
// count keeps the entry alive until each of them is closed.
void fn_45_duplicate(Machine& m, Registers& r) {
    int index = 0;
    OpenFile* f = file_of_handle(m, r.bx, &index);
    if (!f) return fail(m, r, error::kInvalidHandle);
    int h = free_handle(m);
    if (h < 0) return fail(m, r, error::kTooManyOpenFiles);
    ++f->refs;
    jft_set(m, static_cast<std::uint16_t>(h), static_cast<std::uint8_t>(index));
    r.ax = static_cast<std::uint16_t>(h);
    succeed(r);
}

void fn_68_commit(Machine& m, Registers& r) {
    OpenFile* f = file_of_handle(m, r.bx);
    if (!f) return fail(m, r, error::kInvalidHandle);
    if (f->kind == StreamKind::kDevice) return succeed(r);
    if (f->kind == StreamKind::kFile) {
        if (std::uint16_t e = check_drive(m, r, f->drive, true, Area::kData)) return fail(m, r, e);
        f = file_of_handle(m, r.bx);
        if (!f) return fail(m, r, error::kInvalidHandle);
        finish_writes(m, *f);
    }
    // Host streams come straight here, with no drive to check and no stamp to set.
    if (!f->file->sync()) return fail(m, r, error::kAccessDenied);
    succeed(r);
}

void fn_57_timestamp(Machine& m, Registers& r) {
    OpenFile* f = file_of_handle(m, r.bx);
    if (!f) return fail(m, r, error::kInvalidHandle);
    if (r.al() > 1) return fail(m, r, error::kInvalidFunction);
    if (r.al() == 0) {
        // Devices and host streams have no stored time and report the machine's present one.
        std::int64_t t = machine_now(m);
        if (f->kind == StreamKind::kFile) t = f->stamp_fixed ? f->stamp : epoch_to_local(f->file->mtime());
        std::uint16_t date = 0, time = 0;
        time_to_packed(t, date, time);
        r.cx = time;
        r.dx = date;
        return succeed(r);
    }
    if (f->kind == StreamKind::kFile) {
        if (std::uint16_t e = check_drive(m, r, f->drive, true, Area::kDirectory)) return fail(m, r, e);
        f = file_of_handle(m, r.bx);
        if (!f) return fail(m, r, error::kInvalidHandle);
        f->stamp = packed_to_time(r.dx, r.cx);
        // Makes the stamp last: finish_writes() sets it again at close, so writes made after this
        // call do not replace it.
        f->stamp_fixed = true;
        f->file->set_mtime(local_to_epoch(f->stamp));
    }
    succeed(r);
}

void fn_44_ioctl(Machine& m, Registers& r) {
    DosState& s = m.dos();
    const std::uint16_t ver = s.version.word();
    auto drive_of_bl = [&](int& drive) -> Drive* {
        drive = r.bl() == 0 ? s.current_drive : r.bl() - 1;
        return drive_at(m, drive);
    };
    switch (r.al()) {
        case 0x00: {
            OpenFile* f = file_of_handle(m, r.bx);
            if (!f) return fail(m, r, error::kInvalidHandle);
            if (f->kind == StreamKind::kDevice) {
                r.dx = device_info(f->device);
            } else {
                r.dx = static_cast<std::uint16_t>((f->drive & 0x3F) | (f->written ? 0 : kNotWritten));
            }
            r.ax = r.dx;
            return succeed(r);
        }
        case 0x01: {
            OpenFile* f = file_of_handle(m, r.bx);
            if (!f) return fail(m, r, error::kInvalidHandle);
            if (r.dh() != 0 || f->kind != StreamKind::kDevice) return fail(m, r, error::kInvalidData);
            return succeed(r);
        }
        case 0x06:
        case 0x07: {
            OpenFile* f = file_of_handle(m, r.bx);
            if (!f) return fail(m, r, error::kInvalidHandle);
            std::uint8_t ready = 0xFF;
            if (r.al() == 0x06) {
                if (f->kind == StreamKind::kFile) {
                    settle(m, *f);
                    auto size = f->file->size();
                    ready = size && f->position < *size ? 0xFF : 0;
                } else if (f->kind == StreamKind::kDevice && f->device == Device::kCon) {
                    Registers k;
                    k.ax = 0x0B00;
                    fn_0b_input_status(m, k);
                    ready = k.al();
                }
            }
            r.set_al(ready);
            return succeed(r);
        }
        case 0x08: {
            if (ver < version_word(3, 0)) break;
            int drive = 0;
            Drive* d = drive_of_bl(drive);
            if (!d) return fail(m, r, error::kInvalidDrive);
            r.ax = (d->setup.kind == DriveKind::kRemovable || d->setup.kind == DriveKind::kCdrom) ? 0 : 1;
            return succeed(r);
        }
        case 0x09: {
            if (ver < version_word(3, 10)) break;
            int drive = 0;
            Drive* d = drive_of_bl(drive);
            if (!d) return fail(m, r, error::kInvalidDrive);
            const bool remote = d->setup.kind == DriveKind::kRemote || d->setup.kind == DriveKind::kCdrom;
            r.dx = remote ? kRemoteDrive : 0x0042;
            return succeed(r);
        }
        case 0x0A: {
            if (ver < version_word(3, 10)) break;
            if (!file_of_handle(m, r.bx)) return fail(m, r, error::kInvalidHandle);
            r.dx = 0;
            return succeed(r);
        }
        case 0x0B:
            if (ver < version_word(3, 0)) break;
            s.share_retries = r.dx;
            s.share_delay = r.cx;
            return succeed(r);
        case 0x0E: {
            if (ver < version_word(3, 20)) break;
            int drive = 0;
            if (!drive_of_bl(drive)) return fail(m, r, error::kInvalidDrive);
            r.set_al(0);
            return succeed(r);
        }
        default:
            break;
    }
    // The IOCTL requests of MS-DOS 6.22 that this DOS does not serve (device
    // control strings, generic requests, logical drive maps, queries).
    constexpr std::uint16_t kSince[] = {0, 0, 0x200, 0x200, 0x200, 0x200, 0,     0,     0,
                                        0, 0, 0,     0x314, 0x314, 0,     0x314, 0x500, 0x500};
    if (r.al() < std::size(kSince) && kSince[r.al()] && ver >= kSince[r.al()])
        m.unimplemented(kServicesVector, function_name(fn::kIoctl, r.al()));
    fail(m, r, error::kInvalidFunction);
}

}  // namespace keel::dos
