// The multiplex interrupt 2Fh: DOS's handler answers the installation
// checks of the resident programs the configuration loads, and "not
// installed" for the rest (Ralf Brown's Interrupt List, INT 2F).

#include "platform/dos/codes.hpp"
#include "platform/dos/services.hpp"
#include "platform/machine.hpp"
#include "platform/service_table.hpp"

namespace keel::dos {
namespace {

using namespace multiplex;

// "M.NN" as major and minor.
std::pair<std::uint8_t, std::uint8_t> product_version(const std::string& text) {
    std::size_t dot = text.find('.');
    return {static_cast<std::uint8_t>(std::stoi(text.substr(0, dot))),
            static_cast<std::uint8_t>(std::stoi(text.substr(dot + 1)))};
}

// Nothing resident answers: the registers come back as they went.
void not_installed(Machine&, Registers&) {}

void print_check(Machine& m, Registers& r) {
    if (r.al() != kInstallationCheck) return not_installed(m, r);
    r.set_al(m.config().dos.print_spooler ? kInstalled : 0x00);
}

void share_check(Machine& m, Registers& r) {
    if (r.al() != kInstallationCheck) return not_installed(m, r);
    r.set_al(m.config().dos.share ? kInstalled : 0x00);
}

void ansi_check(Machine& m, Registers& r) {
    if (r.al() != kInstallationCheck) return not_installed(m, r);
    r.set_al(m.config().dos.ansi && m.dos().version.major >= 4 ? kInstalled : 0x00);
}

// MSCDEX: BX the number of CD-ROM drives, CX the first of them.
void cdrom_check(Machine& m, Registers& r) {
    if (r.al() != kInstallationCheck) return not_installed(m, r);
    const DosState& s = m.dos();
    int count = 0, first = -1;
    for (int i = 0; i < kDriveCount; ++i) {
        const Drive& d = s.drives[static_cast<std::size_t>(i)];
        if (d.present && d.setup.kind == DriveKind::kCdrom) {
            if (first < 0) first = i;
            ++count;
        }
    }
    r.bx = static_cast<std::uint16_t>(count);
    if (count) r.cx = static_cast<std::uint16_t>(first);
}

// Windows in enhanced mode: AL FFh or 01h for Windows/386 2.x, otherwise
// the version in AL and AH.
void windows_check(Machine& m, Registers& r) {
    if (r.al() != kInstallationCheck) return not_installed(m, r);
    const std::string& windows = m.config().dos.windows;
    if (windows == "none")
        r.set_al(0x00);
    else if (windows == "2.x")
        r.set_al(0xFF);
    else if (windows == "2.x-01")
        r.set_al(0x01);
    else {
        auto [major, minor] = product_version(windows);
        r.set_al(major);
        r.set_ah(minor);
    }
}

void fourdos_check(Machine& m, Registers& r) {
    if (r.al() != kFourDosCheck) return not_installed(m, r);
    const std::string& fourdos = m.config().dos.fourdos;
    if (fourdos != "none" && r.bx == 0) {
        auto [major, minor] = product_version(fourdos);
        r.ax = kFourDosAnswer;
        r.set_bl(major);
        r.set_bh(minor);
    }
}

constexpr ServiceTable kMultiplex{{
                                      {kPrint, print_check},
                                      {kShare, share_check},
                                      {kCdrom, cdrom_check},
                                      {kWindows, windows_check},
                                      {kAnsi, ansi_check},
                                      {kFourDos, fourdos_check},
                                  },
                                  not_installed};

}  // namespace

void int2f(Machine& m, Registers& r) {
    kMultiplex.dispatch(m, r, r.ah());
}

}  // namespace keel::dos
