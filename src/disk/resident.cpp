// CDROM and CHECKSHARE: the CD-ROM extensions and SHARE, asked through the
// multiplex interrupt 2Fh, and only when its vector leads somewhere.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

constexpr std::uint8_t kLetterA = 'A';
constexpr std::uint8_t kFirstShareMajor = 4;  // the library looks for SHARE from DOS 4 on

// Whether int 2Fh leads somewhere, asked of DOS (function 35h).
bool multiplex_present(Machine& m) {
    Registers r = dos_registers(m, dos::fn::kGetVector, dos::kMultiplexVector);
    call_dos(m, r);
    return r.es != 0 || r.bx != 0;
}

}  // namespace

void CDROM(Machine& m, StringRef drive, IntegerRef count) {
    if (!multiplex_present(m)) {
        count.set(m, 0);
        return;
    }
    Registers r = m.cpu();
    r.ax = dos::multiplex::kCdromCheck;
    r.bx = 0;
    r.cx = 0;
    m.interrupt(dos::kMultiplexVector, r);
    count.set_word(m, r.bx);
    // With no CD-ROM drive CL holds nothing the check set: the string is
    // left as it was.
    if (r.bx != 0) set_first_char(m, drive, static_cast<std::uint8_t>(r.cl() + kLetterA));
}

void CHECKSHARE(Machine& m, IntegerRef installed) {
    bool loaded = false;
    if ((dos_version(m) >> 8) >= kFirstShareMajor && multiplex_present(m)) {
        Registers r = m.cpu();
        r.ax = dos::multiplex::kShareCheck;
        m.interrupt(dos::kMultiplexVector, r);
        loaded = (r.al() & dos::multiplex::kInstalledBit) != 0;
    }
    installed.set(m, loaded ? -1 : 0);
}

}  // namespace keel
