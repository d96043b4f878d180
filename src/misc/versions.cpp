// GETDOSV, GETSWITCH, GET4DOSV, WINCHECK: the versions of DOS, of the 4DOS
// shell and of Windows in enhanced mode, and DOS's switch character.

#include "misc/calls.hpp"
#include "misc/routines.hpp"

namespace keel {
namespace {

constexpr std::uint8_t kSlash = '/';
// From DOS 3.20 on the switch character is taken to be the slash.
constexpr std::uint16_t kSlashAlwaysFrom = dos::version_word(3, 20);
// Windows' installation check (int 2Fh, AX = 1600h): AL 00h or 80h, no
// Windows in enhanced mode; 01h or FFh, Windows/386 2.x.
constexpr std::uint8_t kNoWindows = 0x00, kNoWindowsToo = 0x80;
constexpr std::uint8_t kWindows386 = 0x01, kWindows386Too = 0xFF;

void set_version(Machine& m, IntegerRef major, IntegerRef minor, std::uint8_t hi, std::uint8_t lo) {
    major.set_word(m, hi);
    minor.set_word(m, lo);
}

// DOS get version: AL major, AH minor (AX = 0 from DOS 1).
Registers dos_version(Machine& m) {
    return misc::call(m, dos::kServicesVector, dos::fn::kVersion << 8);
}

}  // namespace

void GETDOSV(Machine& m, IntegerRef major, IntegerRef minor) {
    const Registers r = dos_version(m);
    // DOS 1 has no version call and leaves AL at 0.
    set_version(m, major, minor, r.al() ? r.al() : 1, r.ah());
}

void GETSWITCH(Machine& m, StringRef switch_char) {
    const Registers v = dos_version(m);
    std::uint8_t c = kSlash;
    if (v.ax != 0 && dos::version_word(v.al(), v.ah()) < kSlashAlwaysFrom) {
        Registers r = m.cpu();
        r.ax = dos::fn::kSwitchChar << 8 | dos::fn::kGetSwitchChar;
        r.set_dl(kSlash);  // kept where DOS leaves DL alone
        m.interrupt(dos::kServicesVector, r);
        c = r.dl();
    }
    const TextBlock text = switch_char.text(m);
    if (text.length != 0) m.memory().write8(text.segment, text.offset, c);
}

void GET4DOSV(Machine& m, IntegerRef major, IntegerRef minor) {
    set_version(m, major, minor, 0, 0);
    if (!misc::multiplex_installed(m)) return;
    const Registers r = misc::call(m, dos::kMultiplexVector,
                                   dos::multiplex::kFourDos << 8 | dos::multiplex::kFourDosCheck, 0);
    if (r.ax == dos::multiplex::kFourDosAnswer) set_version(m, major, minor, r.bl(), r.bh());
}

void WINCHECK(Machine& m, IntegerRef major, IntegerRef minor) {
    set_version(m, major, minor, 0, 0);
    if (!misc::multiplex_installed(m)) return;
    const Registers r = misc::call(m, dos::kMultiplexVector,
                                   dos::multiplex::kWindows << 8 | dos::multiplex::kInstallationCheck);
    switch (r.al()) {
        case kNoWindows:
        case kNoWindowsToo:
            return;
        case kWindows386:
        case kWindows386Too:
            return set_version(m, major, minor, 2, 0);
        default:
            return set_version(m, major, minor, r.al(), r.ah());
    }
}

}  // namespace keel
