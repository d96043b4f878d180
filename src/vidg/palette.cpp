// GETVGACOLOR, SETVGACOLOR and SETCGACOLOR: one colour register of the
// VGA's DAC through the video BIOS (int 10h function 10h, subfunctions 15h
// and 10h), and the CGA's colour select register at port 3D9h.

#include "vidg/adapter.hpp"
#include "vidg/routines.hpp"

namespace keel {
namespace {

using namespace vidg;

constexpr std::uint16_t dac_function(std::uint8_t subfunction) {
    return static_cast<std::uint16_t>(bios::int10::kPalette << 8 | subfunction);
}

}  // namespace

void GETVGACOLOR(Machine& m, IntegerRef colour_register, IntegerRef red, IntegerRef green, IntegerRef blue) {
    Registers r = m.cpu();
    r.ax = dac_function(bios::int10::kGetDacEntry);
    r.bx = colour_register.word(m);
    // A BIOS without the DAC function gives the registers back as they
    // went: then the colour reads 0, 0, 0.
    r.cx = 0;
    r.dx = 0;
    r = video_bios(m, r);
    red.set_word(m, r.dh());
    green.set_word(m, r.ch());
    blue.set_word(m, r.cl());
}

void SETVGACOLOR(Machine& m, IntegerRef colour_register, IntegerRef red, IntegerRef green, IntegerRef blue) {
    Registers r = m.cpu();
    r.ax = dac_function(bios::int10::kSetDacEntry);
    r.bx = colour_register.word(m);
    r.set_dh(red.byte(m));
    r.set_ch(green.byte(m));
    r.set_cl(blue.byte(m));
    video_bios(m, r);
}

void SETCGACOLOR(Machine& m, IntegerRef value) {
    m.out8(port::kColourSelect, value.byte(m));
}

}  // namespace keel
