// DOS paths on host folders. A DOS path is parsed and clamped in DOS path
// space first (drive, current directory, "." and "..", which stay at the
// root), then each directory is looked up in the DOS view of its host
// directory, which the host folder resolves strictly beneath the drive.

#include "platform/dos/paths.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_set>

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

namespace {

// Gives a host name its DOS name: own, the DOS form of the host name when
// that is a valid 8.3 name (as dos_name_of_host gives it), else an alias.
void add_name(DirectoryNames& v, const std::string& host, const std::optional<std::string>& own) {
    if (v.dos_of.count(host)) return;
    if (const auto& name = own) {
        if (v.host_of.count(*name)) {
            v.shadowed[*name].insert(host);
        } else {
            v.host_of[*name] = host;
            v.dos_of[host] = *name;
        }
        return;
    }
    int n = 1;
    std::string alias = alias_of_host(host, n);
    while (v.host_of.count(alias) || v.retired.count(alias)) alias = alias_of_host(host, ++n);
    v.host_of[alias] = host;
    v.dos_of[host] = alias;
    v.aliases[alias] = host;
}

void add_name(DirectoryNames& v, const std::string& host) {
    add_name(v, host, dos_name_of_host(host));
}

// Sorts names in byte order. A name's first 16 bytes, padded with zeros,
// read as two big-endian numbers order as its text does (no name holds a
// 0), so only names that share those bytes are compared as texts.
void sort_names(std::vector<std::string>& names) {
    struct Keyed {
        std::uint64_t high, low;
        std::uint32_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::uint8_t bytes[16] = {};
        std::memcpy(bytes, names[i].data(), std::min(names[i].size(), sizeof bytes));
        std::uint64_t high = 0, low = 0;
        for (int b = 0; b < 8; ++b) {
            high = high << 8 | bytes[b];
            low = low << 8 | bytes[8 + b];
        }
        keys.push_back({high, low, static_cast<std::uint32_t>(i)});
    }
    std::sort(keys.begin(), keys.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return names[a.index] < names[b.index];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const Keyed& k : keys) sorted.push_back(std::move(names[k.index]));
    names = std::move(sorted);
}

void remove_name(DirectoryNames& v, const std::string& host) {
    auto it = v.dos_of.find(host);
    if (it == v.dos_of.end()) {
        if (auto name = dos_name_of_host(host))
            if (auto s = v.shadowed.find(*name);
                s != v.shadowed.end() && s->second.erase(host) && s->second.empty())
                v.shadowed.erase(s);
        return;
    }
    const std::string name = it->second;
    v.aliases.erase(name);
    v.retired.insert(name);
    v.host_of.erase(name);
    v.dos_of.erase(it);
    // The first shadowed host name takes the name it was waiting for.
    if (auto s = v.shadowed.find(name); s != v.shadowed.end()) {
        const std::string next = *s->second.begin();
        s->second.erase(s->second.begin());
        if (s->second.empty()) v.shadowed.erase(s);
        v.host_of[name] = next;
        v.dos_of[next] = name;
    }
}

// Deals the names of a directory as read now. Aliases dealt before keep
// their host names; a host name that is a valid 8.3 name takes it unless an
// alias or a name earlier in byte order holds it (then it is shadowed);
// every other name gets the first free alias, in byte order of the host
// names, so that the same directory always gets the same aliases from a
// fresh machine.
void deal(DirectoryNames& v, std::vector<std::string> names) {
    sort_names(names);
    // Names dealt before are looked for among the names now (the first
    // reading of a directory has none).
    if (!v.aliases.empty() || !v.host_of.empty()) {
        std::unordered_set<std::string> present(names.begin(), names.end());
        for (auto it = v.aliases.begin(); it != v.aliases.end();) {
            if (present.count(it->second)) {
                ++it;
                continue;
            }
            v.retired.insert(it->first);
            it = v.aliases.erase(it);
        }
        // A name that named a file now gone is never dealt as an alias again.
        for (const auto& [name, host] : v.host_of)
            if (!present.count(host)) v.retired.insert(name);
    }
    v.host_of.clear();
    v.dos_of.clear();
    v.shadowed.clear();
    v.host_of.reserve(names.size());
    v.dos_of.reserve(names.size());
    for (const auto& [alias, host] : v.aliases) {
        v.host_of[alias] = host;
        v.dos_of[host] = alias;
    }
    std::vector<const std::string*> need_alias;
    for (const std::string& h : names) {
        if (v.dos_of.count(h)) continue;
        if (auto own = dos_name_of_host(h))
            add_name(v, h, own);
        else
            need_alias.push_back(&h);
    }
    for (const std::string* h : need_alias) add_name(v, *h);
}

// The names of a directory as it stands: read again only when the
// directory has changed since they were read.
DirectoryNames* current_names(Drive& d, const std::string& host_dir) {
    if (!d.folder) return nullptr;
    // The stamp is taken before the names, so that a change made while
    // they are read shows as a change the next time.
    auto stamp = d.folder->stamp(host_dir);
    if (!stamp) return nullptr;
    DirectoryNames& v = d.names[{stamp->dev, stamp->ino}];
    if (v.current && v.stamp == *stamp) return &v;
    auto names = d.folder->names(host_dir);
    if (!names) return nullptr;
    deal(v, std::move(*names));
    v.stamp = *stamp;
    v.current = true;
    return &v;
}

// The names of a directory that DOS has just changed: they stay current
// when they were current before the change.
template <class F>
void after_change(Drive& d, const std::string& host_dir, F change) {
    if (!d.folder) return;
    auto stamp = d.folder->stamp(host_dir);
    if (!stamp) return;
    auto it = d.names.find({stamp->dev, stamp->ino});
    if (it == d.names.end() || !it->second.current) return;
    change(it->second);
    it->second.stamp = *stamp;
}

}  // namespace

