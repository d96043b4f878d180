// Find first and find next (4Eh, 4Fh) with the disk transfer area. The
// first 21 bytes of the find-data block hold the search, so that any number
// of blocks can walk directories at once:
//   0     drive (1 = A), 0 when the block holds no search
//   1-11  the pattern in FCB form
//   12    the search attribute
//   13-14 the index of the next entry
//   15-16 the directory, an index into DOS's table of searched directories
// The rest is the find-data layout of MS-DOS: attribute at 21, time at 22,
// date at 24, size at 26 and the NAME.EXT text at 30.

#include "platform/dos/services.hpp"
#include "platform/machine.hpp"

namespace keel::dos {
namespace {

constexpr std::uint16_t kDrive = 0, kPattern = 1, kSearchAttr = 12, kNextIndex = 13, kDirectory = 15;
constexpr std::uint16_t kAttribute = 21, kTime = 22, kDate = 24, kSize = 26, kName = 30;
constexpr std::size_t kNameField = 13;

struct Found {
    std::string name;
    std::uint8_t attributes = 0;
    std::int64_t mtime = 0;  // host epoch seconds
    std::uint64_t size = 0;
};

std::string label_name(const std::string& label) {
    std::string l = label;
    for (char& c : l) c = static_cast<char>(upper_name_char(static_cast<std::uint8_t>(c)));
    if (l.size() <= 8) return l;
    return l.substr(0, 8) + "." + l.substr(8);
}

Fcb11 label_fcb(const std::string& label) {
    Fcb11 f;
    f.fill(' ');
    for (std::size_t i = 0; i < label.size() && i < f.size(); ++i)
        f[i] = static_cast<char>(upper_name_char(static_cast<std::uint8_t>(label[i])));
    return f;
}

// Every entry a search sees, in its stable order: the label, then "." and
// ".." in a subdirectory, then the directory's entries by name.
std::vector<Found> candidates(Drive& d, const Resolved& p, const std::vector<DosEntry>& view,
                              const Fcb11& pattern, std::uint8_t search) {
    std::vector<Found> out;
    const bool root = p.dirs.empty();
    if ((search & attr::kVolume) && root && !d.spec.label.empty() &&
        fcb_matches(pattern, label_fcb(d.spec.label))) {
        Found f;
        f.name = label_name(d.spec.label);
        f.attributes = attr::kVolume;
        if (auto e = d.folder->stat("")) f.mtime = e->mtime;
        out.push_back(f);
    }
    if (search == attr::kVolume) return out;
    if (!root && (search & attr::kDirectory)) {
        std::int64_t mtime = 0;
        if (auto e = d.folder->stat(p.host_dir)) mtime = e->mtime;
        for (const char* dot : {".", ".."})
            if (fcb_matches(pattern, to_fcb(dot))) out.push_back(Found{dot, attr::kDirectory, mtime, 0});
    }
    for (const DosEntry& e : view)
        if (selected(e.attributes, search) && fcb_matches(pattern, to_fcb(e.dos)))
            out.push_back(Found{e.dos, e.attributes, e.host.mtime, e.host.size});
    return out;
}

void write_found(Machine& m, FarAddress dta, const Found& f) {
    Memory& mem = m.memory();
    std::uint16_t date = 0, time = 0;
    time_to_packed(epoch_to_local(f.mtime), date, time);
    mem.write8(dta.segment, static_cast<std::uint16_t>(dta.offset + kAttribute), f.attributes);
    mem.write16(dta.segment, static_cast<std::uint16_t>(dta.offset + kTime), time);
    mem.write16(dta.segment, static_cast<std::uint16_t>(dta.offset + kDate), date);
    mem.write32(dta.segment, static_cast<std::uint16_t>(dta.offset + kSize),
                static_cast<std::uint32_t>(f.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : f.size));
    for (std::size_t i = 0; i < kNameField; ++i)
        mem.write8(dta.segment, static_cast<std::uint16_t>(dta.offset + kName + i),
                   i < f.name.size() ? static_cast<std::uint8_t>(f.name[i]) : 0);
}

// Finds the entry at index or later; writes it and the next index.
// The directory's entries come from the view its last find-first took, so
// that a program deleting or renaming what it finds does not make the walk
// skip entries.
void continue_search(Machine& m, Registers& r, const PathResult& res, std::uint16_t id, const Fcb11& pattern,
                     std::uint8_t search, std::uint16_t index, std::uint16_t first_error) {
    DosState& s = state(m);
    Drive& d = *drive_at(m, res.path.drive);
    std::vector<Found> all = candidates(d, res.path, s.search_views[id], pattern, search);
    if (index >= all.size()) return fail(r, first_error);
    FarAddress dta = s.dta;
    write_found(m, dta, all[index]);
    m.memory().write16(dta.segment, static_cast<std::uint16_t>(dta.offset + kNextIndex),
                       static_cast<std::uint16_t>(index + 1));
    succeed(r);
}

std::string search_directory(const Resolved& p) {
    std::string path(1, static_cast<char>('A' + p.drive));
    path += ":\\";
    for (const std::string& dir : p.dirs) path += dir + "\\";
    return path;
}

}  // namespace

void fn_4e_find_first(Machine& m, Registers& r) {
    DosState& s = state(m);
    const std::uint8_t search = static_cast<std::uint8_t>(r.cx);
    PathResult res = resolve(m, r, read_asciz(m, r.ds, r.dx), true);
    if (res.error) return fail(r, res.error);
    Resolved& p = res.path;
    if (p.device) return fail(r, error::kFileNotFound);
    if (p.leaf_empty) return fail(r, error::kPathNotFound);
    const Fcb11 pattern = to_fcb(p.leaf);
    std::string dir = search_directory(p);
    std::uint16_t id = 0;
    while (id < s.search_dirs.size() && s.search_dirs[id] != dir) ++id;
    if (id == s.search_dirs.size()) {
        s.search_dirs.push_back(dir);
        s.search_views.emplace_back();
    }
    s.search_views[id] = dos_view(*drive_at(m, p.drive), p.host_dir);
    FarAddress dta = s.dta;
    Memory& mem = m.memory();
    mem.write8(dta.segment, static_cast<std::uint16_t>(dta.offset + kDrive),
               static_cast<std::uint8_t>(p.drive + 1));
    for (std::uint16_t i = 0; i < 11; ++i)
        mem.write8(dta.segment, static_cast<std::uint16_t>(dta.offset + kPattern + i),
                   static_cast<std::uint8_t>(pattern[i]));
    mem.write8(dta.segment, static_cast<std::uint16_t>(dta.offset + kSearchAttr), search);
    mem.write16(dta.segment, static_cast<std::uint16_t>(dta.offset + kDirectory), id);
    mem.write16(dta.segment, static_cast<std::uint16_t>(dta.offset + kNextIndex), 0);
    // MS-DOS answers 18 when a search finds nothing at all.
    continue_search(m, r, res, id, pattern, search, 0, error::kNoMoreFiles);
}

void fn_4f_find_next(Machine& m, Registers& r) {
    DosState& s = state(m);
    FarAddress dta = s.dta;
    Memory& mem = m.memory();
    const std::uint8_t drive = mem.read8(dta.segment, dta.offset);
    const std::uint16_t id = mem.read16(dta.segment, static_cast<std::uint16_t>(dta.offset + kDirectory));
    if (drive == 0 || id >= s.search_dirs.size() || s.search_dirs[id][0] != 'A' + drive - 1)
        return fail(r, error::kNoMoreFiles);
    Fcb11 pattern;
    for (std::uint16_t i = 0; i < 11; ++i)
        pattern[i] =
            static_cast<char>(mem.read8(dta.segment, static_cast<std::uint16_t>(dta.offset + kPattern + i)));
    const std::uint8_t search = mem.read8(dta.segment, static_cast<std::uint16_t>(dta.offset + kSearchAttr));
    const std::uint16_t index = mem.read16(dta.segment, static_cast<std::uint16_t>(dta.offset + kNextIndex));
    PathResult res = resolve(m, r, s.search_dirs[id], false);
    if (res.error) return fail(r, res.error == error::kPathNotFound ? error::kNoMoreFiles : res.error);
    continue_search(m, r, res, id, pattern, search, index, error::kNoMoreFiles);
}

}  // namespace keel::dos
