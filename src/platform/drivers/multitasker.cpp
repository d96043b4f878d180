// A multitasker the program runs under, as it shows itself to the program
// (Ralf Brown's list, "INT 21/AX=2B01h, CX=4445h, DX=5351h" DESQview
// installation check; "INT 15/AX=1022h" TopView get version; "INT 10/AH=FEh"
// get shadow video buffer and "INT 10/AH=FFh" update it). DESQview hooks
// int 21h for its version and gives the TopView interface; TopView gives the
// TopView interface only. Each hook answers its own calls and jumps to the
// handler it replaced for every other one, as the resident code does.

#include <algorithm>

#include "platform/bios/codes.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/devices/video_ports.hpp"
#include "platform/dos/codes.hpp"
#include "platform/drivers/drivers.hpp"
#include "platform/drivers/multitasker_state.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::drivers {
namespace {

using Kind = MachineConfig::MultitaskerSettings::Kind;

// The TopView version DESQview 2.x reports: 1.10, minor in BH.
constexpr std::uint16_t kDesqviewTopviewVersion = 0x0A01;
constexpr std::uint16_t kMonochromeCrtPort = devices::video_port::kMonoCrtc;
constexpr std::uint16_t kDefaultPageBytes = 4000;

using Multitasker = multitasker::State;

std::uint16_t video_segment(Machine& m) {
    return bios::bda16(m, KEEL_BDA(crt_port)) == kMonochromeCrtPort ? layout::kMonoTextSegment
                                                                    : layout::kColourTextSegment;
}
std::uint16_t page_start(Machine& m) {
    return bios::bda16(m, KEEL_BDA(video_page_start));
}

// Each hook answers its own calls through a table and passes every other
// one on to the handler it replaced.
void pass_on_21h(Machine& m, Registers& r) {
    m.execute((*m.multitasker()).previous_21h, r);
}
void pass_on_15h(Machine& m, Registers& r) {
    m.execute((*m.multitasker()).previous_15h, r);
}
void pass_on_10h(Machine& m, Registers& r) {
    m.execute((*m.multitasker()).previous_10h, r);
}

void desqview_version(Machine& m, Registers& r) {
    using namespace dos::desqview;
    if (r.al() != kCheckAl || r.cx != kCheckCx || r.dx != kCheckDx) return pass_on_21h(m, r);
    const Multitasker& mt = (*m.multitasker());
    r.bx = (mt.major == 2 && mt.minor == 0) ? kVersion200Answer
                                            : static_cast<std::uint16_t>(mt.major << 8 | mt.minor);
    r.set_al(0);
}

void topview_version(Machine& m, Registers& r) {
    if (r.al() != bios::int15::kTopviewVersion || r.bx != 0) return pass_on_15h(m, r);
    const Multitasker& mt = (*m.multitasker());
    r.bx = mt.kind == Kind::kDesqview ? kDesqviewTopviewVersion
                                      : static_cast<std::uint16_t>(mt.minor << 8 | mt.major);
}

// AH = FEh: the program's window, a copy of the screen it had, in the
// multitasker's shadow buffer.
void give_shadow_buffer(Machine& m, Registers& r) {
    Multitasker& mt = (*m.multitasker());
    if (!mt.shadow_given) {
        std::uint16_t bytes = bios::bda16(m, KEEL_BDA(video_page_size));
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
void update_from_shadow(Machine& m, Registers& r) {
    const Multitasker& mt = (*m.multitasker());
    const std::uint32_t from = linear(r.es, r.di);
    const std::uint32_t shadow = linear(kShadowSegment, 0);
    if (!mt.shadow_given || from < shadow || from >= shadow + mt.shadow_bytes) return;
    const std::uint16_t offset = static_cast<std::uint16_t>(from - shadow);
    const std::uint32_t bytes = std::min<std::uint32_t>(r.cx * 2u, mt.shadow_bytes - offset);
    m.memory().copy(video_segment(m), static_cast<std::uint16_t>(page_start(m) + offset), kShadowSegment,
                    offset, bytes);
}

constexpr ServiceTable kDosHook{{{dos::fn::kSetDate, desqview_version}}, pass_on_21h};
constexpr ServiceTable kSystemServicesHook{{{bios::int15::kTopview, topview_version}}, pass_on_15h};
constexpr ServiceTable kVideoHook{{
                                      {bios::int10::kGetShadowBuffer, give_shadow_buffer},
                                      {bios::int10::kUpdateShadowBuffer, update_from_shadow},
                                  },
                                  pass_on_10h};

void dos_hook(Machine& m, Registers& r) {
    kDosHook.dispatch(m, r, r.ah());
}
void system_services_hook(Machine& m, Registers& r) {
    kSystemServicesHook.dispatch(m, r, r.ah());
}
void video_hook(Machine& m, Registers& r) {
    kVideoHook.dispatch(m, r, r.ah());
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
    if (config.kind == Kind::kDesqview)
        hook(m, dos::kServicesVector, dos_hook, "DESQview (int 21h)", mt.previous_21h);
    hook(m, bios::int15::kVector, system_services_hook, "TopView interface (int 15h)", mt.previous_15h);
    hook(m, bios::int10::kVector, video_hook, "TopView shadow video (int 10h)", mt.previous_10h);
    return state;
}

std::optional<FarAddress> shadow_video(Machine& m) {
    const Multitasker* mt = m.multitasker();
    if (!mt || !mt->shadow_given) return std::nullopt;
    return FarAddress{0, kShadowSegment};
}

}  // namespace keel::drivers
