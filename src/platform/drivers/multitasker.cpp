// A multitasker the program runs under, as it shows itself to the program
// (Ralf Brown's list, "INT 21/AX=2B01h, CX=4445h, DX=5351h" DESQview
// installation check; "INT 15/AX=1022h" TopView get version; "INT 10/AH=FEh"
// get shadow video buffer and "INT 10/AH=FFh" update it). DESQview hooks
// int 21h for its version and gives the TopView interface; TopView gives the
// TopView interface only. Each hook answers its own calls and jumps to the
// handler it replaced for every other one, as the resident code does.

#include <algorithm>

#include "platform/bios/data_area.hpp"
#include "platform/drivers/drivers.hpp"
#include "platform/drivers/multitasker_state.hpp"
#include "platform/machine.hpp"

namespace keel::drivers {
namespace {

using Kind = MachineConfig::MultitaskerSettings::Kind;

constexpr std::uint16_t kDesqviewCx = 0x4445;  // "DE"
constexpr std::uint16_t kDesqviewDx = 0x5351;  // "SQ"
constexpr std::uint16_t kGetDesqviewVersion = 0x2B01;
// DESQview 2.00 answered with major and minor the wrong way round.
constexpr std::uint16_t kDesqview200Answer = 0x0002;
constexpr std::uint16_t kTopviewVersion = 0x1022;
// The TopView version DESQview 2.x reports: 1.10, minor in BH.
constexpr std::uint16_t kDesqviewTopviewVersion = 0x0A01;
constexpr std::uint8_t kGetShadowBuffer = 0xFE;
constexpr std::uint8_t kUpdateShadowBuffer = 0xFF;
constexpr std::uint16_t kMonochromeCrtPort = 0x3B4;
constexpr std::uint16_t kDefaultPageBytes = 4000;

using Multitasker = multitasker::State;

std::uint16_t video_segment(Machine& m) {
    return m.memory().read16(layout::kBiosDataSegment, KEEL_BDA(crt_port)) == kMonochromeCrtPort
               ? layout::kMonoTextSegment
               : layout::kColourTextSegment;
}
std::uint16_t page_start(Machine& m) {
    return m.memory().read16(layout::kBiosDataSegment, KEEL_BDA(video_page_start));
}

void dos_hook(Machine& m, Registers& r) {
    Multitasker& mt = *m.multitasker();
    if (r.ax == kGetDesqviewVersion && r.cx == kDesqviewCx && r.dx == kDesqviewDx) {
        r.bx = (mt.major == 2 && mt.minor == 0) ? kDesqview200Answer
                                                : static_cast<std::uint16_t>(mt.major << 8 | mt.minor);
        r.set_al(0);
        return;
    }
    m.execute(mt.previous_21h, r);
}

void system_services_hook(Machine& m, Registers& r) {
    Multitasker& mt = *m.multitasker();
    if (r.ax == kTopviewVersion && r.bx == 0) {
        r.bx = mt.kind == Kind::kDesqview ? kDesqviewTopviewVersion
                                          : static_cast<std::uint16_t>(mt.minor << 8 | mt.major);
        return;
    }
    m.execute(mt.previous_15h, r);
}

// AH = FEh: the program's window, a copy of the screen it had, in the
// multitasker's shadow buffer.
void give_shadow_buffer(Machine& m, Multitasker& mt, Registers& r) {
    if (!mt.shadow_given) {
        std::uint16_t bytes = m.memory().read16(layout::kBiosDataSegment, KEEL_BDA(video_page_size));
        if (bytes == 0) bytes = kDefaultPageBytes;
        mt.shadow_bytes = std::min(bytes, kShadowSize);
        m.memory().copy(kShadowSegment, 0, video_segment(m), page_start(m), mt.shadow_bytes);
        mt.shadow_given = true;
    }
    r.es = kShadowSegment;
    r.di = 0;
}

// AH = FFh: CX cells of the shadow buffer from ES:DI on have changed; the
// multitasker shows them, which full-screen means the video memory.
void update_from_shadow(Machine& m, Multitasker& mt, Registers& r) {
    const std::uint32_t from = linear(r.es, r.di);
    const std::uint32_t shadow = linear(kShadowSegment, 0);
    if (!mt.shadow_given || from < shadow || from >= shadow + mt.shadow_bytes) return;
    const std::uint16_t offset = static_cast<std::uint16_t>(from - shadow);
    const std::uint32_t bytes = std::min<std::uint32_t>(r.cx * 2u, mt.shadow_bytes - offset);
    m.memory().copy(video_segment(m), static_cast<std::uint16_t>(page_start(m) + offset), kShadowSegment,
                    offset, bytes);
}

void video_hook(Machine& m, Registers& r) {
    Multitasker& mt = *m.multitasker();
    if (r.ah() == kGetShadowBuffer) return give_shadow_buffer(m, mt, r);
    if (r.ah() == kUpdateShadowBuffer) return update_from_shadow(m, mt, r);
    m.execute(mt.previous_10h, r);
}

// Points a vector at a hook, keeping the handler it replaces; loading again
// over the same hook keeps the first one.
void hook(Machine& m, std::uint8_t n, NativeHandler handler, const char* name, FarAddress& previous) {
    const FarAddress at = m.install_native(kMultitaskerSegment, handler, name);
    if (m.vector(n) == at) return;
    previous = m.vector(n);
    m.set_vector(n, at);
}

}  // namespace

std::unique_ptr<multitasker::State> load_multitasker(Machine& m) {
    const MachineConfig::MultitaskerSettings& config = m.config().multitasker;
    if (config.kind == Kind::kNone) return nullptr;
    auto state = std::make_unique<Multitasker>();
    Multitasker& mt = *state;
    mt.kind = config.kind;
    const std::string& v = config.version;
    const std::size_t point = v.find('.');
    mt.major = std::stoi(v.substr(0, point));
    mt.minor = std::stoi(v.substr(point + 1));
    if (config.kind == Kind::kDesqview) hook(m, 0x21, dos_hook, "DESQview (int 21h)", mt.previous_21h);
    hook(m, 0x15, system_services_hook, "TopView interface (int 15h)", mt.previous_15h);
    hook(m, 0x10, video_hook, "TopView shadow video (int 10h)", mt.previous_10h);
    return state;
}

std::optional<FarAddress> shadow_video(Machine& m) {
    const Multitasker* mt = m.multitasker();
    if (!mt || !mt->shadow_given) return std::nullopt;
    return FarAddress{0, kShadowSegment};
}

}  // namespace keel::drivers
