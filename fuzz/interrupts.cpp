// The interrupts target: the input is a sequence of register sets for the
// video BIOS, the keyboard BIOS, the clock, DOS, the multiplex interrupt,
// the mouse driver and the expanded memory manager, with memory holding
// names and buffers for them to point at. Drive C: is a folder holding
// files, a folder, links in and out (relative, absolute, dangling, a loop),
// a hard link to a file outside and a FIFO; a canary file beside the folder
// must be as it was after every input.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "targets.hpp"

namespace keel::fuzz {
namespace {

constexpr std::uint8_t kVectors[] = {0x10, 0x16, 0x1A, 0x21, 0x2F, 0x33, 0x67};
constexpr int kMaxCalls = 16;
constexpr std::uint16_t kMaxWriteString = 2000;  // characters of an 80x25 screen
constexpr std::uint16_t kLastStandardHandle = 4;  // CON, CON, CON, AUX, PRN
// Where the names and buffers lie, and the segments a register set points
// at most often.
constexpr std::uint16_t kScratch = 0x2000;
constexpr const char* kNames[] = {
    "C:\\A.TXT",    "B.DAT",    "SUB\\C.TXT",   "SUB",       "LINKIN",     "LINKOUT",
    "LINKABS",      "DANGLING", "LOOP",         "FIFO",      "HARDOUT",    "..\\CANARY",
    "\\..\\CANARY", "*.*",      "C:\\SUB\\*.*", "NEW.TXT",   "C:\\NEWDIR", "A:\\X",
    "Z:\\X",        "CON",      "NUL",          "LPT1",      "",           "C:\\SUB\\..\\..",
    "????????.???", "C:/A.TXT", "A.TXT.",       "\\\\?\\C:",
};
constexpr std::size_t kNameStride = 0x40;

}  // namespace

InterruptsTarget::InterruptsTarget() : drive_(base_.path() / "c"), canary_(base_.path() / "canary") {
    std::ofstream(canary_) << "the canary outside the drive\n";
    ::chmod(canary_.c_str(), 0644);
    canary_state_ = file_state(canary_);
}

void InterruptsTarget::make_drive() {
    namespace fs = std::filesystem;
    fs::create_directories(drive_);
    empty_folder(drive_);
    std::ofstream(drive_ / "A.TXT") << "alpha\r\n";
    std::ofstream(drive_ / "B.DAT") << std::string(300, 'b');
    fs::create_directories(drive_ / "SUB");
    std::ofstream(drive_ / "SUB" / "C.TXT") << "gamma";
    std::ofstream(drive_ / "long name with spaces.text") << "x";
    ::symlink("A.TXT", (drive_ / "LINKIN").c_str());
    ::symlink("../canary", (drive_ / "LINKOUT").c_str());
    ::symlink(canary_.c_str(), (drive_ / "LINKABS").c_str());
    ::symlink("nowhere", (drive_ / "DANGLING").c_str());
    ::symlink("LOOP", (drive_ / "LOOP").c_str());
    ::symlink("..", (drive_ / "SUB" / "UP").c_str());
    ::link(canary_.c_str(), (drive_ / "HARDOUT").c_str());
    ::mkfifo((drive_ / "FIFO").c_str(), 0644);
}

void InterruptsTarget::run(std::span<const std::uint8_t> input) {
    Bytes in(input);
    make_drive();
    MachineConfig config;
    config.drives[2] = drive_.string();
    Machine m(config);
    QuietDiagnostics quiet;
    m.set_diagnostics(&quiet);
    NoInput no_input;
    m.set_input_source(&no_input.queue);
    Memory& mem = m.memory();
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        const std::string_view name = kNames[i];
        for (std::size_t j = 0; j <= name.size(); ++j)
            mem.write8(kScratch, static_cast<std::uint16_t>(i * kNameStride + j),
                       j < name.size() ? name[j] : 0);
    }
    // Bytes of the input's own: a name or a buffer no table holds.
    const std::string_view own = in.text(256);
    for (std::size_t j = 0; j < own.size(); ++j)
        mem.write8(kScratch + 0x100, static_cast<std::uint16_t>(j), own[j]);
    try {
        for (int call = 0; call < kMaxCalls && !in.empty(); ++call) {
            Registers r;
            r.ax = in.u16();
            r.bx = in.word();
            r.cx = in.word();
            const std::uint8_t dx = in.u8();
            // DX is most often the offset of a name.
            r.dx = dx < 160 ? static_cast<std::uint16_t>((dx % std::size(kNames)) * kNameStride) : in.word();
            r.si = in.word();
            r.di = in.word();
            r.bp = in.word();
            r.ds = r.es = kScratch;
            if (in.u8() >= 224) r.ds = in.u16();
            if (in.u8() >= 224) r.es = in.u16();
            r.ss = 0x1000;
            r.sp = 0xFFF0;
            r.set_carry(in.u8() & 1);
            const std::uint8_t vector = kVectors[in.u8() % std::size(kVectors)];
            // A string written by int 10h 13h, or by DOS to the console or
            // a standard handle (the console unless redirected), scrolls a graphics
            // screen once a row: bounded, but tens of thousands of
            // characters take minutes under the sanitizers. Its length is
            // kept to a screen.
            if (vector == 0x10 && r.ah() == 0x13) r.cx %= kMaxWriteString;
            if (vector == 0x21 && r.ah() == 0x40 && r.bx <= kLastStandardHandle) r.cx %= kMaxWriteString;
            if (vector == 0x21 && r.ah() == 0x09)  // a string to the console ends at a '$'
                mem.write8(r.ds, static_cast<std::uint16_t>(r.dx + kMaxWriteString), '$');
            m.interrupt(vector, r);
        }
    } catch (const MachineFault&) {
    } catch (const basic::InputExhausted&) {
    } catch (const ProgramExit&) {
    } catch (const MachineRestart&) {
    }
    if (file_state(canary_) != canary_state_) throw Finding("the canary outside the drive changed");
}

}  // namespace keel::fuzz

#ifdef KEEL_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static keel::fuzz::InterruptsTarget target;
    target.run({data, size});
    return 0;
}
#endif
