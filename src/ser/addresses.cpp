// GETCOMMADDR and SETCOMMADDR: the base port of a COM port, as the data
// area's table at 0040:0000 lists it for the routines and the BIOS.

#include "platform/layout.hpp"
#include "ser/ports.hpp"
#include "ser/routines.hpp"

namespace keel {

void GETCOMMADDR(Machine& m, IntegerRef port, IntegerRef address) {
    address.set_word(m, ser::base_port(m, port));
}

void SETCOMMADDR(Machine& m, IntegerRef port, IntegerRef address) {
    const std::uint16_t word = ser::table_word(m, port);
    const std::uint16_t value = address.word(m);
    m.cli();
    m.memory().write16(layout::kBiosDataSegment, word, value);
    m.sti();
}

}  // namespace keel
