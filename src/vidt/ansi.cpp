// DOSCLS, DOSCLREOL, DOSCOLOR and DOSLOCATE: ANSI escape sequences sent
// through DOS for the console driver to carry out. The sequences are the
// zero-terminated strings of the library's data.

#include <cstddef>

#include "frame/library_data.hpp"
#include "vidt/console.hpp"
#include "vidt/routines.hpp"

namespace keel {
namespace {

using namespace vidt;

// The offset in the host data segment of a sequence of the library's data.
constexpr std::uint16_t sequence(std::size_t offset_in_area) {
    return static_cast<std::uint16_t>(KEEL_LIBDATA(ansi_sequences) + offset_in_area);
}
#define KEEL_ANSI(field) sequence(offsetof(AnsiSequences, field))
constexpr std::size_t kColourEntry = sizeof(AnsiSequences::foreground[0]);

constexpr std::uint8_t kBrightBit = 0x08, kBlinkBit = 0x10, kColourBits = 0x07;

void send(Machine& m, std::uint16_t offset) {
    const std::uint16_t ds = data_segment(m);
    for (std::uint8_t c; (c = m.memory().read8(ds, offset)) != 0;
         offset = static_cast<std::uint16_t>(offset + 1))
        console_put(m, c);
}

// A number as its tens digit, left out when it is 0, and its units digit.
// From 100 on the tens "digit" is the character after '9' that the
// arithmetic gives.
void send_number(Machine& m, std::uint8_t value) {
    const std::uint16_t ds = data_segment(m);
    const std::uint16_t digits = KEEL_ANSI(digits);
    const auto tens = static_cast<std::uint8_t>(value / 10);
    m.memory().write8(ds, digits, static_cast<std::uint8_t>('0' + tens));
    m.memory().write8(ds, static_cast<std::uint16_t>(digits + 1),
                      static_cast<std::uint8_t>('0' + value % 10));
    if (tens != 0) console_put(m, m.memory().read8(ds, digits));
    console_put(m, m.memory().read8(ds, static_cast<std::uint16_t>(digits + 1)));
}

}  // namespace

void DOSCLS(Machine& m) {
    send(m, KEEL_ANSI(clear_screen));
}

void DOSCLREOL(Machine& m) {
    send(m, KEEL_ANSI(clear_to_end_of_line));
}

void DOSCOLOR(Machine& m, IntegerRef foreground, IntegerRef background) {
    const std::uint8_t fg = foreground.byte(m), bg = background.byte(m);
    send(m, KEEL_ANSI(colour_start));
    if (fg & kBrightBit) send(m, KEEL_ANSI(bright));
    if (fg & kBlinkBit) send(m, KEEL_ANSI(blinking));
    send(m, static_cast<std::uint16_t>(KEEL_ANSI(foreground) + (fg & kColourBits) * kColourEntry));
    send(m, static_cast<std::uint16_t>(KEEL_ANSI(background) + (bg & kColourBits) * kColourEntry));
}

void DOSLOCATE(Machine& m, IntegerRef row, IntegerRef column) {
    send(m, KEEL_ANSI(position_start));
    send_number(m, row.byte(m));
    send(m, KEEL_ANSI(position_middle));
    send_number(m, column.byte(m));
    send(m, KEEL_ANSI(position_end));
}

}  // namespace keel
