// Find first and find next (4Eh, 4Fh) with the disk transfer area. The
// first 21 bytes of the find-data block hold the search, as MS-DOS keeps it
// there, so that any number of blocks can walk directories at once:
//   0     drive (1 = A), 0 when the block holds no search
//   1-11  the pattern in FCB form
//   12    the search attribute
//   13-14 the position of the walk: the index of the next entry to look at
//   15-16 the directory, an index into DOS's table of searched directories
//   17-20 the walk, the serial of its snapshot
// The rest is the find-data layout of MS-DOS: attribute at 21, time at 22,
// date at 24, size at 26 and the NAME.EXT text at 30.
//
// Find-first takes a snapshot of the directory for its walk, and each
// find-next goes on from the position, filtering as it goes, so that a walk
// of n entries costs O(n) and a program that deletes or renames what it
// finds, or searches the same directory in between, skips nothing. The
// snapshots of the last kWalkCache walks are kept, the least recently used
// dropped first, and a find-first drops the walk its block held before.
// A walk whose snapshot was dropped goes on from its position in a new
// snapshot of the directory, as MS-DOS goes on from its entry index in the
// directory as it is then.

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/dos/critical.hpp"
#include "platform/dos/files.hpp"
#include "platform/dos/paths.hpp"
#include "platform/dos/services.hpp"
#include "platform/machine.hpp"

namespace keel::dos {
namespace {

constexpr std::uint16_t kDrive = 0, kPattern = 1, kSearchAttr = 12, kPosition = 13, kDirectory = 15,
                        kWalk = 17;
constexpr std::uint16_t kAttribute = 21, kTime = 22, kDate = 24, kSize = 26, kName = 30;
constexpr std::size_t kNameField = 13;
constexpr std::size_t kWalkCache = 16;
// The position is a word: a walk sees at most this many entries.
constexpr std::size_t kMaxWalkEntries = 0xFFFF;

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

// Sorts entries from first on by name. A name of at most 12 bytes, none of
// them 0, orders as its bytes padded with zeros to 16 and read as two
// big-endian numbers, which compare faster than the texts.
void sort_by_name(std::vector<SearchEntry>& entries, std::size_t first) {
    struct Keyed {
        std::uint64_t high, low;
        std::uint32_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(entries.size() - first);
    for (std::size_t i = first; i < entries.size(); ++i) {
        std::uint8_t bytes[16] = {};
        const std::string& name = entries[i].name;
        std::memcpy(bytes, name.data(), std::min<std::size_t>(name.size(), sizeof bytes));
        std::uint64_t high = 0, low = 0;
        for (int b = 0; b < 8; ++b) {
            high = high << 8 | bytes[b];
            low = low << 8 | bytes[8 + b];
        }
        keys.push_back({high, low, static_cast<std::uint32_t>(i)});
    }
    std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    });
    std::vector<SearchEntry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t i = 0; i < first; ++i) sorted.push_back(std::move(entries[i]));
    for (const Keyed& k : keys) sorted.push_back(std::move(entries[k.index]));
    entries = std::move(sorted);
}

// Every entry a search of the directory may see, in its stable order: the
// label in the root, "." and ".." in a subdirectory, then the directory's
// entries by name.
std::vector<SearchEntry> snapshot(Drive& d, const Resolved& p) {
    using Kind = SearchEntry::Kind;
    std::vector<SearchEntry> out;
    const bool root = p.dirs.empty();
    if (root && !d.setup.label.empty()) {
        SearchEntry e{Kind::kLabel, label_name(d.setup.label), label_fcb(d.setup.label), attr::kVolume, 0, 0};
        if (d.folder)
            if (auto h = d.folder->stat("")) e.mtime = h->mtime;
        out.push_back(std::move(e));
    }
    if (!root) {
        std::int64_t mtime = 0;
        if (d.folder)
            if (auto h = d.folder->stat(p.host_dir)) mtime = h->mtime;
        for (const char* dot : {".", ".."})
            out.push_back({Kind::kDot, dot, to_fcb(dot), attr::kDirectory, mtime, 0});
    }
    const std::size_t first = out.size();
    std::size_t expected = 0;
    dos_listing(
        d, p.host_dir,
        [&](const std::string& dos, HostEntry& h) {
            if (out.size() == first) out.reserve(first + expected);
            out.push_back({Kind::kEntry, dos, to_fcb(dos), dos_attributes(h), h.mtime, h.size});
        },
        &expected);
    sort_by_name(out, first);
    if (out.size() > kMaxWalkEntries) out.resize(kMaxWalkEntries);
    return out;
}