DosEntry dos_entry(std::string dos, HostEntry h) {
    DosEntry e;
    e.dos = std::move(dos);
    e.attributes = dos_attributes(h);
    e.host = std::move(h);
    return e;
}

void name_added(Drive& d, const std::string& host_dir, const std::string& host_name) {
    after_change(d, host_dir, [&](DirectoryNames& v) { add_name(v, host_name); });
}

void name_removed(Drive& d, const std::string& host_dir, const std::string& host_name) {
    after_change(d, host_dir, [&](DirectoryNames& v) { remove_name(v, host_name); });
}

bool dos_listing(Drive& d, const std::string& host_dir,
                 const std::function<void(const std::string& dos, HostEntry& host)>& take,
                 std::size_t* expected) {
    DirectoryNames* v = current_names(d, host_dir);
    if (!v) return false;
    if (expected) *expected = v->dos_of.size();
    bool reread = false;
    return d.folder->visit(host_dir, [&](HostEntry& h) {
        // While no valid 8.3 name waits for its name, each is its own DOS
        // name, with no look-up.
        if (v->shadowed.empty())
            if (auto own = dos_name_of_host(h.name); own && v->aliases.count(*own) == 0) return take(*own, h);
        auto it = v->dos_of.find(h.name);
        if (it == v->dos_of.end() && !reread) {
            // Made since the names were read.
            reread = true;
            if (DirectoryNames* now = current_names(d, host_dir)) v = now;
            it = v->dos_of.find(h.name);
        }
        if (it != v->dos_of.end()) take(it->second, h);
    });
}

std::uint8_t dos_attributes(const HostEntry& h) {
    return static_cast<std::uint8_t>(h.attributes | (h.read_only ? attr::kReadOnly : 0) |
                                     (h.directory ? attr::kDirectory : 0));
}

std::vector<DosEntry> dos_view(Drive& d, const std::string& host_dir) {
    std::vector<DosEntry> out;
    dos_listing(d, host_dir,
                [&](const std::string& dos, HostEntry& h) { out.push_back(dos_entry(dos, std::move(h))); });
    std::sort(out.begin(), out.end(), [](const DosEntry& a, const DosEntry& b) { return a.dos < b.dos; });
    return out;
}

std::optional<DosEntry> find_entry(Drive& d, const std::string& host_dir, std::string_view dos_name) {
    DirectoryNames* v = current_names(d, host_dir);
    if (!v) return std::nullopt;
    auto it = v->host_of.find(std::string(dos_name));
    if (it == v->host_of.end()) return std::nullopt;
    auto h = d.folder->stat(join_host(host_dir, it->second));
    if (!h) return std::nullopt;
    return dos_entry(it->first, std::move(*h));
}

PathResult resolve(Machine& m, Registers& r, const std::string& text, bool allow_wildcards) {
    DosState& s = m.dos();
    PathResult out;
    Resolved& p = out.path;
    std::string_view rest = text;
    p.drive = s.current_drive;
    // A path that fills DOS's path buffer with no end in it is too long.
    if (text.size() >= kMaxPathBytes) {
        out.error = error::kPathNotFound;
        return out;
    }
    // A function that takes a path answers 3 for a drive that does not
    // exist; 15 is for the functions that take a drive number.
    if (rest.size() >= 2 && rest[1] == ':') {
        char letter = rest[0];
        if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) {
            out.error = error::kPathNotFound;
            return out;
        }
        p.drive = (letter & 0x1F) - 1;
        rest.remove_prefix(2);
    }
    Drive* d = drive_at(m, p.drive);
    if (!d) {
        out.error = error::kPathNotFound;
        return out;
    }
    std::vector<std::string> tokens;
    if (rest.empty() || !separator(rest[0])) {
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
            if (!last) {
                out.error = error::kPathNotFound;
                return out;
            }
            p.leaf_empty = true;
            continue;
        }
        if (t == "." || t == "..") {
            if (t == ".." && !p.dirs.empty()) p.dirs.pop_back();
            if (last) p.leaf_empty = true;
            continue;
        }
        if (last) {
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
    if (std::uint16_t e = check_drive(m, r, p.drive, false, Area::kDirectory)) {
        out.error = e;
        return out;
    }
    d = drive_at(m, p.drive);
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
