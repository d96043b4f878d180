// The disk routines on real host files, each against the host doing the same
// work itself: COPYFILE of a 64 MiB file against the host's cp (and on a
// drive with a capacity against the copy without), LOADDIR of a folder of
// 10,000 files against a readdir listing and a listing with one stat an
// entry, FOPEN1 of 1,000 files of a 10,000-file folder against the host's
// open, and DFREAD and DFWRITE of 65535-byte blocks against read and write. Every file and folder is made
// by the benchmark in a temporary folder of its own and removed afterwards.
// The graphics screen dump, 16,163 DOS writes, against the same bytes in one
// DOS write to the printer; and the pages it prints drawn, against filling
// a page and the picture's dots by rows.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "disk/routines.hpp"
#include "front/printer_pages.hpp"
#include "host/host.hpp"
#include "platform/bios/fonts.hpp"
#include "platform/devices/parallel.hpp"

// POSIX leaves it to the program to declare environ; the cp baseline passes it on, so cp runs in
// the benchmark's own environment.
extern char** environ;

namespace keel {
namespace {

namespace fs = std::filesystem;

// 67,108,864 bytes.
constexpr std::size_t kBigFile = 64u << 20;
constexpr int kFolderFiles = 10000;
// The largest count a 16-bit word can hold.
constexpr std::uint16_t kBlock = 65535;
constexpr std::uint16_t kFarSegment = 0x5000;

class Scratch {
  public:
    Scratch() {
        // mkdtemp replaces the six X in place with a unique ending, so it needs a string it can
        // write to, and t holds the real name afterwards.
        std::string t = (fs::temp_directory_path() / "keel-bench-XXXXXX").string();
        if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
        path_ = t;
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code form reports failure without throwing, which a destructor must not do.
        fs::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }

    // A file of pseudo-random bytes (fixed seed).
    void big_file(const std::string& name, std::size_t size) const {
        std::mt19937 rng(64);
        std::vector<char> chunk(1 << 20);
        for (char& c : chunk) c = static_cast<char>(rng());
        std::ofstream out(path_ / name, std::ios::binary);
        for (std::size_t done = 0; done < size; done += chunk.size())
            out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), size - done)));
    }
    void many_files(int n, const char* format = "F%05d.DAT") const {
        char name[16];
        for (int i = 0; i < n; ++i) {
            std::snprintf(name, sizeof name, format, i);
            std::ofstream(path_ / name) << i;
        }
    }

  private:
    fs::path path_;
};

MachineConfig bench_config(const Scratch& s, const std::string& keys = "") {
    MachineConfig c;
    c.clock.start = "1994-03-15 10:30:00";
    c.drives[2] = keys.empty() ? s.path().string() : "path=" + s.path().string() + ";" + keys;
    return c;
}

// A machine with drive C: on the scratch folder (with more drive keys, if
// given), and the host to make variables in.
struct DiskMachine {
    explicit DiskMachine(const Scratch& s, const std::string& keys = "") : m(bench_config(s, keys)), host(m) {
        m.cpu().ds = host.data().segment();
    }
    IntegerRef integer(std::int16_t v = 0) { return host.data().new_integer(v); }
    StringRef string(const char* s) { return host.data().new_string(s); }
    Machine m;
    Host host;
};

