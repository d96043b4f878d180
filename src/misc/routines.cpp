/*
 * Lists the public MISC routines in one constant table, built at compile time, and returns it as a
 * read-only span.
 */
#include "misc/routines.hpp"

#include "frame/registry.hpp"

namespace keel {
namespace {

constexpr Routine kTable[] = {
    KEEL_ROUTINE(MISC, DATASEG),     KEEL_ROUTINE(MISC, EQUIPMENT),   KEEL_ROUTINE(MISC, PCTYPE),
    KEEL_ROUTINE(MISC, INTVECTOR),   KEEL_ROUTINE(MISC, PROCESSOR),   KEEL_ROUTINE(MISC, NUMPROC),
    KEEL_ROUTINE(MISC, GETDOSV),     KEEL_ROUTINE(MISC, GETSWITCH),   KEEL_ROUTINE(MISC, GET4DOSV),
    KEEL_ROUTINE(MISC, WINCHECK),    KEEL_ROUTINE(MISC, GETDVIEW),    KEEL_ROUTINE(MISC, GETTVIEW),
    KEEL_ROUTINE(MISC, GETTVSCREEN), KEEL_ROUTINE(MISC, UPDTVSCREEN), KEEL_ROUTINE(MISC, SETERROR),
    KEEL_ROUTINE(MISC, REBOOT),
};
// Adding or dropping a row stops the build until this number follows; it checks the count, not
// which routines are listed.
static_assert(std::size(kTable) == 16);

}  // namespace

std::span<const Routine> misc_routines() {
    return kTable;
}

}  // namespace keel
