// GETPRTADDR, SETPRTADDR and PRTSWAP: the printer port table at 0040:0008,
// which decides what port each printer number of the BIOS (int 17h)
// reaches.

#include "prt/printers.hpp"
#include "prt/routines.hpp"

namespace keel {

void GETPRTADDR(Machine& m, IntegerRef printer, IntegerRef address) {
    address.set_word(m, prt::read_table(m, prt::table_word(m, printer)));
}

void SETPRTADDR(Machine& m, IntegerRef printer, IntegerRef address) {
    prt::write_table(m, prt::table_word(m, printer), address.word(m));
}

// The two numbers are not reduced: each must be 1 to 4. A number outside
// that range names no table word, and the swap then changes nothing rather
// than exchange a word elsewhere in the data area.
void PRTSWAP(Machine& m, IntegerRef printer1, IntegerRef printer2) {
    const std::uint16_t a = printer1.word(m), b = printer2.word(m);
    if (a < 1 || a > prt::kPrinters || b < 1 || b > prt::kPrinters) return;
    const std::uint16_t wa = prt::table_word(a), wb = prt::table_word(b);
    const std::uint16_t va = prt::read_table(m, wa), vb = prt::read_table(m, wb);
    m.cli();
    m.memory().write16(layout::kBiosDataSegment, wa, vb);
    m.memory().write16(layout::kBiosDataSegment, wb, va);
    m.sti();
}

}  // namespace keel
