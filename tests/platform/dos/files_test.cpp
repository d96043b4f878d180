#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>

#include <cstring>

#include "support/dos_fixture.hpp"

namespace keel::testing {
namespace {

namespace fs = std::filesystem;

// What function 59h tells with each error: class (BH), suggested action
// (BL) and locus (CH), as the MS-DOS Programmer's Reference lists them.
struct ErrorClass {
    std::uint16_t error;
    std::uint8_t error_class, action, locus;
};
constexpr ErrorClass kErrorClasses[] = {
    {1, 7, 4, 1}, {2, 8, 3, 2}, {3, 8, 3, 2}, {5, 3, 3, 2}, {6, 7, 4, 1}, {12, 7, 4, 1}, {15, 8, 3, 2},
};

class FilesTest : public DosTest {
  protected:
    // Function 59h names this error with its class, action and locus.
    void expect_extended_error(std::uint16_t error, const char* what) {
        Registers e = call_int(0x21, {0x5900});
        EXPECT_EQ(e.ax, error) << what;
        for (const ErrorClass& k : kErrorClasses)
            if (k.error == error) {
                EXPECT_EQ(e.bh(), k.error_class) << what;
                EXPECT_EQ(e.bl(), k.action) << what;
                EXPECT_EQ(e.ch(), k.locus) << what;
            }
    }
};

TEST_F(FilesTest, CreateWriteSeekReadClose) {
    std::uint16_t h = create("c:\\data.txt");
    EXPECT_GE(h, 5);
    EXPECT_EQ(write(h, "hello world"), 11);
    Registers r = call_int(0x21, {0x4200, h, 0, 6});  // from the start
    EXPECT_EQ(r.ax, 6);
    EXPECT_EQ(read(h, 100), "world");
    r = call_int(0x21, {0x4202, h, 0xFFFF, 0xFFFB});  // 5 back from the end
    EXPECT_EQ(r.ax, 6);
    EXPECT_EQ(r.dx, 0);
    EXPECT_EQ(read(h, 2), "wo");
    r = call_int(0x21, {0x4201, h, 0, 1});
    EXPECT_EQ(r.ax, 9);
    close(h);
    // Names created from DOS are upper-case on the host.
    EXPECT_EQ(c.read("DATA.TXT"), "hello world");
    EXPECT_FALSE(fs::exists(c / "data.txt"));
}

// Memory that is not plain RAM: every byte goes through the device.
struct DevicePage final : MemoryDevice {
    std::array<std::uint8_t, Memory::kPageSize> bytes{};
    std::uint8_t read(std::uint32_t a) override { return bytes[a & (Memory::kPageSize - 1)]; }
    void write(std::uint32_t a, std::uint8_t v) override { bytes[a & (Memory::kPageSize - 1)] = v; }
    std::uint8_t peek(std::uint32_t a) const override { return bytes[a & (Memory::kPageSize - 1)]; }
};

// Reads and writes reach memory as the program addresses it: wrapping
// inside the segment and the address space, and through device pages.
TEST_F(FilesTest, ReadAndWriteBlocksThatWrapOrTouchDevicePages) {
    constexpr std::uint32_t kDevice = 0x90000;  // RAM below it
    DevicePage page;
    m->memory().map_device(kDevice, Memory::kPageSize, &page);
    std::string bytes(300, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    c.write("SOURCE.DAT", bytes);
    struct Case {
        const char* what;
        std::uint16_t seg, off, count;
    };
    const Case cases[] = {
        {"across the end of the segment", 0x2000, 0xFF80, 300},
        {"from RAM into a device page", 0x8FF0, 0x0080, 300},
        {"inside a device page", 0x9000, 0x0100, 300},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::uint16_t h = open("SOURCE.DAT", 0);
        Registers r = call_int(0x21, {.ax = 0x3F00, .bx = h, .cx = k.count, .dx = k.off, .ds = k.seg});
        ASSERT_FALSE(r.carry());
        EXPECT_EQ(r.ax, k.count);
        close(h);
        std::string seen;
        for (std::uint16_t i = 0; i < k.count; ++i)
            seen += static_cast<char>(m->memory().read8(k.seg, static_cast<std::uint16_t>(k.off + i)));
        EXPECT_EQ(seen, bytes);
        h = create("COPY.DAT");
        r = call_int(0x21, {.ax = 0x4000, .bx = h, .cx = k.count, .dx = k.off, .ds = k.seg});
        ASSERT_FALSE(r.carry());
        EXPECT_EQ(r.ax, k.count);
        close(h);
        EXPECT_EQ(c.read("COPY.DAT"), bytes);
    }
    EXPECT_EQ(page.bytes[0x100], static_cast<std::uint8_t>(bytes[0]));  // the device itself holds them
    // Writing from the end of the address space, the BIOS ROM and then the
    // vector table at 0000:0000.
    std::string top;
    for (std::uint16_t i = 0; i < 16; ++i)
        top += static_cast<char>(m->memory().read8(0xFFFF, static_cast<std::uint16_t>(0x0008 + i)));
    std::uint16_t out = create("TOP.DAT");
    Registers w = call_int(0x21, {.ax = 0x4000, .bx = out, .cx = 16, .dx = 0x0008, .ds = 0xFFFF});
    EXPECT_EQ(w.ax, 16);
    close(out);
    EXPECT_EQ(c.read("TOP.DAT"), top);
    // A read that meets the end of the file stops there.
    std::uint16_t h = open("SOURCE.DAT", 0);
    call_int(0x21, {0x4200, h, 0, 290});
    EXPECT_EQ(read(h, 0xFFFF), bytes.substr(290));
    close(h);
    m->memory().map_ram(kDevice, Memory::kPageSize, m->memory().storage(kDevice));
}

TEST_F(FilesTest, WriteOfNoBytesSetsTheLength) {
    c.write("F.DAT", "0123456789");
    std::uint16_t h = open("F.DAT");
    call_int(0x21, {0x4200, h, 0, 4});
    EXPECT_EQ(call_int(0x21, {0x4000, h, 0, 0}).ax, 0);
    close(h);
    EXPECT_EQ(c.read("F.DAT"), "0123");
}

TEST_F(FilesTest, NamesMatchHostNamesWithoutCase) {
    c.write("ReadMe.Txt", "mixed");
    std::uint16_t h = open("readme.TXT", 0);
    EXPECT_EQ(read(h, 10), "mixed");
    close(h);
    // Two host names that differ only in case: every function sees the
    // first in byte order, and after it is deleted the other one.
    c.write("CASE.TXT", "upper");
    c.write("case.txt", "lower");
    h = open("Case.Txt", 0);
    EXPECT_EQ(read(h, 10), "upper");
    close(h);
    EXPECT_EQ(err(dos_name(0x4100, "case.txt")), 0);
    EXPECT_FALSE(fs::exists(c / "CASE.TXT"));
    EXPECT_TRUE(fs::exists(c / "case.txt"));
    h = open("CASE.TXT", 0);
    EXPECT_EQ(read(h, 10), "lower");
    close(h);
}

TEST_F(FilesTest, ErrorsAsDosGivesThem) {
    c.write("RO.TXT", "x");
    fs::permissions(c / "RO.TXT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_directory(c / "SUB");
    struct Case {
        const char* what;
        std::uint16_t ax;
        const char* name;
        std::uint16_t error;
    };
    for (Case k : {
             Case{"open missing", 0x3D00, "NONE.TXT", 2},
             Case{"open in a missing directory", 0x3D00, "NODIR\\A.TXT", 3},
             Case{"open on a missing drive", 0x3D00, "Q:\\A.TXT", 3},
             Case{"open on a bad drive letter", 0x3D00, "1:\\A.TXT", 3},
             Case{"create on a missing drive", 0x3C00, "Q:X.TXT", 3},
             Case{"delete on a missing drive", 0x4100, "Q:\\X.TXT", 3},
             Case{"open a directory", 0x3D00, "SUB", 5},
             Case{"open read-only for writing", 0x3D01, "RO.TXT", 5},
             Case{"open with a bad access", 0x3D03, "RO.TXT", 12},
             Case{"open with a bad sharing mode", 0x3D70, "RO.TXT", 12},
             Case{"open a wildcard", 0x3D00, "*.TXT", 2},
             Case{"open a bad character", 0x3D00, "A|B.TXT", 2},
             Case{"open a bad directory name", 0x3D00, "A<B\\C.TXT", 3},
             Case{"create a bad character", 0x3C00, "A<B.TXT", 3},
             Case{"create over a directory", 0x3C00, "SUB", 5},
             Case{"create over a read-only file", 0x3C00, "RO.TXT", 5},
             Case{"create in a missing directory", 0x3C00, "NODIR\\A.TXT", 3},
             Case{"delete missing", 0x4100, "NONE.TXT", 2},
             Case{"delete read-only", 0x4100, "RO.TXT", 5},
             Case{"delete a directory", 0x4100, "SUB", 5},
             Case{"make an existing directory", 0x3900, "SUB", 5},
             Case{"remove a missing directory", 0x3A00, "NODIR", 3},
             Case{"change to a missing directory", 0x3B00, "NODIR", 3},
             Case{"change to a file", 0x3B00, "RO.TXT", 3},
             Case{"attributes of a missing file", 0x4300, "NONE.TXT", 2},
         }) {
        EXPECT_EQ(err(dos_name(k.ax, k.name)), k.error) << k.what;
        expect_extended_error(k.error, k.what);
    }
    // A path longer than DOS's 128-byte buffer is not cut to fit.
    const std::string long_path = std::string(124, 'L') + ".TXT";
    EXPECT_EQ(err(dos_name(0x3C00, long_path)), 3);
    EXPECT_EQ(err(dos_name(0x3C00, "\\" + long_path)), 3);
    EXPECT_EQ(std::distance(fs::directory_iterator(c.path()), fs::directory_iterator()), 2);
    EXPECT_EQ(err(call_int(0x21, {0x3E00, 19})), 6);
    expect_extended_error(6, "close");
    EXPECT_EQ(err(call_int(0x21, {0x3F00, 200, 1, 0})), 6);
    expect_extended_error(6, "read");
    std::uint16_t h = open("RO.TXT", 0);
    EXPECT_EQ(err(call_int(0x21, {0x4000, h, 1, text("y")})), 5);  // written through a read-only handle
    expect_extended_error(5, "write");
    EXPECT_EQ(err(call_int(0x21, {0x4203, h})), 1);
    expect_extended_error(1, "seek");
    // A call that succeeds leaves the last error as it was.
    close(h);
    expect_extended_error(1, "after a close");
}

// The last error survives the calls that succeed and is the newest one's:
// an FCB rename's AL = FFh, a printer's fault on its character device.
TEST_F(FilesTest, ExtendedErrorOfCallsWithoutCarry) {
    std::uint16_t fcb = text(std::string("\0NONE    TXT") + std::string(5, '\0') + "NEW     TXT");
    m->memory().write8(kData, fcb, 0);
    EXPECT_EQ(call_int(0x21, {0x1700, 0, 0, fcb}).al(), 0xFF);
    expect_extended_error(2, "FCB rename");
    bios().printer_status = 0x20 | 0x10;  // out of paper
    EXPECT_EQ(err(call_int(0x21, {0x4000, 4, 1, text("p")})), 28);
    Registers e = call_int(0x21, {0x5900});
    EXPECT_EQ(e.ax, 28);
    EXPECT_EQ(e.bh(), 2);  // temporary
    EXPECT_EQ(e.bl(), 7);  // retry after the user acts
    EXPECT_EQ(e.ch(), 4);  // a character device
}

TEST_F(FilesTest, ComponentsAreCutTo83) {
    close(create("VeryLongName.Text"));
    EXPECT_TRUE(fs::exists(c / "VERYLONG.TEX"));
    close(open("verylongnamexyz.texas"));
}

TEST_F(FilesTest, JobFileTableAndSystemLimits) {
    c.write("A.TXT", "a");
    std::vector<std::uint16_t> handles;
    for (;;) {
        Registers r = dos_name(0x3D00, "A.TXT");
        if (r.carry()) {
            EXPECT_EQ(r.ax, 4);
            break;
        }
        handles.push_back(r.ax);
    }
    EXPECT_EQ(handles.size(), 15u);  // 20 handles, 5 standard
    EXPECT_EQ(err(call_int(0x21, {0x4500, handles[0]})), 4);
    close(handles.back());
    EXPECT_FALSE(call_int(0x21, {0x4500, handles[0]}).carry());

    MachineConfig cfg = config();
    cfg.dos.files = 8;  // three entries hold CON, AUX and PRN
    reboot(cfg);
    int opened = 0;
    while (!dos_name(0x3D00, "A.TXT").carry()) ++opened;
    EXPECT_EQ(opened, 5);
}

TEST_F(FilesTest, DuplicateSharesThePointer) {
    c.write("A.TXT", "abcdef");
    std::uint16_t h = open("A.TXT", 0);
    std::uint16_t d = call_int(0x21, {0x4500, h}).ax;
    EXPECT_EQ(read(h, 2), "ab");
    EXPECT_EQ(read(d, 2), "cd");
    close(h);
    EXPECT_EQ(read(d, 2), "ef");
    close(d);
    EXPECT_EQ(err(call_int(0x21, {0x3E00, d})), 6);
}

TEST_F(FilesTest, SharingRulesWithShare) {
    c.write("S.TXT", "s");
    struct Case {
        std::uint8_t first, second;
        bool conflict;
    };
    const Case cases[] = {
        {0x20, 0x01, true},   // deny write, then write
        {0x20, 0x40, false},  // deny write, then read deny none
        {0x40, 0x42, false},  // deny none both
        {0x10, 0x40, true},   // deny all
        {0x30, 0x41, false},  // deny read, then write
        {0x30, 0x40, true},   // deny read, then read
        {0x00, 0x00, false},  // compatibility twice
        {0x00, 0x40, true},   // compatibility, then a sharing mode
        {0x42, 0x20, true},   // read-write open, then a deny-write one
    };
    for (bool share : {true, false}) {
        MachineConfig cfg = config();
        cfg.dos.share = share;
        reboot(cfg);
        for (const Case& k : cases) {
            std::uint16_t h = open("S.TXT", k.first);
            Registers r = dos_name(static_cast<std::uint16_t>(0x3D00 | k.second), "S.TXT");
            EXPECT_EQ(err(r), share && k.conflict ? 32 : 0)
                << std::hex << int(k.first) << " " << int(k.second);
            if (!r.carry()) close(r.ax);
            close(h);
        }
    }
    // Under DOS 2 the sharing bits do not exist: only the access counts.
    MachineConfig cfg = config();
    cfg.dos.version = "2.11";
    reboot(cfg);
    std::uint16_t h = open("S.TXT", 0x12);
    close(h);
}

TEST_F(FilesTest, DiskFullStoresWhatFits) {
    MachineConfig cfg = config();
    cfg.drives[3] = "path=" + (c / "D").string() + ";capacity=100";
    fs::create_directory(c / "D");
    c.write("D/OLD.DAT", std::string(60, 'o'));
    reboot(cfg);
    std::uint16_t h = create("D:NEW.DAT");
    EXPECT_EQ(write(h, std::string(30, 'n')), 30);
    EXPECT_EQ(write(h, std::string(30, 'n')), 10);
    EXPECT_EQ(write(h, "x"), 0);
    // Overwriting what is already there needs no room.
    call_int(0x21, {0x4200, h, 0, 0});
    EXPECT_EQ(write(h, std::string(40, 'w')), 40);
    close(h);
    EXPECT_EQ(fs::file_size(c / "D" / "NEW.DAT"), 40u);
}

// The drive's bytes are counted once and kept as DOS changes them: a file
// grown, emptied by a create, cut by a write of no bytes, deleted; a file
// with another name on the host frees nothing when one name goes.
TEST_F(FilesTest, TheCountOfUsedBytesFollowsEveryChange) {
    MachineConfig cfg = config();
    cfg.drives[3] = "path=" + (c / "D").string() + ";capacity=64K";
    fs::create_directory(c / "D");
    c.write("D/OLD.DAT", std::string(10240, 'o'));
    fs::create_hard_link(c / "D" / "OLD.DAT", c / "D" / "TWIN.DAT");
    reboot(cfg);
    auto free_clusters = [&] { return call_int(0x21, {0x3600, 0, 0, 4}).bx; };
    EXPECT_EQ(free_clusters(), 108);  // 128 of 512 bytes, 20 held once
    std::uint16_t h = create("D:NEW.DAT");
    EXPECT_EQ(write(h, std::string(5120, 'n')), 5120);
    EXPECT_EQ(free_clusters(), 98);
    call_int(0x21, {0x4200, h, 0, 1024});
    EXPECT_EQ(write(h, ""), 0);
    EXPECT_EQ(free_clusters(), 106);
    close(h);
    close(create("D:NEW.DAT"));
    EXPECT_EQ(free_clusters(), 108);
    EXPECT_EQ(err(dos_name(0x4100, "D:TWIN.DAT")), 0);
    EXPECT_EQ(free_clusters(), 108);
    EXPECT_EQ(err(dos_name(0x4100, "D:OLD.DAT")), 0);
    EXPECT_EQ(free_clusters(), 128);
}

// DOS sizes and pointers are 32-bit: a larger host file is read, never
// written, and shows as 4 GiB - 1; no write takes a file past that.
TEST_F(FilesTest, FilesOfFourGibibytesAndMore) {
    constexpr std::uint64_t kFiveGib = 5ull << 30;
    { std::ofstream(c / "BIG.DAT") << "start"; }
    fs::resize_file(c / "BIG.DAT", kFiveGib);  // sparse
    EXPECT_EQ(err(dos_name(0x3D01, "BIG.DAT")), 5);
    EXPECT_EQ(err(dos_name(0x3D02, "BIG.DAT")), 5);
    std::uint16_t h = open("BIG.DAT", 0);
    Registers r = call_int(0x21, {0x4202, h, 0, 0});
    EXPECT_EQ((std::uint32_t{r.dx} << 16) | r.ax, 0xFFFFFFFFu);
    EXPECT_EQ(read(h, 10), "");
    call_int(0x21, {0x4200, h, 0, 0});
    EXPECT_EQ(read(h, 5), "start");
    close(h);
    r = dos_name(0x4E00, "BIG.DAT");
    EXPECT_EQ(m->memory().read32(layout::kPspSegment, 0x80 + 26), 0xFFFFFFFFu);
    EXPECT_EQ(fs::file_size(c / "BIG.DAT"), kFiveGib);

    // A write at FFFFFFFEh stores one byte, and the pointer stays at the end.
    h = create("EDGE.DAT");
    call_int(0x21, {0x4200, h, 0xFFFF, 0xFFFE});
    EXPECT_EQ(write(h, "abcd"), 1);
    EXPECT_EQ(write(h, "ef"), 0);
    r = call_int(0x21, {0x4201, h, 0, 0});
    EXPECT_EQ((std::uint32_t{r.dx} << 16) | r.ax, 0xFFFFFFFFu);
    close(h);
    EXPECT_EQ(fs::file_size(c / "EDGE.DAT"), 0xFFFFFFFFu);
}

// Free space (36h): AX sectors per cluster, BX free clusters, CX bytes per
// sector, DX clusters; the smallest cluster that counts the drive in
// FAT16's 65,524 clusters, a larger drive as 2 GiB.
TEST_F(FilesTest, FreeSpaceFromTheCapacityOrTheHost) {
    struct Case {
        const char* capacity;
        std::uint16_t per_cluster, free, total;
    };
    fs::create_directory(c / "D");
    c.write("D/HELD.DAT", std::string(102400, 'h'));
    for (Case k : {Case{"1M", 1, 1848, 2048}, Case{"100M", 4, 51150, 51200}, Case{"4096M", 64, 65524, 65524},
                   Case{"300", 1, 0, 0}}) {
        MachineConfig cfg = config();
        cfg.drives[3] = "path=" + (c / "D").string() + ";capacity=" + k.capacity;
        reboot(cfg);
        Registers r = call_int(0x21, {0x3600, 0, 0, 4});
        EXPECT_EQ(r.ax, k.per_cluster) << k.capacity;
        EXPECT_EQ(r.bx, k.free) << k.capacity;
        EXPECT_EQ(r.cx, 512) << k.capacity;
        EXPECT_EQ(r.dx, k.total) << k.capacity;
    }
    // Drive C: is the host folder: what the host file system has free.
    struct statvfs v {};
    ASSERT_EQ(::statvfs(c.path().c_str(), &v), 0);
    Registers r = call_int(0x21, {0x3600, 0, 0, 0});  // the current drive
    const double cluster = static_cast<double>(r.ax) * r.cx;
    const double host_total = static_cast<double>(v.f_blocks) * v.f_frsize;
    const double host_free = static_cast<double>(v.f_bavail) * v.f_frsize;
    if (host_total < 2e9) {
        EXPECT_NEAR(r.dx * cluster, host_total, cluster);
        EXPECT_NEAR(r.bx * cluster, host_free, host_total / 100);  // others write there too
    } else {
        EXPECT_EQ(r.ax, 64);
        EXPECT_EQ(r.dx, 65524);
        EXPECT_EQ(r.bx, std::min(65524.0, host_free / cluster));
    }
    // No such drive, and an empty diskette drive (its not-ready fault failed).
    EXPECT_EQ(call_int(0x21, {0x3600, 0, 0, 26}).ax, 0xFFFF);
    EXPECT_EQ(call_int(0x21, {0x3600, 0, 0, 1}).ax, 0xFFFF);
}

TEST_F(FilesTest, CommitReachesTheHost) {
    std::uint16_t h = create("C.DAT");
    write(h, "abc");
    EXPECT_FALSE(call_int(0x21, {0x6800, h}).carry());
    EXPECT_EQ(c.read("C.DAT"), "abc");
    EXPECT_EQ(err(call_int(0x21, {0x6800, 77})), 6);
    close(h);
}

// Writes a handle holds back reach the host before anything else can see
// the file: a read or size through another handle, a create that empties
// it, closing or committing the handle.
TEST_F(FilesTest, WritesHeldByAHandleAreSeenEverywhereInOrder) {
    std::uint16_t a = create("W.DAT");
    write(a, "hello ");
    std::uint16_t b = open("W.DAT", 2);
    EXPECT_EQ(read(b, 100), "hello ");
    write(a, "world");
    Registers r = call_int(0x21, {0x4202, b, 0, 0});
    EXPECT_EQ(r.ax, 11);
    // Writes through both handles land in the order they were made.
    call_int(0x21, {0x4200, b, 0, 0});
    write(b, "J");
    call_int(0x21, {0x4200, a, 0, 4});
    write(a, "!");
    close(b);
    call_int(0x21, {0x4202, a, 0, 0});
    for (int i = 0; i < 10; ++i) write(a, std::string(30000, 'x'));  // more than one block
    close(a);
    EXPECT_EQ(c.read("W.DAT"), "Jell! world" + std::string(300000, 'x'));
    // No room reserved for a block (64 KiB at a time) stays with the file.
    struct stat st {};
    ASSERT_EQ(::stat((c / "W.DAT").c_str(), &st), 0);
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, 300011u + 32768);
}

TEST_F(FilesTest, StampsAndAttributesSurviveANewMachine) {
    std::uint16_t h = create("K.TXT", 0x02);  // hidden
    write(h, "k");
    // 1995-03-01 15:17:58
    EXPECT_FALSE(call_int(0x21, {0x5701, h, 0x7A3D, 0x1E61}).carry());
    write(h, "more");  // a later write keeps the stamp that was set
    close(h);
    close(create("PLAIN.TXT"));
    EXPECT_FALSE(dos_name(0x4301, "PLAIN.TXT", 0x05).carry());  // read-only, system
    reboot(config());
    h = open("K.TXT", 0);
    Registers r = call_int(0x21, {0x5700, h});
    EXPECT_EQ(r.cx, 0x7A3D);
    EXPECT_EQ(r.dx, 0x1E61);
    close(h);
    EXPECT_EQ(dos_name(0x4300, "K.TXT").cx, 0x22);
    EXPECT_EQ(dos_name(0x4300, "PLAIN.TXT").cx, 0x05);  // exactly what 4301h set
    EXPECT_FALSE(fs::status(c / "PLAIN.TXT").permissions() == fs::perms::none);
    EXPECT_EQ((fs::status(c / "PLAIN.TXT").permissions() & fs::perms::owner_write), fs::perms::none);
    char value[16] = {};
    ssize_t n = ::getxattr((c / "K.TXT").c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    if (n > 0) {
        EXPECT_STREQ(value, "0x22");
    }
}

TEST_F(FilesTest, AttributeConventionOfTheHostFile) {
    c.write("X.TXT", "x");
    EXPECT_EQ(dos_name(0x4300, "X.TXT").cx, 0x20);  // no attribute kept: archive
    if (::setxattr((c / "X.TXT").c_str(), "user.DOSATTRIB", "0x6", 3, 0) != 0)
        GTEST_SKIP() << "no xattrs here";
    EXPECT_EQ(dos_name(0x4300, "X.TXT").cx, 0x06);
    ::setxattr((c / "X.TXT").c_str(), "user.DOSATTRIB", "6", 1, 0);
    EXPECT_EQ(dos_name(0x4300, "X.TXT").cx, 0x20);  // not "0x...": ignored
    // A listing sees what the host sets between two listings.
    auto listed = [&] {
        Registers r = dos_name(0x4E00, "X.TXT", 0x06);
        return r.carry() ? -1 : m->memory().read8(layout::kPspSegment, 0x80 + 21);
    };
    EXPECT_EQ(listed(), 0x20);
    ::setxattr((c / "X.TXT").c_str(), "user.DOSATTRIB", "0x2", 3, 0);
    EXPECT_EQ(listed(), 0x02);
    EXPECT_EQ(err(dos_name(0x4E00, "X.TXT", 0)), 18);  // hidden now
}

TEST_F(FilesTest, NewFilesAreStampedWithTheMachineClock) {
    close(create("NEW.TXT"));
    std::uint16_t h = open("NEW.TXT", 0);
    Registers r = call_int(0x21, {0x5700, h});
    close(h);
    // 1994-03-15 10:30:00 in DOS's packed form.
    EXPECT_EQ(r.dx, static_cast<std::uint16_t>((1994 - 1980) << 9 | 3 << 5 | 15));
    EXPECT_EQ(r.cx >> 5, 10 << 6 | 30);
}

TEST_F(FilesTest, EndingTheProgramClosesItsFiles) {
    std::uint16_t h = create("LEFT.TXT");
    write(h, "open");
    EXPECT_THROW(call_int(0x21, {0x4C00}), ProgramExit);
    EXPECT_EQ(c.read("LEFT.TXT"), "open");
    // Closed by DOS: stamped with the machine's clock, not the host's.
    reboot(config());
    Registers r = call_int(0x21, {0x5700, open("LEFT.TXT", 0)});
    EXPECT_EQ(r.dx, static_cast<std::uint16_t>((1994 - 1980) << 9 | 3 << 5 | 15));
}

TEST_F(FilesTest, DirectoriesAndTheCurrentDirectory) {
    EXPECT_FALSE(dos_name(0x3900, "sub").carry());
    EXPECT_TRUE(fs::is_directory(c / "SUB"));
    EXPECT_FALSE(dos_name(0x3900, "SUB\\DEEP").carry());
    EXPECT_FALSE(dos_name(0x3B00, "\\SUB/deep").carry());
    std::uint16_t buf = text(std::string(64, '?'));
    Registers r = call_int(0x21, {.ax = 0x4700, .dx = 0, .si = buf});
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(read_text(kData, buf), "SUB\\DEEP");
    close(create("IN.TXT"));
    EXPECT_TRUE(fs::exists(c / "SUB" / "DEEP" / "IN.TXT"));
    EXPECT_EQ(err(dos_name(0x3A00, "C:\\SUB\\DEEP")), 16);  // the current directory
    EXPECT_EQ(err(dos_name(0x3A00, "C:\\SUB")), 16);        // holds the current directory
    EXPECT_FALSE(dos_name(0x3B00, "..\\..").carry());
    EXPECT_EQ(err(dos_name(0x3A00, "SUB\\DEEP")), 5);  // not empty
    EXPECT_FALSE(dos_name(0x4100, "SUB\\DEEP\\IN.TXT").carry());
    EXPECT_FALSE(dos_name(0x3A00, "SUB\\DEEP").carry());
    // 47h of a missing drive; 0Eh/19h.
    EXPECT_EQ(err(call_int(0x21, {.ax = 0x4700, .dx = 17, .si = buf})), 15);
    EXPECT_EQ(call_int(0x21, {0x1900}).al(), 2);
    EXPECT_EQ(call_int(0x21, {0x0E00, 0, 0, 0}).al(), 5);  // A: exists (an empty diskette drive)
    EXPECT_EQ(call_int(0x21, {0x1900}).al(), 0);
    call_int(0x21, {0x0E00, 0, 0, 16});  // Q: does not: nothing changes
    EXPECT_EQ(call_int(0x21, {0x1900}).al(), 0);
}

TEST_F(FilesTest, RenameAndMove) {
    TempDir other;
    MachineConfig cfg = config();
    cfg.drives[3] = other.path().string();
    reboot(cfg);
    c.write("A.TXT", "a");
    fs::create_directory(c / "SUB");
    Registers r;
    auto rename = [&](std::string_view from, std::string_view to) {
        std::uint16_t f = text(from), t = text(to);
        return call_int(0x21, {.ax = 0x5600, .dx = f, .di = t});
    };
    EXPECT_FALSE(rename("a.txt", "sub\\b.txt").carry());
    EXPECT_TRUE(fs::exists(c / "SUB" / "B.TXT"));
    c.write("C.TXT", "c");
    EXPECT_EQ(err(rename("C.TXT", "SUB\\B.TXT")), 5);
    EXPECT_EQ(err(rename("NONE.TXT", "X.TXT")), 2);
    EXPECT_EQ(err(rename("C.TXT", "D:X.TXT")), 17);
    EXPECT_FALSE(rename("SUB", "NEWSUB").carry());  // a directory, in place
    EXPECT_TRUE(fs::is_directory(c / "NEWSUB"));
    (void)r;
}

TEST_F(FilesTest, FcbRenameOfADirectory) {
    fs::create_directory(c / "OLD");
    c.write("TAKEN/x", "");
    std::uint8_t fcb[44] = {0xFF, 0, 0, 0, 0, 0, 0x10, 0};
    auto fill = [&](const char* from, const char* to) {
        std::memset(fcb + 8, ' ', 11);
        std::memset(fcb + 24, ' ', 11);
        std::memcpy(fcb + 8, from, std::strlen(from));
        std::memcpy(fcb + 24, to, std::strlen(to));
        m->memory().write_block(kData, 0x3000, fcb);
        return call_int(0x21, {0x1700, 0, 0, 0x3000}).al();
    };
    EXPECT_EQ(fill("OLD", "NEW"), 0);
    EXPECT_TRUE(fs::is_directory(c / "NEW"));
    EXPECT_EQ(fill("OLD", "NEW2"), 0xFF);   // no such directory
    EXPECT_EQ(fill("NEW", "TAKEN"), 0xFF);  // the new name is taken
}

TEST_F(FilesTest, IoctlDeviceInformationAndDrives) {
    MachineConfig cfg = config();
    cfg.drives[3] = "path=" + c.path().string() + ";kind=remote";
    reboot(cfg);
    EXPECT_EQ(call_int(0x21, {0x4400, 0}).dx & 0x83,
              0x83);  // CON: a character device, standard input and output
    EXPECT_EQ(call_int(0x21, {0x4400, 1}).dx & 0x83, 0x83);
    EXPECT_EQ(call_int(0x21, {0x4400, 4}).dx & 0x80, 0x80);  // PRN
    std::uint16_t h = create("F.TXT");
    EXPECT_EQ(call_int(0x21, {0x4400, h}).dx & 0xBF, 2);  // a file on C:, bit 7 clear
    close(h);
    EXPECT_EQ(err(call_int(0x21, {0x4400, 33})), 6);
    EXPECT_EQ(call_int(0x21, {0x4408, 1}).ax, 0);  // A: removable
    EXPECT_EQ(call_int(0x21, {0x4408, 3}).ax, 1);  // C: fixed
    EXPECT_EQ(err(call_int(0x21, {0x4408, 17})), 15);
    EXPECT_EQ(call_int(0x21, {0x4409, 4}).dx & 0x1000, 0x1000);  // D: remote
    EXPECT_EQ(call_int(0x21, {0x4409, 3}).dx & 0x1000, 0);
    EXPECT_FALSE(call_int(0x21, {0x440B, 0, 1, 5}).carry());
}

}  // namespace
}  // namespace keel::testing
