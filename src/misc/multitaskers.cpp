// GETDVIEW, GETTVIEW, GETTVSCREEN, UPDTVSCREEN: DESQview's version, whether
// a TopView-compatible multitasker runs the program, and the shadow video
// buffer such a multitasker gives it.

#include "misc/calls.hpp"
#include "misc/routines.hpp"
#include "platform/bios/codes.hpp"

namespace keel {
namespace {

// TopView get version: int 15h AX = 1022h.
constexpr std::uint16_t kTopviewVersion = bios::int15::kTopview << 8 | bios::int15::kTopviewVersion;
// The cells of an 80 by 25 screen that UPDTVSCREEN reports changed.
constexpr std::uint16_t kScreenCells = 2000;

// Int 10h with ES:DI a far address.
Registers video_with(Machine& m, std::uint8_t function, std::uint16_t segment, std::uint16_t offset) {
    Registers r = m.cpu();
    r.set_ah(function);
    r.es = segment;
    r.di = offset;
    return r;
}

}  // namespace

void GETDVIEW(Machine& m, IntegerRef major, IntegerRef minor) {
    Registers r = m.cpu();
    r.ax = dos::fn::kSetDate << 8 | dos::desqview::kCheckAl;
    r.cx = dos::desqview::kCheckCx;
    r.dx = dos::desqview::kCheckDx;
    m.interrupt(dos::kServicesVector, r);
    std::uint8_t hi = 0, lo = 0;
    if (r.al() != dos::desqview::kDateRefused) {
        const bool v200 = r.bx == dos::desqview::kVersion200Answer;
        hi = v200 ? 2 : r.bh();
        lo = v200 ? 0 : r.bl();
    }
    major.set_word(m, hi);
    minor.set_word(m, lo);
}

void GETTVIEW(Machine& m, IntegerRef present) {
    const Registers r = misc::call(m, bios::int15::kVector, kTopviewVersion, 0);
    present.set(m, r.bx != 0 ? -1 : 0);
}

void GETTVSCREEN(Machine& m, IntegerRef segment, IntegerRef offset) {
    Registers r = video_with(m, bios::int10::kGetShadowBuffer, segment.word(m), offset.word(m));
    m.interrupt(bios::int10::kVector, r);
    segment.set_word(m, r.es);
    offset.set_word(m, r.di);
}

void UPDTVSCREEN(Machine& m, IntegerRef segment, IntegerRef offset) {
    Registers r = video_with(m, bios::int10::kUpdateShadowBuffer, segment.word(m), offset.word(m));
    r.cx = kScreenCells;
    m.interrupt(bios::int10::kVector, r);
}

}  // namespace keel
