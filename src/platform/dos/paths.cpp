// DOS paths on host folders. A DOS path is parsed and clamped in DOS path
// space first (drive, current directory, "." and "..", which stay at the
// root), then each directory is looked up in the DOS view of its host
// directory, which the host folder resolves strictly beneath the drive.

#include "platform/dos/paths.hpp"

#include <algorithm>
#include <set>

#include "platform/dos/critical.hpp"
#include "platform/dos/services.hpp"
#include "platform/machine.hpp"

namespace keel::dos {
namespace {

bool separator(char c) {
    return c == '\\' || c == '/';
}

// Empty pieces are kept because resolve gives them meaning: "A\B\" yields A, B and an empty last
// piece, and empty text yields one empty piece.
std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (separator(c)) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

}  // namespace

Drive* drive_at(Machine& m, int drive) {
    if (drive < 0 || drive >= kDriveCount) return nullptr;
    Drive& d = m.dos().drives[static_cast<std::size_t>(drive)];
    return d.present ? &d : nullptr;
}

// The empty dir is the drive's folder itself, so it must add no leading slash.
std::string join_host(const std::string& dir, const std::string& leaf) {
    return dir.empty() ? leaf : dir + "/" + leaf;
}

// A drive without a folder and a directory that cannot be listed both give an empty view, so
// callers cannot tell them from an empty directory.
std::vector<DosEntry> dos_view(Drive& d, const std::string& host_dir) {
    std::vector<DosEntry> out;
    if (!d.folder) return out;
    auto listed = d.folder->list(host_dir);
    if (!listed) return out;
    std::vector<HostEntry> entries = std::move(*listed);
    // The folder lists in no set order, and alias numbers are handed out in this order, so sorting
    // keeps them the same from call to call while the directory is unchanged.
    std::sort(entries.begin(), entries.end(),
              [](const HostEntry& a, const HostEntry& b) { return a.name < b.name; });
    std::set<std::string> taken;
    // These point into entries, which must not be changed or reordered from here on.
    std::vector<const HostEntry*> need_alias;
    auto add = [&](const HostEntry& h, std::string name) {
        taken.insert(name);
        DosEntry e;
        e.dos = std::move(name);
        e.host = h;
        e.attributes = static_cast<std::uint8_t>(h.attributes | (h.read_only ? attr::kReadOnly : 0) |
                                                 (h.directory ? attr::kDirectory : 0));
        out.push_back(std::move(e));
    };
    // Names that differ only in case: the first in byte order is the one DOS sees.
    for (const HostEntry& h : entries) {
        if (auto name = dos_name_of_host(h.name)) {
            if (!taken.count(*name)) add(h, *name);
        } else {
            need_alias.push_back(&h);
        }
    }
    // Aliases come after the real 8.3 names, so a host file already called LONGFI~1.TXT keeps that
    // name and longfilename.txt moves on to LONGFI~2.TXT.
    for (const HostEntry* h : need_alias) {
        int n = 1;
        std::string alias = alias_of_host(h->name, n);
        while (taken.count(alias)) alias = alias_of_host(h->name, ++n);
        add(*h, alias);
    }
    std::sort(out.begin(), out.end(), [](const DosEntry& a, const DosEntry& b) { return a.dos < b.dos; });
    return out;
}

// The comparison is exact, so dos_name must already be normalised. The whole view is rebuilt on
// each call, because an alias depends on the other names in the directory.
std::optional<DosEntry> find_entry(Drive& d, const std::string& host_dir, std::string_view dos_name) {
    for (DosEntry& e : dos_view(d, host_dir))
        if (e.dos == dos_name) return std::move(e);
    return std::nullopt;
}

PathResult resolve(Machine& m, Registers& r, const std::string& text, bool allow_wildcards) {
    DosState& s = m.dos();
    PathResult out;
    Resolved& p = out.path;
    std::string_view rest = text;
    p.drive = s.current_drive;
    if (rest.size() >= 2 && rest[1] == ':') {
        char letter = rest[0];
        if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) {
            out.error = error::kInvalidDrive;
            return out;
        }
        // The low five bits number the letters from 1 in either case: C (43h) and c (63h) both
        // give 3, hence drive 2.
        p.drive = (letter & 0x1F) - 1;
        rest.remove_prefix(2);
    }
    Drive* d = drive_at(m, p.drive);
    if (!d) {
        out.error = error::kInvalidDrive;
        return out;
    }
    std::vector<std::string> tokens;
    if (rest.empty() || !separator(rest[0])) {
        // At least one more token always follows these, so a separator at either end of cwd would
        // leave an empty token in the middle and fail the path.
        if (!d->cwd.empty()) tokens = split(d->cwd);
    } else {
        rest.remove_prefix(1);
    }
    std::vector<std::string> more = split(rest);
    tokens.insert(tokens.end(), more.begin(), more.end());

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        const bool last = i + 1 == tokens.size();
        if (t.empty()) {
            // A doubled separator is an error, whereas an empty last token means the path names a
            // directory, as in "C:\" or a bare "C:".
            if (!last) {
                out.error = error::kPathNotFound;
                return out;
            }
            p.leaf_empty = true;
            continue;
        }
        if (t == "." || t == "..") {
            // Going up works on the text alone, before any lookup, so NOSUCH\..\A.TXT resolves
            // even when NOSUCH does not exist. At the root there is nothing to pop and the path
            // stays there.
            if (t == ".." && !p.dirs.empty()) p.dirs.pop_back();
            if (last) p.leaf_empty = true;
            continue;
        }
        if (last) {
            // A device returns before the drive check and the directory walk, so NUL is found in a
            // missing directory too; host_dir stays empty then.
            if (auto dev = device_from_name(t)) {
                p.device = dev;
                p.leaf = std::string(device_name(*dev));
                return out;
            }
            auto leaf = normalise_component(t, allow_wildcards, &p.leaf_wild);
            if (!leaf) {
                out.error = error::kFileNotFound;
                return out;
            }
            p.leaf = *leaf;
            continue;
        }
        auto dir = normalise_component(t, false);
        if (!dir) {
            out.error = error::kPathNotFound;
            return out;
        }
        p.dirs.push_back(*dir);
    }
    // This waits until the text has parsed, so a malformed path does not raise a critical error.
    if (std::uint16_t e = check_drive(m, r, p.drive, false, Area::kDirectory)) {
        out.error = e;
        return out;
    }
    d = drive_at(m, p.drive);
    // Each DOS name is swapped for the host's spelling, so DOCUME~1 may lead to "Documents and
    // Settings". The leaf is not looked up; whether it exists is for the caller to find out.
    for (const std::string& name : p.dirs) {
        auto e = find_entry(*d, p.host_dir, name);
        if (!e || !e->host.directory) {
            out.error = error::kPathNotFound;
            return out;
        }
        p.host_dir = join_host(p.host_dir, e->host.name);
    }
    return out;
}

}  // namespace keel::dos
