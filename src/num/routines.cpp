/*
 * Lists the NUM routines in one compile-time table and hands callers a read-only view of it.
 */
#include "num/routines.hpp"

#include "frame/registry.hpp"

namespace keel {
namespace {

constexpr Routine kTable[] = {
    KEEL_ROUTINE(NUM, ADDMATI),  KEEL_ROUTINE(NUM, MULMATI),  KEEL_ROUTINE(NUM, SETMATI), KEEL_ROUTINE(NUM, INITPTR),
    KEEL_ROUTINE(NUM, SORTI),    KEEL_ROUTINE(NUM, ARRAYPTR), KEEL_ROUTINE(NUM, SETBIT),  KEEL_ROUTINE(NUM, ROTATEL),
    KEEL_ROUTINE(NUM, ROTATER),  KEEL_ROUTINE(NUM, SHIFTL),   KEEL_ROUTINE(NUM, SHIFTR),  KEEL_ROUTINE(NUM, READBITF),
    KEEL_ROUTINE(NUM, WRITEBITF), KEEL_ROUTINE(NUM, DEC2ANY),
};

}  // namespace

// The span takes its length from kTable and stays valid throughout the run, as the table has
// static storage.
std::span<const Routine> num_routines() { return kTable; }

}  // namespace keel
