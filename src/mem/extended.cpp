// EXTMEM (also public as GETEXTM): the kilobytes of extended memory above
// 1 MiB, as int 15h function 88h reports them.

#include "mem/routines.hpp"
#include "platform/bios/codes.hpp"

namespace keel {

// A BIOS without function 88h (the PC's and the XT's) returns with carry
// set and its refusal in AH; that machine has no extended memory, and 0 is
// written rather than AX.
void EXTMEM(Machine& m, IntegerRef kilobytes) {
    Registers r = m.cpu();
    r.ax = static_cast<std::uint16_t>(bios::int15::kExtendedMemorySize << 8);
    r.set_carry(false);
    m.interrupt(bios::int15::kVector, r);
    kilobytes.set_word(m, r.carry() ? 0 : r.ax);
}

}  // namespace keel
