// DOS at boot: the kernel's entry points on int 20h-2Fh, the device
// headers, the drives of the configuration, and the PSP of the program with
// its job file table and environment (layouts after the MS-DOS Programmer's
// Reference, "Program Segment Prefix" and "Device Drivers").

#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/dos/dos.hpp"
#include "platform/dos/services.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::dos {
namespace {

// The environment follows the PSP, before the library's code segment.
constexpr std::uint16_t kEnvironmentSegment = layout::kPspSegment + 0x10;
constexpr std::uint16_t kEnvironmentSize = 0xF00;
// Device headers in the DOS segment, after the native entry points.
constexpr std::uint16_t kDeviceHeaders = 0x0800;
constexpr std::uint16_t kDeviceHeaderSize = 18;
constexpr std::uint16_t kTopOfMemory = 0xA000;

// The PSP, 256 bytes at offset 0 of the program's segment.
struct Psp {
    std::uint8_t int20[2];     // 00h CD 20
    std::uint16_t memory_top;  // 02h first segment beyond the program
    std::uint8_t reserved_04;
    std::uint8_t call_dos[5];    // 05h far call to the DOS dispatcher
    FarAddress terminate;        // 0Ah int 22h at load
    FarAddress control_break;    // 0Eh int 23h at load
    FarAddress critical_error;   // 12h int 24h at load
    std::uint16_t parent;        // 16h parent's PSP
    std::uint8_t jft[kJftSize];  // 18h job file table
    std::uint16_t environment;   // 2Ch environment segment
    FarAddress stack;            // 2Eh SS:SP at the last DOS call
    std::uint16_t jft_size;      // 32h
    FarAddress jft_address;      // 34h
    FarAddress previous;         // 38h
    std::uint8_t reserved_3c[20];
    std::uint8_t dos_call[3];  // 50h CD 21 CB
    std::uint8_t reserved_53[9];
    std::uint8_t fcb1[16];     // 5Ch
    std::uint8_t fcb2[20];     // 6Ch
    std::uint8_t tail_length;  // 80h command tail
    std::uint8_t tail[127];
};
static_assert(sizeof(Psp) == 256);

// A device driver header.
struct DeviceHeader {
    FarAddress next;
    std::uint16_t attributes;
    std::uint16_t strategy;
    std::uint16_t interrupt;
    char name[8];
};
static_assert(sizeof(DeviceHeader) == kDeviceHeaderSize);

void int20_terminate(Machine& m, Registers&) {
    terminate_program(m, 0);
}
void int22_terminate_address(Machine& m, Registers&) {
    terminate_program(m, 0);
}
// Ctrl-Break: the program goes on.
void int23_control_break(Machine&, Registers&) {}
// The host's own critical-error handler answers fail and never prompts.
void int24_critical(Machine&, Registers& r) {
    r.set_al(3);
}
// Absolute disk reads and writes: no sector-level access to host folders.
// The error is the driver's and the BIOS's (AH 80h: no answer; AL 02h: not
// ready), not a DOS error number.
void int25_absolute(Machine&, Registers& r) {
    r.ax = 0x8002;
    r.set_carry(true);
}
void int27_resident(Machine& m, Registers&) {
    terminate_program(m, 0);
}
void int28_idle(Machine&, Registers&) {}
void reserved(Machine&, Registers&) {}

void write_header(Machine& m, std::uint16_t off, const DeviceHeader& h) {
    std::uint8_t bytes[sizeof h];
    std::memcpy(bytes, &h, sizeof h);
    m.memory().write_block(layout::kDosSegment, off, bytes);
}

// Device attribute words of the character devices, in the order of Device.
constexpr std::uint16_t kAttributes[12] = {0x8013, 0x8000, 0xA0C0, 0x8004, 0x8008, 0x8000,
                                           0x8000, 0x8000, 0x8000, 0xA0C0, 0xA0C0, 0xA0C0};

void setup_devices(Machine& m, DosState& s) {
    std::uint16_t off = kDeviceHeaders;
    for (int d = 0; d < 13; ++d) {
        DeviceHeader h{};
        std::uint16_t next = static_cast<std::uint16_t>(off + kDeviceHeaderSize);
        h.next = d == 12 ? FarAddress{0xFFFF, 0xFFFF} : FarAddress{next, layout::kDosSegment};
        std::memset(h.name, ' ', sizeof h.name);
        if (d < 12) {
            h.attributes = kAttributes[d];
            std::string_view name = device_name(static_cast<Device>(d));
            std::memcpy(h.name, name.data(), name.size());
            s.device_header[d] = FarAddress{off, layout::kDosSegment};
        } else {
            h.attributes = 0x0842;  // block device: open/close, 32-bit sectors
            h.name[0] = static_cast<char>(kDriveCount);
            s.disk_header = FarAddress{off, layout::kDosSegment};
        }
        write_header(m, off, h);
        off = next;
    }
}

void setup_drives(Machine& m, DosState& s) {
    const MachineConfig& c = m.config();
    s.current_drive = -1;
    for (int i = 0; i < kDriveCount && i < static_cast<int>(c.drives.size()); ++i) {
        const std::string& text = c.drives[static_cast<std::size_t>(i)];
        if (text.empty()) continue;
        Drive& d = s.drives[static_cast<std::size_t>(i)];
        d.setup = parse_drive_spec(text);
        d.present = true;
        d.fault = d.setup.fault;
        if (!d.setup.empty) d.folder = open_host_folder(d.setup.path);
        if (s.current_drive < 0 || (i == 2)) s.current_drive = i;
    }
    if (s.current_drive < 0) s.current_drive = 0;
}

void setup_files(Machine& m, DosState& s, Psp& psp) {
    s.files.clear();
    s.files.resize(static_cast<std::size_t>(m.config().dos.files));
    auto device = [](Device d, int refs) {
        OpenFile f;
        f.kind = StreamKind::kDevice;
        f.device = d;
        f.refs = refs;
        f.mode = 0x02;
        return f;
    };
    std::memset(psp.jft, kFreeHandle, sizeof psp.jft);
    const std::string& redirect = m.config().dos.stdout_file;
    s.files[0] = device(Device::kCon, redirect.empty() ? 3 : 2);
    s.files[1] = device(Device::kAux, 1);
    s.files[2] = device(Device::kPrn, 1);
    psp.jft[0] = 0;
    psp.jft[1] = 0;
    psp.jft[2] = 0;
    psp.jft[3] = 1;
    psp.jft[4] = 2;
    if (!redirect.empty()) {
        // Redirection of standard output to a host file, as a shell's
        // "> FILE" leaves it: the file is the user's choice, outside the drives.
        OpenFile f;
        f.kind = StreamKind::kHostStream;
        f.file = create_host_file(redirect);
        f.refs = 1;
        f.mode = 0x01;
        f.drive = s.current_drive;
        s.files[3] = std::move(f);
        psp.jft[1] = 3;
    }
}

void setup_environment(Machine& m, DosState& s) {
    std::string env;
    env += "COMSPEC=C:\\COMMAND.COM";
    env += '\0';
    env += "PATH=C:\\";
    env += '\0';
    env += '\0';
    if (s.version.major >= 3) {
        env += '\x01';
        env += '\0';
        env += m.config().dos.program;
        env += '\0';
    }
    if (env.size() > kEnvironmentSize) env.resize(kEnvironmentSize);
    m.memory().write_block(kEnvironmentSegment, 0,
                           std::span(reinterpret_cast<const std::uint8_t*>(env.data()), env.size()));
}

}  // namespace

