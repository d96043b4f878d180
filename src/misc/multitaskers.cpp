// GETDVIEW, GETTVIEW, GETTVSCREEN, UPDTVSCREEN: DESQview's version, whether
// a TopView-compatible multitasker runs the program, and the shadow video
// buffer such a multitasker gives it.

#include "misc/calls.hpp"
#include "misc/routines.hpp"
#include "platform/bios/codes.hpp"

namespace keel {
namespace {

// DESQview answers DOS set date with CX:DX = "DESQ" (AX = 2B01h); DOS
// itself refuses the date with AL = FFh.
constexpr std::uint8_t kDesqviewCheck = 0x01;
constexpr std::uint16_t kDesqviewCx = 0x4445;  // "DE"
constexpr std::uint16_t kDesqviewDx = 0x5351;  // "SQ"
constexpr std::uint8_t kDateRefused = 0xFF;
// DESQview 2.00 answers BX = 0002h, its version the wrong way round.
constexpr std::uint16_t kDesqview200 = 0x0002;
// TopView get version: int 15h AX = 1022h with BX = 0; BX stays 0 where no
// multitasker answers.
constexpr std::uint16_t kTopviewVersion = 0x1022;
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
    r.ax = dos::fn::kSetDate << 8 | kDesqviewCheck;
    r.cx = kDesqviewCx;
    r.dx = kDesqviewDx;
    m.interrupt(dos::kServicesVector, r);
    std::uint8_t hi = 0, lo = 0;
    if (r.al() != kDateRefused) {
        hi = r.bx == kDesqview200 ? 2 : r.bh();
        lo = r.bx == kDesqview200 ? 0 : r.bl();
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
