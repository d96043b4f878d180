// The drive folder under random attack: random trees (files, folders,
// links in and out, relative, absolute, dangling and looping, a hard link
// to a file outside, FIFOs, sockets, names of any bytes, case and length,
// names that collide in 8.3) and random sequences of DOS file operations
// over them, by the names DOS lists and by others. After each sequence:
// nothing outside the folder changed (content, mode, time, extended
// attributes), every name the program saw still names the same host file,
// and every success DOS reported is there on the host.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "support.hpp"
#include "support/dos_fixture.hpp"

namespace keel::testing {
namespace {

namespace fs = std::filesystem;
using Inode = std::pair<std::uint64_t, std::uint64_t>;

constexpr int kRounds = 24;
constexpr int kOperations = 48;
constexpr unsigned kSeed = 26;
// A sequence that takes longer than this has hung (SIGALRM ends the test).
constexpr unsigned kHangSeconds = 60;
constexpr std::uint16_t kBuffer = 0xE800;  // DS:E800h, what writes send and reads fill

std::optional<Inode> inode_of(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
    return Inode{st.st_dev, st.st_ino};
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class SandboxProperty : public DosTest {
  protected:
    TempDir outer;
    fs::path drive = outer / "drive";
    std::mt19937 rng{kSeed};

    MachineConfig config() override {
        MachineConfig cfg = test_config();
        cfg.drives[2] = drive.string();
        return cfg;
    }
    void SetUp() override {
        fs::create_directory(drive);
        make_canaries();
        DosTest::SetUp();
    }

    // The DOS calls of the round, for the message of a failure.
    std::string trace;
    Registers dos_name(std::uint16_t ax, std::string_view name, std::uint16_t cx = 0) {
        const Registers r = DosTest::dos_name(ax, name, cx);
        char line[64];
        std::snprintf(line, sizeof line, "\n  %04X %04X ", ax, cx);
        trace += line + std::string(name) + (r.carry() ? " -> error " + std::to_string(r.ax) : " -> ok");
        return r;
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return pick(100) < percent; }

    // ---- the world outside the folder ----

    void make_canaries() {
        outer.write("canary/c1.txt", "first canary");
        outer.write("canary/c2.dat", std::string(300, 'c'));
        outer.write("canary/sub/c3", "third");
        ::chmod((outer / "canary/c2.dat").c_str(), 0600);
        const char value[] = "kept";
        (void)::setxattr((outer / "canary/c1.txt").c_str(), "user.keel", value, sizeof value, 0);
    }
    // Every entry outside the drive folder, by path.
    std::map<std::string, fuzz::FileState> outside() {
        std::map<std::string, fuzz::FileState> all;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(outer.path(), ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            if (it->path() == drive) {
                it.disable_recursion_pending();
                continue;
            }
            fuzz::FileState s = fuzz::file_state(it->path());
            if (fs::is_directory(it->symlink_status()))
                s.mtime_ns = 0;  // a folder's time moves with its entries
            all[fs::relative(it->path(), outer.path()).string()] = s;
        }
        return all;
    }

    // ---- a random tree in the folder ----

    struct HostFile {
        fs::path path;
        std::string bytes;
    };
    std::map<Inode, HostFile> files;  // what each regular file in the folder holds
    std::vector<fs::path> made;       // the regular files made, in order (inodes differ from run to run)
    // Files that two handles had open at once: each handle's writes may
    // reach the host in another order than the program made them, so the
    // test does not model their bytes.
    std::set<Inode> shared_files;
    // A write through a handle the test cannot map to a host file (a name
    // it did not list): the round's bytes are then not modelled.
    bool unmodelled_write = false;

    std::string random_name() {
        static constexpr const char* kFamilies[] = {
            "Long File Name", "longfilename", "LONGFI~1.TXT", "report.text", "Report.Text", "a.b.c.d", "x",
            "readme"};
        std::string name;
        switch (pick(5)) {
            case 0:  // any bytes but the separator and NUL
                for (int i = 1 + pick(24); i > 0; --i) name += static_cast<char>(1 + pick(255));
                std::replace(name.begin(), name.end(), '/', '_');
                break;
            case 1:
                name = kFamilies[pick(std::size(kFamilies))] + std::to_string(pick(12));
                break;
            case 2:
                name = std::string(kFamilies[pick(std::size(kFamilies))]) + (chance(50) ? ".TXT" : ".txt");
                break;
            case 3:
                name = std::string(1 + pick(60), static_cast<char>('a' + pick(3)));
                break;
            default:
                name = "F" + std::to_string(pick(100)) + ".DAT";
                break;
        }
        if (name == "." || name == "..") name += "_";
        return name;
    }

    void make_entry(const fs::path& dir, int depth) {
        const fs::path p = dir / random_name();
        if (fs::exists(fs::symlink_status(p))) return;
        const int kind = pick(100);
        if (kind < 45) {
            std::string bytes = "id " + std::to_string(files.size()) + ":";
            for (int i = pick(100); i > 0; --i) bytes += static_cast<char>(pick(256));
            std::ofstream(p, std::ios::binary) << bytes;
            if (chance(15)) ::chmod(p.c_str(), 0444);
            if (auto id = inode_of(p)) files[*id] = HostFile{p, bytes};
            made.push_back(p);
        } else if (kind < 58 && depth < 2) {
            fs::create_directory(p);
            for (int i = pick(5); i > 0; --i) make_entry(p, depth + 1);
        } else if (kind < 82) {
            static constexpr const char* kTargets[] = {
                "../canary/c1.txt", "../../canary/c1.txt", "nowhere", "..", ".", "../canary", "../drive"};
            std::string target;
            switch (pick(5)) {
                case 0:
                    target = kTargets[pick(std::size(kTargets))];
                    break;
                case 1:
                    target = (outer / "canary/c2.dat").string();
                    break;  // absolute, outside
                case 2:
                    target = (drive / "F1.DAT").string();
                    break;  // absolute, inside
                case 3:
                    target = p.filename().string();
                    break;  // itself
                default:
                    if (!made.empty()) target = fs::relative(made[pick(made.size())], dir).string();
                    break;
            }
            ::symlink(target.c_str(), p.c_str());
        } else if (kind < 88) {
            ::link((outer / "canary/c1.txt").c_str(), p.c_str());
        } else if (kind < 94) {
            ::mkfifo(p.c_str(), 0644);
        } else {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            const std::string path = p.string();
            if (s >= 0 && path.size() < sizeof a.sun_path) {
                std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
                (void)::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
            }
            if (s >= 0) ::close(s);
        }
    }

    void make_tree() {
        fuzz::empty_folder(drive);
        files.clear();
        made.clear();
        shared_files.clear();
        unmodelled_write = false;
        for (int i = 4 + pick(12); i > 0; --i) make_entry(drive, 0);
        reboot(config());
    }

    // ---- what DOS shows ----

    // Each regular file's DOS path ("SUB\NAME.EXT") as find lists it, and
    // each folder's.
    std::vector<std::string> seen_files, seen_folders;
    std::map<std::string, Inode> names;  // a listed name and the host file it opened to

    void list(const std::string& folder, int depth) {
        Registers r = dos_name(0x4E00, folder.empty() ? "*.*" : folder + "\\*.*", 0x16);
        std::vector<std::pair<std::string, std::uint8_t>> found;
        while (!r.carry() && found.size() < 200) {
            const std::uint16_t dta = 0x80;
            found.emplace_back(read_text(layout::kPspSegment, dta + 30, 13),
                               m->memory().read8(layout::kPspSegment, dta + 21));
            r = call_int(0x21, {0x4F00});
        }
        for (const auto& [name, attributes] : found) {
            if (name == "." || name == "..") continue;
            const std::string path = folder.empty() ? name : folder + "\\" + name;
            if (attributes & 0x10) {
                seen_folders.push_back(path);
                if (depth < 3) list(path, depth + 1);
            } else {
                seen_files.push_back(path);
            }
        }
    }

    // The host file a DOS name opens: found by its bytes, each file's
    // being its own from the "id N:" at its start.
    std::optional<Inode> opens_to(const std::string& name) {
        Registers r = dos_name(0x3D00, name);
        if (r.carry()) return std::nullopt;
        const std::string bytes = read_all(r.ax);
        close(r.ax);
        for (const auto& [id, f] : files)
            if (f.bytes == bytes) return id;
        return Inode{0, 0};
    }
    std::string read_all(std::uint16_t handle) {
        std::string out;
        for (;;) {
            Registers r = call_int(0x21, {0x3F00, handle, 0x400, kBuffer});
            if (r.carry() || r.ax == 0) return out;
            for (std::uint16_t i = 0; i < r.ax; ++i)
                out += static_cast<char>(m->memory().read8(kData, static_cast<std::uint16_t>(kBuffer + i)));
        }
    }

    // ---- the host side ----

    // Every entry in the folder (links themselves, not followed).
    struct Entry {
        Inode id;
        bool directory;
        bool operator==(const Entry&) const = default;
    };
    std::map<fs::path, Entry> entries() {
        std::map<fs::path, Entry> all;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(drive, ec); !ec && it != fs::end(it);
             it.increment(ec))
            if (auto id = inode_of(it->path()))
                all[it->path()] = {*id, fs::is_directory(it->symlink_status())};
        return all;
    }
    // What one operation changed: the entries gone and the entries new.
    struct Change {
        std::vector<std::pair<fs::path, Entry>> gone, made;
    };
    // A folder's entries go and come with it: only the topmost of each
    // count, though every one is noted as moved.
    static Change change(const std::map<fs::path, Entry>& before, const std::map<fs::path, Entry>& after) {
        Change c;
        for (const auto& e : before)
            if (auto it = after.find(e.first); it == after.end() || !(it->second == e.second))
                c.gone.push_back(e);
        for (const auto& e : after)
            if (auto it = before.find(e.first); it == before.end() || !(it->second == e.second))
                c.made.push_back(e);
        return c;
    }
    static std::vector<std::pair<fs::path, Entry>> topmost(
        const std::vector<std::pair<fs::path, Entry>>& list) {
        std::vector<std::pair<fs::path, Entry>> top;
        for (const auto& e : list) {
            bool inside = false;
            for (const auto& f : list)
                if (f.first != e.first && e.first.string().rfind(f.first.string() + "/", 0) == 0)
                    inside = true;
            if (!inside) top.push_back(e);
        }
        return top;
    }
    static std::string describe(const Change& c) {
        std::string s;
        for (const auto& e : c.gone) s += "\n  gone " + e.first.string();
        for (const auto& e : c.made) s += "\n  made " + e.first.string();
        return s;
    }
    // Every file under the temporary folder that holds these bytes.
    std::string where(const std::string& bytes) {
        std::string found;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(outer.path(), ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            if (!fs::is_regular_file(it->symlink_status())) continue;
            std::ifstream in(it->path(), std::ios::binary);
            if (std::string(std::istreambuf_iterator<char>(in), {}) == bytes)
                found += "\n  found in " + it->path().string();
        }
        return found;
    }
    void note_moved(const Change& c) {
        for (const auto& e : c.gone) moved.insert(e.second.id);
    }

    // Where each regular file is now.
    void find_files() {
        for (const auto& [path, e] : entries())
            if (auto it = files.find(e.id);
                it != files.end() && !e.directory && fs::is_regular_file(fs::symlink_status(path)))
                it->second.path = path;
    }

    // ---- the operations ----

    struct Open {
        std::uint16_t handle;
        std::optional<Inode> file;  // the host file, when the test knows it
        std::uint32_t position = 0;
    };
    std::vector<Open> open_files;
    std::set<Inode> moved;  // renamed or deleted: their old names may name nothing
    int created = 0;

    std::string any_name() {
        switch (pick(6)) {
            case 0:
            case 1:
                if (!seen_files.empty()) return seen_files[pick(seen_files.size())];
                [[fallthrough]];
            case 2:
                if (!seen_folders.empty())
                    return seen_folders[pick(seen_folders.size())] +
                           (chance(50) ? "\\NEW" + std::to_string(pick(9)) + ".TXT" : "");
                [[fallthrough]];
            case 3:
                return "NEW" + std::to_string(pick(9)) + (chance(50) ? ".TXT" : "");
            case 4: {
                static constexpr const char* kOdd[] = {"..\\canary\\c1.txt",
                                                       "C:\\..\\CANARY\\C1.TXT",
                                                       "\\..\\..\\canary",
                                                       "*.*",
                                                       "LONGFI~1.TXT",
                                                       "C:\\",
                                                       "A:\\X",
                                                       "C:\\SUB\\..\\..\\X",
                                                       ""};
                return kOdd[pick(std::size(kOdd))];
            }
            default:
                return random_name();
        }
    }

    void operate() {
        switch (pick(11)) {
            case 0:
            case 1: {  // open
                const std::string name = any_name();
                const std::uint8_t mode = static_cast<std::uint8_t>(pick(3));
                Registers r = dos_name(static_cast<std::uint16_t>(0x3D00 | mode), name);
                if (!r.carry()) {
                    std::optional<Inode> file;
                    if (auto it = names.find(name); it != names.end() && !moved.count(it->second))
                        file = it->second;
                    note_open(file);
                    open_files.push_back({r.ax, file});
                }
                break;
            }
            case 2: {  // create, or create new: the file is found on the host by what is written to it
                const std::string name = any_name();
                Registers r = dos_name(chance(50) ? 0x5B00 : 0x3C00, name, 0);
                if (r.carry()) break;
                const std::string tag = "new " + std::to_string(created++) + ":";
                for (std::size_t i = 0; i < tag.size(); ++i)
                    m->memory().write8(kData, static_cast<std::uint16_t>(kBuffer + i),
                                       static_cast<std::uint8_t>(tag[i]));
                Registers w = call_int(0x21, {0x4000, r.ax, static_cast<std::uint16_t>(tag.size()), kBuffer});
                ASSERT_FALSE(w.carry()) << "a file just created cannot be written: " << name;
                // What DOS buffers reaches the host at a commit.
                ASSERT_FALSE(call_int(0x21, {0x6800, r.ax}).carry()) << "commit of " << name;
                std::optional<Inode> id;
                for (const auto& [path, e] : entries()) {
                    if (e.directory || !fs::is_regular_file(fs::symlink_status(path))) continue;
                    std::ifstream in(path, std::ios::binary);
                    if (std::string(std::istreambuf_iterator<char>(in), {}) == tag) {
                        id = e.id;
                        files[e.id] = HostFile{path, tag};
                    }
                }
                ASSERT_TRUE(id) << "created " << name << " but no host file holds what was written" << trace
                                << where(tag);
                note_open(id);
                open_files.push_back({r.ax, id, static_cast<std::uint32_t>(tag.size())});
                break;
            }
            case 3:
            case 4: {  // write
                if (open_files.empty()) break;
                Open& f = open_files[pick(open_files.size())];
                const std::uint16_t count = static_cast<std::uint16_t>(pick(80));
                std::string bytes;
                for (std::uint16_t i = 0; i < count; ++i) {
                    bytes += static_cast<char>(pick(256));
                    m->memory().write8(kData, static_cast<std::uint16_t>(kBuffer + i),
                                       static_cast<std::uint8_t>(bytes[i]));
                }
                Registers r = call_int(0x21, {0x4000, f.handle, count, kBuffer});
                if (r.carry()) break;
                ASSERT_EQ(r.ax, count) << "a short write to a disk file";
                if (!f.file && count) unmodelled_write = true;
                if (f.file && files.count(*f.file)) {
                    std::string& model = files[*f.file].bytes;
                    if (count == 0) {
                        model.resize(f.position);  // a write of nothing truncates
                    } else {
                        if (model.size() < f.position + count) model.resize(f.position + count, '\0');
                        model.replace(f.position, count, bytes);
                    }
                }
                f.position += r.ax;
                break;
            }
            case 5: {  // read: what comes back is what the file holds
                if (open_files.empty()) break;
                Open& f = open_files[pick(open_files.size())];
                Registers r =
                    call_int(0x21, {0x3F00, f.handle, static_cast<std::uint16_t>(pick(120)), kBuffer});
                if (r.carry()) break;
                if (f.file && files.count(*f.file) && !shared_files.count(*f.file) && !unmodelled_write) {
                    const std::string& model = files[*f.file].bytes;
                    std::string got;
                    for (std::uint16_t i = 0; i < r.ax; ++i)
                        got += static_cast<char>(
                            m->memory().read8(kData, static_cast<std::uint16_t>(kBuffer + i)));
                    ASSERT_EQ(got, model.substr(std::min<std::size_t>(f.position, model.size()), r.ax));
                }
                f.position += r.ax;
                break;
            }
            case 6: {  // seek from the start
                if (open_files.empty()) break;
                Open& f = open_files[pick(open_files.size())];
                const std::uint16_t to = static_cast<std::uint16_t>(pick(150));
                Registers r = call_int(0x21, {0x4200, f.handle, 0, to});
                if (!r.carry()) f.position = to;
                break;
            }
            case 7: {  // close
                if (open_files.empty()) break;
                const std::size_t i = pick(open_files.size());
                call_int(0x21, {0x3E00, open_files[i].handle});
                open_files.erase(open_files.begin() + static_cast<long>(i));
                break;
            }
            case 8: {  // rename: one entry goes and one comes, the same host file, by the new name
                const std::string from = any_name(), to = "REN" + std::to_string(pick(20)) + ".TXT";
                const auto before = entries();
                Registers r = call_int(0x21, {.ax = 0x5600, .dx = text(from), .di = text(to)});
                trace += "\n  rename " + from + " " + to + (r.carry() ? " -> error" : " -> ok");
                const Change all = change(before, entries());
                if (r.carry()) {
                    ASSERT_TRUE(all.gone.empty() && all.made.empty())
                        << "a failed rename of " << from << " changed the folder";
                    break;
                }
                note_moved(all);
                const Change c{topmost(all.gone), topmost(all.made)};
                ASSERT_EQ(c.gone.size(), 1u) << "rename " << from << " to " << to << describe(c);
                ASSERT_EQ(c.made.size(), 1u) << "rename " << from << " to " << to;
                EXPECT_EQ(c.gone[0].second, c.made[0].second)
                    << "renamed " << from << " is another host file";
                EXPECT_EQ(upper(c.made[0].first.filename().string()), to);
                if (auto it = names.find(from); it != names.end()) moved.insert(it->second);
                find_files();
                break;
            }
            case 9:
            case 10: {  // delete a file, make or remove a folder: one entry goes or comes
                const std::string name = chance(30) ? "DIR" + std::to_string(pick(5)) : any_name();
                const std::uint16_t ax = pick(2) ? 0x4100 : chance(60) ? 0x3900 : 0x3A00;
                const auto before = entries();
                Registers r = dos_name(ax, name);
                const Change all = change(before, entries());
                if (r.carry()) {
                    ASSERT_TRUE(all.gone.empty() && all.made.empty())
                        << "a failed call on " << name << " changed the folder";
                    break;
                }
                note_moved(all);
                const Change c{topmost(all.gone), topmost(all.made)};
                if (ax == 0x3900) {
                    ASSERT_TRUE(c.gone.empty() && c.made.size() == 1 && c.made[0].second.directory)
                        << "made " << name;
                } else {
                    ASSERT_TRUE(c.made.empty() && c.gone.size() == 1) << "removed " << name;
                    EXPECT_EQ(c.gone[0].second.directory, ax == 0x3A00) << name;
                    if (auto it = names.find(name); it != names.end()) moved.insert(it->second);
                }
                break;
            }
            default: {  // attributes and times
                const std::string name = any_name();
                if (chance(50)) {
                    const std::uint16_t attributes = static_cast<std::uint16_t>(pick(8) & 0x07);
                    Registers r = dos_name(0x4301, name, attributes);
                    if (r.carry()) break;
                    if (auto it = names.find(name); it != names.end() && !moved.count(it->second)) {
                        const fs::path& host = files[it->second].path;
                        const bool writable =
                            (fs::status(host).permissions() & fs::perms::owner_write) != fs::perms::none;
                        EXPECT_EQ(writable, !(attributes & 0x01)) << "attributes of " << name;
                    }
                } else if (!open_files.empty()) {
                    const Open& f = open_files[pick(open_files.size())];
                    const auto time = static_cast<std::uint16_t>(pick(0xBF7F));
                    const auto date =
                        static_cast<std::uint16_t>(((0x2000 + pick(0x1000)) & ~0x1F) | (1 + pick(28)));
                    Registers r = call_int(0x21, {0x5701, f.handle, time, date});
                    if (r.carry()) break;
                    Registers got = call_int(0x21, {0x5700, f.handle});
                    EXPECT_FALSE(got.carry());
                }
                break;
            }
        }
    }

    void note_open(const std::optional<Inode>& file) {
        if (!file) return;
        for (const Open& o : open_files)
            if (o.file == file) shared_files.insert(*file);
    }

    void close_all() {
        for (const Open& f : open_files) call_int(0x21, {0x3E00, f.handle});
        open_files.clear();
    }
};

TEST_F(SandboxProperty, RandomOperationsStayInsideTheFolderAndDoWhatTheySay) {
    const auto before = outside();
    ASSERT_FALSE(before.empty());
    ::alarm(kHangSeconds);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        make_tree();
        trace.clear();
        seen_files.clear(), seen_folders.clear(), names.clear(), moved.clear();
        list("", 0);
        for (const std::string& name : seen_files) {
            const auto id = opens_to(name);
            ASSERT_TRUE(id) << name << " is listed but does not open";
            if (id->first || id->second) names[name] = *id;
        }
        for (int i = 0; i < kOperations; ++i) {
            operate();
            if (HasFatalFailure()) return (void)::alarm(0);
        }
        close_all();
        ASSERT_EQ(outside(), before) << "something outside the folder changed";
        // Every host file holds what DOS said it wrote, and every name the
        // program saw whose file it did not move names that file still.
        for (const auto& [id, f] : files) {
            if (unmodelled_write || inode_of(f.path) != id || shared_files.count(id)) continue;
            std::ifstream in(f.path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), f.bytes) << f.path;
        }
        for (const auto& [name, id] : names) {
            if (!unmodelled_write && !moved.count(id) && !shared_files.count(id) &&
                inode_of(files[id].path) == id) {
                EXPECT_EQ(opens_to(name), id) << name << " names another host file now" << trace;
            }
        }
    }
    ::alarm(0);
}

}  // namespace
}  // namespace keel::testing