std::unique_ptr<DosState> boot(Machine& m) {
    auto state = std::make_unique<DosState>();
    DosState& s = *state;
    const MachineConfig& c = m.config();
    s.version = parse_version(c.dos.version);
    s.printer_fault = parse_fault(c.dos.printer_fault);
    s.boot_drive = (c.dos.boot_drive[0] & 0x1F);
    s.dta = FarAddress{0x80, layout::kPspSegment};
    s.current_psp = layout::kPspSegment;

    const std::uint16_t seg = layout::kDosSegment;
    m.set_vector(0x20, m.install_native(seg, int20_terminate, "DOS: int 20h terminate"));
    m.set_vector(kServicesVector, m.install_native(seg, int21, "DOS: int 21h"));
    m.set_vector(0x22, m.install_native(seg, int22_terminate_address, "DOS: int 22h terminate address"));
    m.set_vector(0x23, m.install_native(seg, int23_control_break, "DOS: int 23h Ctrl-Break"));
    m.set_vector(kCriticalErrorVector, m.install_native(seg, int24_critical, "DOS: int 24h critical error"));
    FarAddress absolute = m.install_native(seg, int25_absolute, "DOS: int 25h/26h absolute disk access");
    m.set_vector(0x25, absolute);
    m.set_vector(0x26, absolute);
    m.set_vector(0x27, m.install_native(seg, int27_resident, "DOS: int 27h terminate and stay resident"));
    m.set_vector(0x28, m.install_native(seg, int28_idle, "DOS: int 28h idle"));
    m.set_vector(0x29, m.install_native(seg, int29_fast_output, "DOS: int 29h fast console output"));
    FarAddress nothing = m.install_native(seg, reserved, "DOS: reserved interrupt");
    for (int n = 0x2A; n <= 0x2E; ++n) m.set_vector(static_cast<std::uint8_t>(n), nothing);
    m.set_vector(kMultiplexVector,
                 c.dos.multiplex ? m.install_native(seg, int2f, "DOS: int 2Fh multiplex") : FarAddress{});

    setup_devices(m, s);
    setup_drives(m, s);

    Psp psp{};
    psp.int20[0] = 0xCD;
    psp.int20[1] = 0x20;
    psp.memory_top = kTopOfMemory;
    psp.call_dos[0] = 0x9A;
    psp.terminate = m.vector(0x22);
    psp.control_break = m.vector(0x23);
    psp.critical_error = m.vector(kCriticalErrorVector);
    psp.parent = layout::kPspSegment;
    psp.environment = kEnvironmentSegment;
    psp.jft_size = kJftSize;
    psp.jft_address = FarAddress{0x18, layout::kPspSegment};
    psp.previous = FarAddress{0xFFFF, 0xFFFF};
    psp.dos_call[0] = 0xCD;
    psp.dos_call[1] = 0x21;
    psp.dos_call[2] = 0xCB;
    std::memset(psp.fcb1 + 1, ' ', 11);
    std::memset(psp.fcb2 + 1, ' ', 11);
    psp.tail[0] = 0x0D;
    setup_files(m, s, psp);
    std::uint8_t bytes[sizeof psp];
    std::memcpy(bytes, &psp, sizeof psp);
    m.memory().write_block(layout::kPspSegment, 0, bytes);
    setup_environment(m, s);
    return state;
}

}  // namespace keel::dos
