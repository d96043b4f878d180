/*
 * Gathers the PRT routines in one constant table, handed out as a span that stays valid because
 * the table has static storage.
 */
#include "prt/routines.hpp"

#include "frame/registry.hpp"

namespace keel {
namespace {

constexpr Routine kTable[] = {
    KEEL_ROUTINE(PRT, GETPRTADDR),  KEEL_ROUTINE(PRT, SETPRTADDR),  KEEL_ROUTINE(PRT, PRTSWAP),
    KEEL_ROUTINE(PRT, PRINTERINIT), KEEL_ROUTINE(PRT, PRINTSCREEN), KEEL_ROUTINE(PRT, PRTSC),
    KEEL_ROUTINE(PRT, SPOOLER),
};
// Adding or dropping an entry stops the build until this count follows.
static_assert(std::size(kTable) == 7);

}  // namespace

std::span<const Routine> prt_routines() {
    return kTable;
}

}  // namespace keel
