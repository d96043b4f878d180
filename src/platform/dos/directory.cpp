// Drives and directories by name: select and get the drive, make, remove
// and change directories, the current directory, delete, rename (by name
// and by extended FCB) and attributes.

#include "platform/dos/critical.hpp"
#include "platform/dos/files.hpp"
#include "platform/dos/paths.hpp"
#include "platform/dos/services.hpp"
#include "platform/machine.hpp"

namespace keel::dos {
namespace {

constexpr std::size_t kMaxCurrentDirectory = 63;  // 47h's 64-byte buffer with its 0

constexpr int kLastDriveDefault = 5;  // LASTDRIVE=E
constexpr std::uint8_t kExtendedFcb = 0xFF;
// An extended FCB puts seven bytes (the FFh flag, five reserved, the attribute) before the
// ordinary one. The two name offsets below count from the drive byte of the ordinary part.
constexpr std::uint16_t kFcbHeader = 7;
constexpr std::uint16_t kFcbOldName = 1;
constexpr std::uint16_t kFcbNewName = 17;
constexpr std::uint8_t kFcbFailed = 0xFF;

// Joins the names with backslashes, with no drive letter and no leading backslash: {"A", "B"}
// gives "A\B" and the root gives an empty string. Drive::cwd is kept in this same form, so the two
// can be compared as text.
std::string dos_path(const std::vector<std::string>& dirs) {
    std::string out;
    for (const std::string& d : dirs) out += (out.empty() ? "" : "\\") + d;
    return out;
}

// True when cwd is dir itself or lies below it. The test for a backslash right after the prefix
// keeps siblings apart: "GAMES\SAVE" is inside "GAMES", "GAMES2" is not.
bool inside(const std::string& cwd, const std::string& dir) {
    return cwd == dir ||
           (cwd.size() > dir.size() && cwd.compare(0, dir.size(), dir) == 0 && cwd[dir.size()] == '\\');
}

}  // namespace

void fn_0e_select_disk(Machine& m, Registers& r) {
    DosState& s = m.dos();
    // A drive that does not exist is ignored without an error: the current drive stays and AL
    // still gets the drive count, so a caller has to ask function 19h to see whether the change
    // took.
    if (drive_at(m, r.dl())) s.current_drive = r.dl();
    int last = kLastDriveDefault;
    for (int i = 0; i < kDriveCount; ++i)
        if (s.drives[static_cast<std::size_t>(i)].present && i + 1 > last) last = i + 1;
    r.set_al(static_cast<std::uint8_t>(last));
}

void fn_19_current_disk(Machine& m, Registers& r) {
    r.set_al(static_cast<std::uint8_t>(m.dos().current_drive));
}

void fn_39_make_directory(Machine& m, Registers& r) {
    PathResult res = resolve(m, r, read_asciz(m, r.ds, r.dx), false);
    // The functions that work on directories report a missing name as path not found, so resolve's
    // file-not-found is translated here and in 3Ah and 3Bh.
    if (res.error) return fail(m, r, res.error == error::kFileNotFound ? error::kPathNotFound : res.error);
    Resolved& p = res.path;
    if (p.device) return fail(m, r, error::kAccessDenied);
    // An empty leaf with no directories before it is the root, which can be neither made nor
    // removed.
    if (p.leaf_empty) return fail(m, r, p.dirs.empty() ? error::kAccessDenied : error::kPathNotFound);
    Drive& d = *drive_at(m, p.drive);
    if (d.setup.kind == DriveKind::kCdrom) return fail(m, r, error::kAccessDenied);
    // Refuses a directory that 3Bh could not enter afterwards. The 1 is the separator: a parent
    // path of 54 characters with an 8-character leaf makes 63 and passes, one of 55 makes 64 and
    // fails.
    if (dos_path(p.dirs).size() + 1 + p.leaf.size() > kMaxCurrentDirectory)
        return fail(m, r, error::kPathNotFound);
    // May run the program's int 24h handler, and an abort there does not return here. Ignore is
    // not allowed for Area::kDirectory, so 0 means that the drive reported no fault, not that one
    // was skipped.
    if (std::uint16_t e = check_drive(m, r, p.drive, true, Area::kDirectory)) return fail(m, r, e);
    if (find_entry(d, p.host_dir, p.leaf)) return fail(m, r, error::kAccessDenied);
    if (d.folder->make_directory(join_host(p.host_dir, p.leaf)) != 0) return fail(m, r, error::kAccessDenied);
    // Told only after the host has made the directory, so that a failed call leaves the drive's
    // names as they were.
    name_added(d, p.host_dir, p.leaf);
    succeed(r);
}

void fn_3a_remove_directory(Machine& m, Registers& r) {
    PathResult res = resolve(m, r, read_asciz(m, r.ds, r.dx), false);
    if (res.error) return fail(m, r, res.error == error::kFileNotFound ? error::kPathNotFound : res.error);
    Resolved& p = res.path;
    if (p.device) return fail(m, r, error::kPathNotFound);
    if (p.leaf_empty) return fail(m, r, p.dirs.empty() ? error::kAccessDenied : error::kPathNotFound);
    Drive& d = *drive_at(m, p.drive);
    auto entry = find_entry(d, p.host_dir, p.leaf);
    if (!entry || !entry->host.directory) return fail(m, r, error::kPathNotFound);
    std::vector<std::string> full = p.dirs;
    full.push_back(p.leaf);
    // Compares with the current directory of the drive named in the path, even when another drive
    // is selected. With cwd "A\B", both "A\B" and "A" are refused.
    if (inside(d.cwd, dos_path(full))) return fail(m, r, error::kCurrentDirectory);
    if (d.setup.kind == DriveKind::kCdrom) return fail(m, r, error::kAccessDenied);
    if (std::uint16_t e = check_drive(m, r, p.drive, true, Area::kDirectory)) return fail(m, r, e);
    // An existing entry is passed to the host under its host name, which may be spelled
    // differently from the DOS name in p.leaf.
    if (d.folder->remove_directory(join_host(p.host_dir, entry->host.name)) != 0)
        return fail(m, r, error::kAccessDenied);
    // This entry is keyed by the removed directory's own device and inode, numbers the host may
    // give to a later directory; name_removed below deals with the parent.
    d.names.erase({entry->host.dev, entry->host.ino});
    name_removed(d, p.host_dir, entry->host.name);
    succeed(r);
}

void fn_3b_change_directory(Machine& m, Registers& r) {
    PathResult res = resolve(m, r, read_asciz(m, r.ds, r.dx), false);
    if (res.error) return fail(m, r, res.error == error::kFileNotFound ? error::kPathNotFound : res.error);
    Resolved& p = res.path;
    if (p.device) return fail(m, r, error::kPathNotFound);
    Drive& d = *drive_at(m, p.drive);
    // With an empty leaf the directories alone are the target, so "\" ends as an empty cwd, the
    // root.
    std::vector<std::string> full = p.dirs;
    if (!p.leaf_empty) {
        auto entry = find_entry(d, p.host_dir, p.leaf);
        if (!entry || !entry->host.directory) return fail(m, r, error::kPathNotFound);
        full.push_back(p.leaf);
    }
    std::string path = dos_path(full);
    if (path.size() > kMaxCurrentDirectory) return fail(m, r, error::kPathNotFound);
    // Only the named drive's directory changes; the current drive stays as it is.
    d.cwd = path;
    succeed(r);
}

void fn_47_current_directory(Machine& m, Registers& r) {
    DosState& s = m.dos();
    // DL counts from 1 with 0 for the current drive, the index from 0: DL = 3 is drive C, index 2.
    const int drive = r.dl() == 0 ? s.current_drive : r.dl() - 1;
    if (!drive_at(m, drive)) return fail(m, r, error::kInvalidDrive);
    if (std::uint16_t e = check_drive(m, r, drive, false, Area::kDirectory)) return fail(m, r, e);
    write_asciz(m, r.ds, r.si, drive_at(m, drive)->cwd);
    r.ax = 0x0100;
    succeed(r);
}

void fn_41_delete(Machine& m, Registers& r) {
    PathResult res = resolve(m, r, read_asciz(m, r.ds, r.dx), false);
    if (res.error) return fail(m, r, res.error);
    Resolved& p = res.path;
    if (p.device) return fail(m, r, error::kAccessDenied);
    if (p.leaf_empty) return fail(m, r, error::kPathNotFound);
    Drive& d = *drive_at(m, p.drive);
    auto entry = find_entry(d, p.host_dir, p.leaf);
    if (!entry) return fail(m, r, error::kFileNotFound);
    if (entry->host.directory || entry->host.read_only || d.setup.kind == DriveKind::kCdrom)
        return fail(m, r, error::kAccessDenied);
    if (std::uint16_t e = check_drive(m, r, p.drive, true, Area::kDirectory)) return fail(m, r, e);
    const std::string host = join_host(p.host_dir, entry->host.name);
    if (m.config().dos.share) {
        // Matches open files by device and inode, not by name, so a file opened under another link
        // counts too. When stat fails, the removal below decides the result.
        if (auto e = d.folder->stat(host); e && file_is_open(m, p.drive, e->dev, e->ino))
            return fail(m, r, error::kSharingViolation);
    }
    if (d.folder->remove_file(host) != 0) return fail(m, r, error::kAccessDenied);
    name_removed(d, p.host_dir, entry->host.name);
    // The link count was read before the removal: at 1 the last name is gone and the file's size
    // is given back, at 2 the data lives on under its other name and the used space stays.
    if (entry->host.links <= 1) note_used(d, -static_cast<std::int64_t>(entry->host.size));
    succeed(r);
}

void fn_43_attributes(Machine& m, Registers& r) {
    if (r.al() > 1) return fail(m, r, error::kInvalidFunction);
    PathResult res = resolve(m, r, read_asciz(m, r.ds, r.dx), false);
    if (res.error) return fail(m, r, res.error);
    Resolved& p = res.path;
    if (p.device || p.leaf_empty) return fail(m, r, error::kFileNotFound);
    Drive& d = *drive_at(m, p.drive);
    auto entry = find_entry(d, p.host_dir, p.leaf);
    if (!entry) return fail(m, r, error::kFileNotFound);
    const std::string host = join_host(p.host_dir, entry->host.name);
    if (r.al() == 0) {
        r.cx = entry->attributes;
        r.ax = r.cx;
        return succeed(r);
    }
    // Volume, directory and bits 6 and 7 cannot be set, not even on a directory that already has
    // 10h: CX = 0021h passes, 0010h is refused.
    if (r.cx & (attr::kVolume | attr::kDirectory | 0xC0)) return fail(m, r, error::kAccessDenied);
    if (d.setup.kind == DriveKind::kCdrom) return fail(m, r, error::kAccessDenied);
    if (std::uint16_t e = check_drive(m, r, p.drive, true, Area::kDirectory)) return fail(m, r, e);
    // A directory skips the host's read-only switch, but its attributes are still handed on below.
    if (!entry->host.directory && d.folder->set_read_only(host, r.cx & attr::kReadOnly) != 0)
        return fail(m, r, error::kAccessDenied);
    d.folder->set_attributes(host, static_cast<std::uint8_t>(r.cx));
    succeed(r);
}

void fn_56_rename(Machine& m, Registers& r) {
    PathResult from = resolve(m, r, read_asciz(m, r.ds, r.dx), false);
    if (from.error) return fail(m, r, from.error);
    PathResult to = resolve(m, r, read_asciz(m, r.es, r.di), false);
    if (to.error) return fail(m, r, to.error == error::kFileNotFound ? error::kPathNotFound : to.error);
    Resolved& a = from.path;
    Resolved& b = to.path;
    // Must come before the lookups below, which use one Drive for both names.
    if (a.drive != b.drive) return fail(m, r, error::kNotSameDevice);
    if (a.device || b.device || b.leaf_empty) return fail(m, r, error::kAccessDenied);
    if (a.leaf_empty) return fail(m, r, error::kFileNotFound);
    Drive& d = *drive_at(m, a.drive);
    auto entry = find_entry(d, a.host_dir, a.leaf);
    if (!entry) return fail(m, r, error::kFileNotFound);
    // The new name must be free, so renaming an entry to its own name is refused as well.
    if (find_entry(d, b.host_dir, b.leaf)) return fail(m, r, error::kAccessDenied);
    if (d.setup.kind == DriveKind::kCdrom) return fail(m, r, error::kAccessDenied);
    if (entry->host.directory) {
        // A directory can be renamed in place, not moved.
        std::vector<std::string> full = a.dirs;
        full.push_back(a.leaf);
        // cwd is stored as text, so renaming a directory at or above it would leave it naming a
        // path that is gone.
        if (a.host_dir != b.host_dir || inside(d.cwd, dos_path(full)))
            return fail(m, r, error::kAccessDenied);
    }
    if (std::uint16_t e = check_drive(m, r, a.drive, true, Area::kDirectory)) return fail(m, r, e);
    const std::string host = join_host(a.host_dir, entry->host.name);
    if (m.config().dos.share && !entry->host.directory) {
        if (auto e = d.folder->stat(host); e && file_is_open(m, a.drive, e->dev, e->ino))
            return fail(m, r, error::kSharingViolation);
    }
    if (d.folder->rename(host, join_host(b.host_dir, b.leaf)) != 0) return fail(m, r, error::kAccessDenied);
    // Both directories are told, since a file may move from one to the other.
    name_removed(d, a.host_dir, entry->host.name);
    name_added(d, b.host_dir, b.leaf);
    succeed(r);
}

// Rename through a file control block: the old name at FCB+1 may hold ?
// (every match is renamed), the new name at FCB+17, where ? keeps the old
// name's character. An extended FCB (FFh first) gives the search attribute
// at +6, so that attribute 10h reaches directories.
void fn_17_fcb_rename(Machine& m, Registers& r) {
    Memory& mem = m.memory();
    std::uint16_t fcb = r.dx;
    std::uint8_t search = 0;
    if (mem.read8(r.ds, fcb) == kExtendedFcb) {
        search = mem.read8(r.ds, static_cast<std::uint16_t>(fcb + 6));
        fcb = static_cast<std::uint16_t>(fcb + kFcbHeader);
    }
    // Reads eleven name bytes in capitals. It sees fcb by reference, already moved past an
    // extended header, and the casts wrap the offset within the segment.
    auto field = [&](std::uint16_t at) {
        Fcb11 f;
        for (std::uint16_t i = 0; i < 11; ++i)
            f[i] =
                static_cast<char>(upper_name_char(mem.read8(r.ds, static_cast<std::uint16_t>(fcb + at + i))));
        return f;
    };
    const Fcb11 old_name = field(kFcbOldName);
    const Fcb11 new_name = field(kFcbNewName);
    const std::uint8_t drive_byte = mem.read8(r.ds, fcb);
    std::string where;
    if (drive_byte) {
        where += static_cast<char>('A' + drive_byte - 1);
        where += ':';
    } else {
        where = std::string(1, static_cast<char>('A' + m.dos().current_drive)) + ":";
    }
    // An FCB function fails with AL = FFh; the reason is the extended error.
    auto failed = [&](std::uint16_t code) {
        record_error(m, code);
        r.set_al(kFcbFailed);
    };
    // The path is a bare drive such as "B:" for drive byte 2, so the search runs in that drive's
    // current directory and a failure is reported as a bad drive.
    PathResult res = resolve(m, r, where, false);
    if (res.error) return failed(error::kInvalidDrive);
    Resolved& p = res.path;
    Drive& d = *drive_at(m, p.drive);
    if (d.setup.kind == DriveKind::kCdrom) return failed(error::kAccessDenied);
    int renamed = 0;
    for (const DosEntry& e : dos_view(d, p.host_dir)) {
        if (!selected(e.attributes, search) || !fcb_matches(old_name, to_fcb(e.dos))) continue;
        Fcb11 target = to_fcb(e.dos);
        for (std::size_t i = 0; i < target.size(); ++i)
            if (new_name[i] != '?') target[i] = new_name[i];
        auto name = normalise_component(from_fcb(target), false);
        // A bad or taken name ends the whole call with FFh; matches renamed before it keep their
        // new names.
        if (!name || find_entry(d, p.host_dir, *name)) return failed(error::kAccessDenied);
        if (std::uint16_t e2 = check_drive(m, r, p.drive, true, Area::kDirectory)) return failed(e2);
        if (d.folder->rename(join_host(p.host_dir, e.host.name), join_host(p.host_dir, *name)) != 0)
            return failed(error::kAccessDenied);
        name_removed(d, p.host_dir, e.host.name);
        name_added(d, p.host_dir, *name);
        ++renamed;
    }
    if (!renamed) return failed(error::kFileNotFound);
    r.set_al(0);
}

}  // namespace keel::dos
