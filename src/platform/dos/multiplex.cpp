// The multiplex interrupt 2Fh: DOS's handler answers the installation
// checks of the resident programs the configuration loads, and "not
// installed" for the rest (Ralf Brown's Interrupt List, INT 2F).

#include "platform/dos/services.hpp"
#include "platform/machine.hpp"

namespace keel::dos {
namespace {

constexpr std::uint16_t kPrintCheck = 0x0100;
constexpr std::uint16_t kShareCheck = 0x1000;
constexpr std::uint16_t kAnsiCheck = 0x1A00;
constexpr std::uint16_t kCdromCheck = 0x1500;
constexpr std::uint16_t kWindowsCheck = 0x1600;
constexpr std::uint16_t kFourDosCheck = 0xD44D;
constexpr std::uint16_t kFourDosAnswer = 0x44DD;
constexpr std::uint8_t kInstalled = 0xFF;

// "M.NN" as major and minor.
std::pair<std::uint8_t, std::uint8_t> product_version(const std::string& text) {
    std::size_t dot = text.find('.');
    return {static_cast<std::uint8_t>(std::stoi(text.substr(0, dot))),
            static_cast<std::uint8_t>(std::stoi(text.substr(dot + 1)))};
}

}  // namespace

void int2f(Machine& m, Registers& r) {
    const MachineConfig::DosSettings& c = m.config().dos;
    DosState& s = m.dos();
    switch (r.ax) {
        case kPrintCheck:
            r.set_al(c.print_spooler ? kInstalled : 0x00);
            return;
        case kShareCheck:
            r.set_al(c.share ? kInstalled : 0x00);
            return;
        case kAnsiCheck:
            r.set_al(c.ansi && s.version.major >= 4 ? kInstalled : 0x00);
            return;
        case kCdromCheck: {
            int count = 0, first = -1;
            for (int i = 0; i < kDriveCount; ++i) {
                const Drive& d = s.drives[static_cast<std::size_t>(i)];
                if (d.present && d.spec.kind == DriveKind::kCdrom) {
                    if (first < 0) first = i;
                    ++count;
                }
            }
            r.bx = static_cast<std::uint16_t>(count);
            if (count) r.cx = static_cast<std::uint16_t>(first);
            return;
        }
        case kWindowsCheck:
            if (c.windows == "none")
                r.set_al(0x00);
            else if (c.windows == "2.x")
                r.set_al(0xFF);
            else if (c.windows == "2.x-01")
                r.set_al(0x01);
            else {
                auto [major, minor] = product_version(c.windows);
                r.set_al(major);
                r.set_ah(minor);
            }
            return;
        case kFourDosCheck:
            if (c.fourdos != "none" && r.bx == 0) {
                auto [major, minor] = product_version(c.fourdos);
                r.ax = kFourDosAnswer;
                r.set_bl(major);
                r.set_bh(minor);
            }
            return;
        default:
            return;  // nothing resident answers: the registers come back as they went
    }
}

}  // namespace keel::dos