// DOS's selection: the volume-label bit alone finds only the label; the
// label otherwise when the bit is set, "." and ".." with the directory bit,
// and the entries by their attributes.
bool wanted(const SearchEntry& e, const Fcb11& pattern, std::uint8_t search) {
    using Kind = SearchEntry::Kind;
    if (e.kind == Kind::kLabel) {
        if (!(search & attr::kVolume)) return false;
    } else if (search == attr::kVolume) {
        return false;
    } else if (e.kind == Kind::kDot) {
        if (!(search & attr::kDirectory)) return false;
    } else if (!selected(e.attributes, search)) {
        return false;
    }
    return fcb_matches(pattern, e.fcb);
}

std::uint32_t linear(FarAddress a) {
    return (static_cast<std::uint32_t>(a.segment) << 4) + a.offset;
}

// Keeps a walk's snapshot, dropping the least recently used beyond the cache.
SearchWalk& keep_walk(DosState& s, SearchWalk walk) {
    if (s.search_walks.size() >= kWalkCache) {
        auto oldest =
            std::min_element(s.search_walks.begin(), s.search_walks.end(),
                             [](const SearchWalk& a, const SearchWalk& b) { return a.used < b.used; });
        s.search_walks.erase(oldest);
    }
    walk.used = ++s.walk_clock;
    s.search_walks.push_back(std::move(walk));
    return s.search_walks.back();
}

SearchWalk* walk_of(DosState& s, std::uint32_t serial) {
    if (serial == 0) return nullptr;
    for (SearchWalk& w : s.search_walks)
        if (w.serial == serial) return &w;
    return nullptr;
}

std::int64_t local_time(LocalOffsets& cache, std::int64_t epoch) {
    const std::int64_t block =
        epoch >= 0 ? epoch / LocalOffsets::kBlock : -((-epoch + 899) / LocalOffsets::kBlock);
    LocalOffsets::Slot& slot = cache.slots[static_cast<std::size_t>(block) % cache.slots.size()];
    if (slot.block != block) {
        const std::int64_t start = block * LocalOffsets::kBlock;
        slot = {block, epoch_to_local(start) - start};
    }
    return epoch + slot.offset;
}

void write_found(Machine& m, FarAddress dta, const SearchEntry& f) {
    Memory& mem = m.memory();
    std::uint16_t date = 0, time = 0;
    time_to_packed(local_time(m.dos().local_offsets, f.mtime), date, time);
    mem.write8(dta.segment, static_cast<std::uint16_t>(dta.offset + kAttribute), f.attributes);
    mem.write16(dta.segment, static_cast<std::uint16_t>(dta.offset + kTime), time);
    mem.write16(dta.segment, static_cast<std::uint16_t>(dta.offset + kDate), date);
    mem.write32(dta.segment, static_cast<std::uint16_t>(dta.offset + kSize),
                static_cast<std::uint32_t>(f.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : f.size));
    std::array<std::uint8_t, kNameField> name{};
    std::copy_n(f.name.begin(), std::min(f.name.size(), name.size()), name.begin());
    mem.write_block(dta.segment, static_cast<std::uint16_t>(dta.offset + kName), name);
}