void BM_HostCpBaseline(benchmark::State& state) {
    Scratch s;
    s.big_file("SRC.DAT", kBigFile);
    const std::string from = (s.path() / "SRC.DAT").string(), to = (s.path() / "DST.DAT").string();
    for (auto _ : state) {
        char* argv[] = {const_cast<char*>("cp"), const_cast<char*>(from.c_str()),
                        const_cast<char*>(to.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cp failed to start");
            break;
        }
        // The benchmark's own CPU time is what bench/run compares: waiting
        // for cp without sleeping makes it the time cp takes.
        pid_t done = 0;
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0) {
        }
        if (done < 0 || status != 0) {
            state.SkipWithError("cp failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigFile));
}
BENCHMARK(BM_HostCpBaseline)->Unit(benchmark::kMillisecond);

void BM_Copyfile(benchmark::State& state) {
    Scratch s;
    s.big_file("SRC.DAT", kBigFile);
    DiskMachine d(s);
    StringRef from = d.string("SRC.DAT"), to = d.string("DST.DAT");
    IntegerRef status = d.integer();
    for (auto _ : state) {
        COPYFILE(d.m, from, to, status);
        // Checked on each pass, so that a copy that fails early is not counted as a fast one.
        if (status.get(d.m) != 0) {
            state.SkipWithError("COPYFILE failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigFile));
}
BENCHMARK(BM_Copyfile)->Unit(benchmark::kMillisecond);

// The same copy on a drive with a capacity, among 10,000 other files: the
// drive's used bytes are what each write is checked against.
void BM_CopyfileWithCapacity(benchmark::State& state) {
    Scratch s;
    s.big_file("SRC.DAT", kBigFile);
    s.many_files(kFolderFiles);
    DiskMachine d(s, "capacity=1000M");
    StringRef from = d.string("SRC.DAT"), to = d.string("DST.DAT");
    IntegerRef status = d.integer();
    for (auto _ : state) {
        COPYFILE(d.m, from, to, status);
        if (status.get(d.m) != 0) {
            state.SkipWithError("COPYFILE failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigFile));
}
BENCHMARK(BM_CopyfileWithCapacity)->Unit(benchmark::kMillisecond);

// Opening and closing 1,000 of the files of a 10,000-file folder whose host
// names are in small letters, as Linux programs make them: the host opens
// and closes them by their names; FOPEN1 finds each by its DOS name.
constexpr int kOpenedFiles = 1000;
constexpr int kOpenedStride = kFolderFiles / kOpenedFiles;

void BM_HostOpenBaseline(benchmark::State& state) {
    Scratch s;
    s.many_files(kFolderFiles, "f%05d.dat");
    std::vector<std::string> paths;
    char name[16];
    for (int i = 0; i < kFolderFiles; i += kOpenedStride) {
        std::snprintf(name, sizeof name, "f%05d.dat", i);
        paths.push_back((s.path() / name).string());
    }
    for (auto _ : state) {
        for (const std::string& p : paths) {
            const int fd = ::open(p.c_str(), O_RDONLY);
            benchmark::DoNotOptimize(fd);
            ::close(fd);
        }
    }
}
BENCHMARK(BM_HostOpenBaseline)->Unit(benchmark::kMillisecond);

void BM_OpenInLargeFolder(benchmark::State& state) {
    Scratch s;
    s.many_files(kFolderFiles, "f%05d.dat");
    DiskMachine d(s);
    std::vector<StringRef> names;
    char name[16];
    for (int i = 0; i < kFolderFiles; i += kOpenedStride) {
        std::snprintf(name, sizeof name, "F%05d.DAT", i);
        names.push_back(d.string(name));
    }
    IntegerRef zero = d.integer(0), handle = d.integer(), status = d.integer();
    for (auto _ : state) {
        for (StringRef n : names) {
            FOPEN1(d.m, n, zero, zero, handle, status);
            if (status.get(d.m) != 0) {
                state.SkipWithError("FOPEN1 failed");
                return;
            }
            FCLOSE1(d.m, handle);
        }
    }
}
BENCHMARK(BM_OpenInLargeFolder)->Unit(benchmark::kMillisecond);

// The names of the folder into 12-byte fields, as LOADDIR writes them.
void BM_ReaddirBaseline(benchmark::State& state) {
    Scratch s;
    s.many_files(kFolderFiles);
    // 12 * 10,002 = 120,024 bytes, two fields more than there are files.
    std::vector<char> fields(12u * (kFolderFiles + 2));
    for (auto _ : state) {
        // Opened anew on each pass, so that the whole listing is read every time.
        DIR* dir = ::opendir(s.path().c_str());
        std::size_t at = 0;
        while (dirent* e = ::readdir(dir)) {
            // Leaves out "." and ".."; the files made here all start with F.
            if (e->d_name[0] == '.') continue;
            // Twelve characters hold a full 8.3 name with its dot. "F00042.DAT" has 10, so two
            // blanks fill its field.
            const std::size_t n = std::min<std::size_t>(std::strlen(e->d_name), 12);
            std::memcpy(&fields[at], e->d_name, n);
            std::memset(&fields[at + n], ' ', 12 - n);
            at += 12;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(fields.data());
    }
}
BENCHMARK(BM_ReaddirBaseline)->Unit(benchmark::kMillisecond);

// What LOADDIR must find out besides: each entry's kind (a directory, or
// another kind that is not shown), one stat relative to the open folder.
void BM_ReaddirStatBaseline(benchmark::State& state) {
    Scratch s;
    s.many_files(kFolderFiles);
    std::vector<char> fields(12u * (kFolderFiles + 2));
    for (auto _ : state) {
        DIR* dir = ::opendir(s.path().c_str());
        std::size_t at = 0;
        while (dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            struct stat st {};
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            const std::size_t n = std::min<std::size_t>(std::strlen(e->d_name), 12);
            std::memcpy(&fields[at], e->d_name, n);
            std::memset(&fields[at + n], ' ', 12 - n);
            at += 12;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(fields.data());
    }
}
BENCHMARK(BM_ReaddirStatBaseline)->Unit(benchmark::kMillisecond);

// 10,000 names take 120,000 bytes: the list wraps inside its segment, which
// changes nothing in the work done.
void BM_Loaddir(benchmark::State& state) {
    Scratch s;
    s.many_files(kFolderFiles);
    DiskMachine d(s);
    StringRef pattern = d.string("*.*");
    IntegerRef attribute = d.integer(0), segment = d.integer(static_cast<std::int16_t>(kFarSegment)),
               offset = d.integer(0), status = d.integer();
    for (auto _ : state) {
        LOADDIR(d.m, pattern, attribute, segment, offset, status);
        if (status.get(d.m) != 0) {
            state.SkipWithError("LOADDIR failed");
            break;
        }
    }
}
BENCHMARK(BM_Loaddir)->Unit(benchmark::kMillisecond);

// One block from the start of a 64 MiB file, and back to the start.
struct BlockFile {
    explicit BlockFile(const Scratch& s) {
        s.big_file("BLOCKS.DAT", kBigFile);
        path = (s.path() / "BLOCKS.DAT").string();
    }
    std::string path;
};

// Goes back to the start before each read, so every pass asks for the same 65535 bytes.
// DoNotOptimize keeps the result of read in use.
void BM_ReadBaseline(benchmark::State& state) {
    Scratch s;
    BlockFile f(s);
    std::vector<char> buf(kBlock);
    int fd = ::open(f.path.c_str(), O_RDONLY);
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        benchmark::DoNotOptimize(::read(fd, buf.data(), kBlock));
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_ReadBaseline);

void BM_Dfread(benchmark::State& state) {
    Scratch s;
    BlockFile f(s);
    DiskMachine d(s);
    IntegerRef handle = d.integer(), status = d.integer(), done = d.integer();
    FOPEN1(d.m, d.string("BLOCKS.DAT"), d.integer(0), d.integer(0), handle, status);
    // An INTEGER is signed: 65535 is stored as -1, which has the same bits, FFFFh. The variables
    // are made once, before the loop, so their making is not timed.
    IntegerRef segment = d.integer(static_cast<std::int16_t>(kFarSegment)), offset = d.integer(0),
               count = d.integer(static_cast<std::int16_t>(kBlock)), one = d.integer(1);
    for (auto _ : state) {
        // The counterpart of the lseek in BM_ReadBaseline: without it, each pass would read the
        // next block and not the first.
        FSETREC(d.m, handle, one, one);
        DFREAD(d.m, handle, segment, offset, count, done, status);
        if (status.get(d.m) != 0) {
            state.SkipWithError("DFREAD failed");
            break;
        }
    }
    FCLOSE1(d.m, handle);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_Dfread);

void BM_WriteBaseline(benchmark::State& state) {
    Scratch s;
    BlockFile f(s);
    // The same byte, 'w', that BM_Dfwrite puts into its block, so both write equal data. The block
    // at the start is overwritten each time and the file does not grow.
    std::vector<char> buf(kBlock, 'w');
    int fd = ::open(f.path.c_str(), O_WRONLY);
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        benchmark::DoNotOptimize(::write(fd, buf.data(), kBlock));
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_WriteBaseline);

void BM_Dfwrite(benchmark::State& state) {
    Scratch s;
    BlockFile f(s);
    DiskMachine d(s);
    IntegerRef handle = d.integer(), status = d.integer(), done = d.integer();
    FOPEN1(d.m, d.string("BLOCKS.DAT"), d.integer(1), d.integer(0), handle, status);
    // Fills the block in emulated memory before the loop, so the timed part is only the
    // positioning, the write and the check of its status.
    d.m.memory().fill(kFarSegment, 0, kBlock, 'w');
    IntegerRef segment = d.integer(static_cast<std::int16_t>(kFarSegment)), offset = d.integer(0),
               count = d.integer(static_cast<std::int16_t>(kBlock)), one = d.integer(1);
    for (auto _ : state) {
        FSETREC(d.m, handle, one, one);
        DFWRITE(d.m, handle, segment, offset, count, done, status);
        if (status.get(d.m) != 0) {
            state.SkipWithError("DFWRITE failed");
            break;
        }
    }
    FCLOSE1(d.m, handle);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_Dfwrite);

// A graphics page of pseudo-random bytes (fixed seed) at B800h.
void random_screen(Machine& m) {
    // Two banks of 8000 bytes, at offsets 0 and 2000h, as CGA graphics memory is laid out: 80
    // bytes for each of 100 rows, even rows in the first bank and odd rows in the second. The 192
    // bytes after each bank are left alone. The fixed seed gives every dump the same picture.
    std::mt19937 rng(640);
    for (std::uint16_t bank : {0x0000, 0x2000})
        for (std::uint16_t i = 0; i < 8000; ++i)
            m.memory().write8(0xB800, static_cast<std::uint16_t>(bank + i), static_cast<std::uint8_t>(rng()));
}

// The stream of a complete dump, as the printer received it.
std::vector<std::uint8_t> dump_stream() {
    Machine m(bench::bench_config());
    Host host(m);
    random_screen(m);
    host.call("CPRINTSCREEN1", {});
    // Returns a copy of the output, as the machine that holds it is gone when the function
    // returns.
    return *m.parallel_ports().printer_output(0);
}

void BM_ScreenDumpOneWriteBaseline(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = dump_stream();
    for (auto _ : state) {
        // Each pass gets a new machine, so nothing printed earlier carries over; building it and
        // loading the stream stay out of the timing.
        state.PauseTiming();
        Machine m(bench::bench_config());
        Host host(m);
        // From offset 8000h the segment has 32,768 bytes left, and the stream has to fit there.
        // Its length must also fit the 16-bit CX below.
        m.memory().write_block(host.data().segment(), 0x8000, stream);
        state.ResumeTiming();
        Registers r = m.cpu();
        // DOS function 40h, write to a handle: BX is the handle, 4 being the standard printer, CX
        // the number of bytes and DS:DX the buffer.
        r.ax = 0x4000;
        r.bx = 4;
        r.cx = static_cast<std::uint16_t>(stream.size());
        r.ds = host.data().segment();
        r.dx = 0x8000;
        m.interrupt(0x21, r);
        benchmark::DoNotOptimize(r.ax);
    }
}
BENCHMARK(BM_ScreenDumpOneWriteBaseline)->Unit(benchmark::kMillisecond);

void BM_ScreenDump(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Machine m(bench::bench_config());
        Host host(m);
        random_screen(m);
        // Set by hand because CPRINTSCREEN1 is called directly below; dump_stream goes through
        // host.call instead.
        m.cpu().ds = host.data().segment();
        state.ResumeTiming();
        CPRINTSCREEN1(m);
    }
}
BENCHMARK(BM_ScreenDump)->Unit(benchmark::kMillisecond);

void BM_PageFillBaseline(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::uint8_t> page(static_cast<std::size_t>(front::paper::kWidth) * front::paper::kHeight,
                                       front::paper::kBlank);
        for (int y = 0; y < 640 * 5; ++y)
            std::memset(
                page.data() + static_cast<std::size_t>(y) * front::paper::kWidth + front::paper::kLeft,
                (y & 1) ? front::paper::kInk : front::paper::kBlank, 200 * 12);
        benchmark::DoNotOptimize(page.data());
    }
}
BENCHMARK(BM_PageFillBaseline)->Unit(benchmark::kMillisecond);

void BM_PrinterPages(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = dump_stream();
    const front::Font font{16, bios::font8x16()};
    for (auto _ : state) {
        const int pages = front::print_pages(
            stream, font, [](int, const front::GrayImage& p) { benchmark::DoNotOptimize(p.pixels.data()); });
        benchmark::DoNotOptimize(pages);
    }
}
BENCHMARK(BM_PrinterPages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keel
