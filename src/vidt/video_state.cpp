// GETVIDMODE, GETCRT, GETROWS, GETEGA, GETVGA: what adapter and mode the
// program runs on, from the video BIOS and the BIOS data area.

#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace {

using namespace vidt;

constexpr std::uint8_t kLargestEgaMemoryCode = 3;  // 256 KiB
constexpr std::uint16_t kEgaMemoryStepKib = 64;

}  // namespace

void GETVIDMODE(Machine& m, IntegerRef mode, IntegerRef columns, IntegerRef page) {
    const Registers r = video_bios(m, int10::kGetState);
    mode.set_word(m, r.al());
    columns.set_word(m, r.ah());
    page.set_word(m, r.bh());
}

void GETCRT(Machine& m, IntegerRef colour) {
    colour.set(m, crt_port_low(m) == kColourCrtLow ? -1 : 0);
}

void GETROWS(Machine& m, IntegerRef rows) {
    rows.set_word(m, screen_rows(m).rows);
}

void GETEGA(Machine& m, IntegerRef kind, IntegerRef memory) {
    Registers r = m.cpu();
    r.set_ah(int10::kAlternateSelect);
    r.set_bl(int10::kEgaInformation);
    r = video_bios(m, r);
    // An EGA or VGA BIOS answers with the memory code 0-3 in BL and the
    // monitor in BH (0 colour, 1 monochrome). Without one the size code is
    // taken as 0.
    std::uint8_t code = 0;
    if (r.bl() <= kLargestEgaMemoryCode) {
        code = r.bl();
        kind.set_word(m, static_cast<std::uint16_t>(r.bh() + 1));
    } else {
        kind.set_word(m, 0);
    }
    memory.set_word(m, static_cast<std::uint16_t>(kEgaMemoryStepKib * (code + 1)));
}

void GETVGA(Machine& m, IntegerRef present) {
    Registers r = m.cpu();
    r.set_ah(int10::kDisplayCombination);
    r.set_al(int10::kReadCombination);
    r = video_bios(m, r);
    present.set(m, r.al() == int10::kDisplayCombination ? -1 : 0);
}

}  // namespace keel
