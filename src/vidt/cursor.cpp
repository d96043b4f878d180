// CURSORINFO and BLINK: the cursor shape of the active page, and whether
// attribute bit 7 blinks or brightens the background.

#include "platform/bios/bios.hpp"
#include "vidt/routines.hpp"
#include "vidt/screen.hpp"

namespace keel {
namespace {

using namespace vidt;

// Cursor start register (CH of int 10h function 03h): bit 5 hides it.
constexpr std::uint8_t kCursorHidden = 0x20;
constexpr std::uint8_t kCursorLineBits = 0x1F;
// EGA information byte at 0040:0087, bit 0: cursor emulation off.
constexpr std::uint8_t kNoCursorEmulation = 0x01;
constexpr std::uint8_t kEmulatedHeight = 8;
constexpr std::uint8_t kMonochromeHeight = 14;
constexpr std::uint8_t kColourHeight = 8;
// Machines whose built-in display uses 14-line characters, by the model
// byte at F000:FFFE (Ralf Brown's list: 2Dh Compaq PC, 9Ah Compaq Plus).
constexpr std::uint8_t kTallModelA = 0x9A;
constexpr std::uint8_t kTallModelB = 0x2D;

// Mode control register values (IBM CGA/MDA manuals): 80x25 text with video
// enabled, and the blink-enable bit.
constexpr std::uint8_t kModeText80Enabled = 0x09;

// Asks for EGA information; true when an EGA or VGA BIOS answered.
bool ega_bios_present(Machine& m) {
    Registers r = m.cpu();
    r.set_ah(int10::kAlternateSelect);
    r.set_bl(int10::kEgaInformation);
    return video_bios(m, r).bl() != int10::kEgaInformation;
}

}  // namespace

void CURSORINFO(Machine& m, IntegerRef visible, IntegerRef start_line, IntegerRef end_line,
                IntegerRef max_line) {
    std::uint8_t height;
    if (ega_bios_present(m)) {
        const bool real_lines = bios::bda8(m, KEEL_BDA(ega_info)) & kNoCursorEmulation;
        height = real_lines ? bios::bda8(m, KEEL_BDA(char_height)) : kEmulatedHeight;
    } else {
        const std::uint8_t model = m.memory().read8(layout::kBiosSegment, bios::kRomModel);
        const bool tall = crt_port_low(m) == kMonoCrtLow || model == kTallModelA || model == kTallModelB;
        height = tall ? kMonochromeHeight : kColourHeight;
    }
    std::uint16_t maximum = static_cast<std::uint8_t>(height - 1);
    max_line.set_word(m, maximum);

    const Registers r = cursor_of(m, video_state(m).page);
    end_line.set_word(m, r.cl());
    start_line.set_word(m, r.ch() & kCursorLineBits);
    visible.set_word(m, (r.ch() & kCursorHidden) ? 0 : 1);
    if (r.cl() > maximum) max_line.set_word(m, r.cl());
}

void BLINK(Machine& m, IntegerRef enable) {
    const bool on = enable.word(m) != 0;
    if (!ega_bios_present(m)) {
        const auto value = static_cast<std::uint8_t>(kModeText80Enabled | (on ? devices::kModeBlink : 0));
        const auto port = static_cast<std::uint16_t>(crt_port(m) + devices::video_port::kModeControlOffset);
        m.cli();
        bios::set_bda8(m, KEEL_BDA(crt_mode_control), value);
        m.out8(port, value);
        m.sti();
        return;
    }
    Registers r = m.cpu();
    r.set_ah(int10::kPalette);
    r.set_al(int10::kSetBlink);
    r.set_bl(on ? 1 : 0);
    video_bios(m, r);
}

}  // namespace keel
