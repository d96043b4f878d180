// PRINTERINIT, PRINTSCREEN, PRTSC and SPOOLER: the printer's reset through
// the BIOS, the print-screen service on interrupt 5 and the key that
// triggers it, and the DOS print spooler's presence.

#include "platform/bios/codes.hpp"
#include "platform/dos/codes.hpp"
#include "prt/printers.hpp"
#include "prt/routines.hpp"

namespace keel {
namespace prt {
namespace {

// What PRTSC keeps between its calls.
struct PrintScreenHook {
    bool disabled = false;
    FarAddress saved{};  // int 05h as it was, while disabled
};

// NULLPRTSC, the print-screen handler while the key is disabled: it returns
// at once, doing nothing.
void null_prtsc(Machine&, Registers&) {}

Registers dos_call(Machine& m, std::uint16_t ax) {
    Registers r = m.cpu();
    r.ax = ax;
    m.interrupt(dos::kServicesVector, r);
    return r;
}

FarAddress get_vector(Machine& m, std::uint8_t n) {
    const Registers r = dos_call(m, static_cast<std::uint16_t>(dos::fn::kGetVector << 8 | n));
    return FarAddress{r.bx, r.es};
}

void set_vector(Machine& m, std::uint8_t n, FarAddress handler) {
    Registers r = m.cpu();
    r.ax = static_cast<std::uint16_t>(dos::fn::kSetVector << 8 | n);
    r.ds = handler.segment;
    r.dx = handler.offset;
    m.interrupt(dos::kServicesVector, r);
}

}  // namespace
}  // namespace prt

void PRINTERINIT(Machine& m, IntegerRef printer) {
    const std::uint16_t n = printer.word(m);
    if (prt::read_table(m, prt::table_word(n)) == 0) return;
    Registers r = m.cpu();
    r.set_ah(bios::int17::kInitialise);
    r.dx = static_cast<std::uint16_t>(n - 1);
    m.interrupt(bios::int17::kVector, r);
}

void PRINTSCREEN(Machine& m) {
    const prt::PrintScreenHook& hook = m.module_state<prt::PrintScreenHook>();
    Registers r = m.cpu();
    if (hook.disabled)
        m.call_as_interrupt(hook.saved, r);  // the handler the key would have reached
    else
        m.interrupt(bios::int05::kVector, r);
}

void PRTSC(Machine& m, IntegerRef enable) {
    prt::PrintScreenHook& hook = m.module_state<prt::PrintScreenHook>();
    const bool on = enable.word(m) != 0;
    if (!on && !hook.disabled) {
        hook.saved = prt::get_vector(m, bios::int05::kVector);
        prt::set_vector(m, bios::int05::kVector, m.library_entry(prt::null_prtsc, "NULLPRTSC (int 05h)"));
        hook.disabled = true;
    } else if (on && hook.disabled) {
        prt::set_vector(m, bios::int05::kVector, hook.saved);
        hook.disabled = false;
    }
}

void SPOOLER(Machine& m, IntegerRef status) {
    const FarAddress multiplex = prt::get_vector(m, dos::kMultiplexVector);
    if (multiplex.is_null()) return status.set(m, 0);
    Registers r = m.cpu();
    r.ax = dos::multiplex::kPrint << 8 | dos::multiplex::kInstallationCheck;
    m.interrupt(dos::kMultiplexVector, r);
    status.set(m, static_cast<std::int8_t>(r.al()));
}

}  // namespace keel
