/*
 * Binds the public MEM routines to their names in one constant table and hands that table out as a
 * read-only span.
 */
#include "mem/routines.hpp"

#include "frame/registry.hpp"

namespace keel {
namespace {

// A routine is in the span only if it has a row here. EXTMEM has two rows, so 23 functions give 24
// rows.
constexpr Routine kTable[] = {
    KEEL_ROUTINE(MEM, GETLIMM),   KEEL_ROUTINE(MEM, GETLIMV),   KEEL_ROUTINE(MEM, GETLIMHANDLES),
    KEEL_ROUTINE(MEM, EMSOPEN),   KEEL_ROUTINE(MEM, EMSPUT),    KEEL_ROUTINE(MEM, EMSGET),
    KEEL_ROUTINE(MEM, EMSCLOSE),  KEEL_ROUTINE(MEM, EMSBUFFER), KEEL_ROUTINE(MEM, EMSSAVE),
    KEEL_ROUTINE(MEM, EMSREST),   KEEL_ROUTINE(MEM, LOPEN),     KEEL_ROUTINE(MEM, LPUT),
    KEEL_ROUTINE(MEM, LGET),      KEEL_ROUTINE(MEM, LCLOSE),    KEEL_ROUTINE(MEM, BLOCKMOVE),
    KEEL_ROUTINE(MEM, MEMSWAP),   KEEL_ROUTINE(MEM, FARPOKE),   KEEL_ROUTINE(MEM, FARPOKEI),
    KEEL_ROUTINE(MEM, DGETREC),   KEEL_ROUTINE(MEM, DPUTREC),   KEEL_ROUTINE(MEM, DRECDEL),
    KEEL_ROUTINE(MEM, DRECINS),   KEEL_ROUTINE(MEM, EXTMEM),
    // One routine under its two public names.
    make_routine<&EXTMEM>("GETEXTM", Module::MEM),
};

}  // namespace

// The table has static storage, so the span stays valid after the return.
std::span<const Routine> mem_routines() { return kTable; }

}  // namespace keel
