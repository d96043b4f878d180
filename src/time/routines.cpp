/*
 * Keeps a compile-time table of date and time-of-day routines and hands it out as a read-only
 * view.
 */
#include "time/routines.hpp"

#include "frame/registry.hpp"

namespace keel {
namespace {

constexpr Routine kTable[] = {
    KEEL_ROUTINE(TIME, DATE2INT), KEEL_ROUTINE(TIME, INT2DATE), KEEL_ROUTINE(TIME, DATEN2S),
    KEEL_ROUTINE(TIME, DATES2N),  KEEL_ROUTINE(TIME, TIME2INT), KEEL_ROUTINE(TIME, INT2TIME),
    KEEL_ROUTINE(TIME, TIMEN2S),  KEEL_ROUTINE(TIME, TIMES2N),  KEEL_ROUTINE(TIME, GETTIME),
    KEEL_ROUTINE(TIME, WEEKDAY0), KEEL_ROUTINE(TIME, PCDATE),
};
// Adding or removing an entry stops the build until this count is changed too.
static_assert(std::size(kTable) == 11);

}  // namespace

std::span<const Routine> time_routines() {
    // The table has static storage, so the span stays valid after the return.
    return kTable;
}

}  // namespace keel
