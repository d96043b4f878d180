#pragma once
// The printer a routine works on: its word in the data area's table of
// printer ports at 0040:0008.

#include <cstdint>

#include "frame/args.hpp"
#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::prt {

// The table has four words, LPT1 to LPT4.
constexpr std::uint16_t kPrinters = 4;

// The table word of printer number n (1-based) reduced to ((n - 1) AND 3)
// + 1, so that printer numbers wrap modulo 4.
inline std::uint16_t table_word(std::uint16_t printer) {
    return static_cast<std::uint16_t>(KEEL_BDA(lpt_base) + 2 * ((printer - 1u) & 3u));
}
inline std::uint16_t table_word(Machine& m, IntegerRef printer) {
    return table_word(printer.word(m));
}

inline std::uint16_t read_table(Machine& m, std::uint16_t word) {
    return m.memory().read16(layout::kBiosDataSegment, word);
}
// Table words change with interrupts off, as the BIOS data area's updates
// do.
inline void write_table(Machine& m, std::uint16_t word, std::uint16_t value) {
    m.cli();
    m.memory().write16(layout::kBiosDataSegment, word, value);
    m.sti();
}

}  // namespace keel::prt