// Looks for the next wanted entry of the walk from position on; writes it
// and the position after it.
void continue_search(Machine& m, Registers& r, SearchWalk& walk, const Fcb11& pattern, std::uint8_t search,
                     std::size_t position, std::uint16_t error_when_none) {
    FarAddress dta = m.dos().dta;
    const std::uint16_t at = static_cast<std::uint16_t>(dta.offset + kPosition);
    while (position < walk.entries.size() && !wanted(walk.entries[position], pattern, search)) ++position;
    if (position >= walk.entries.size()) {
        m.memory().write16(dta.segment, at, static_cast<std::uint16_t>(walk.entries.size()));
        return fail(m, r, error_when_none);
    }
    write_found(m, dta, walk.entries[position]);
    m.memory().write16(dta.segment, at, static_cast<std::uint16_t>(position + 1));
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
    DosState& s = m.dos();
    const std::uint8_t search = static_cast<std::uint8_t>(r.cx);
    PathResult res = resolve(m, r, read_asciz(m, r.ds, r.dx), true);
    if (res.error) return fail(m, r, res.error);
    Resolved& p = res.path;
    if (p.device) return fail(m, r, error::kFileNotFound);
    if (p.leaf_empty) return fail(m, r, error::kPathNotFound);
    const Fcb11 pattern = to_fcb(p.leaf);
    std::string dir = search_directory(p);
    std::uint16_t id = 0;
    while (id < s.search_dirs.size() && s.search_dirs[id] != dir) ++id;
    if (id == s.search_dirs.size()) s.search_dirs.push_back(dir);
    FarAddress dta = s.dta;
    // The walk this block held is over.
    std::erase_if(s.search_walks, [&](const SearchWalk& w) { return w.block == linear(dta); });
    if (++s.next_walk == 0) ++s.next_walk;
    SearchWalk& walk =
        keep_walk(s, SearchWalk{s.next_walk, linear(dta), 0, snapshot(*drive_at(m, p.drive), p)});
    Memory& mem = m.memory();
    mem.write8(dta.segment, static_cast<std::uint16_t>(dta.offset + kDrive),
               static_cast<std::uint8_t>(p.drive + 1));
    std::array<std::uint8_t, 11> stored;
    std::copy(pattern.begin(), pattern.end(), stored.begin());
    mem.write_block(dta.segment, static_cast<std::uint16_t>(dta.offset + kPattern), stored);
    mem.write8(dta.segment, static_cast<std::uint16_t>(dta.offset + kSearchAttr), search);
    mem.write16(dta.segment, static_cast<std::uint16_t>(dta.offset + kDirectory), id);
    mem.write32(dta.segment, static_cast<std::uint16_t>(dta.offset + kWalk), walk.serial);
    // MS-DOS answers 18 when a search finds nothing at all.
    continue_search(m, r, walk, pattern, search, 0, error::kNoMoreFiles);
}

void fn_4f_find_next(Machine& m, Registers& r) {
    DosState& s = m.dos();
    FarAddress dta = s.dta;
    Memory& mem = m.memory();
    const std::uint8_t drive = mem.read8(dta.segment, dta.offset);
    const std::uint16_t id = mem.read16(dta.segment, static_cast<std::uint16_t>(dta.offset + kDirectory));
    if (drive == 0 || id >= s.search_dirs.size() || s.search_dirs[id][0] != 'A' + drive - 1)
        return fail(m, r, error::kNoMoreFiles);
    std::array<std::uint8_t, 11> stored;
    mem.read_block(dta.segment, static_cast<std::uint16_t>(dta.offset + kPattern), stored);
    Fcb11 pattern;
    std::copy(stored.begin(), stored.end(), pattern.begin());
    const std::uint8_t search = mem.read8(dta.segment, static_cast<std::uint16_t>(dta.offset + kSearchAttr));
    const std::uint16_t position =
        mem.read16(dta.segment, static_cast<std::uint16_t>(dta.offset + kPosition));
    const std::uint32_t serial = mem.read32(dta.segment, static_cast<std::uint16_t>(dta.offset + kWalk));
    SearchWalk* walk = walk_of(s, serial);
    if (walk) {
        // The drive may have failed since the walk began.
        if (std::uint16_t e = check_drive(m, r, drive - 1, false, Area::kDirectory)) return fail(m, r, e);
        walk = walk_of(s, serial);  // int 24h may have searched too
    }
    if (!walk) {
        PathResult res = resolve(m, r, s.search_dirs[id], false);
        if (res.error) return fail(m, r, res.error == error::kPathNotFound ? error::kNoMoreFiles : res.error);
        if (++s.next_walk == 0) ++s.next_walk;
        walk = &keep_walk(s, SearchWalk{s.next_walk, 0, 0, snapshot(*drive_at(m, res.path.drive), res.path)});
        mem.write32(dta.segment, static_cast<std::uint16_t>(dta.offset + kWalk), walk->serial);
    }
    walk->block = linear(dta);
    walk->used = ++s.walk_clock;
    continue_search(m, r, *walk, pattern, search, position, error::kNoMoreFiles);
}

}  // namespace keel::dos
