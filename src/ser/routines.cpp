/*
 * Collects the five public routines of SER in one constant table and hands it out as a span
 * through ser_routines.
 */
#include "ser/routines.hpp"

#include "frame/registry.hpp"

namespace keel {
namespace {

constexpr Routine kTable[] = {
    KEEL_ROUTINE(SER, GETCOMMADDR), KEEL_ROUTINE(SER, SETCOMMADDR), KEEL_ROUTINE(SER, SETCOMM),
    KEEL_ROUTINE(SER, DTR),         KEEL_ROUTINE(SER, CARRIER),
};
static_assert(std::size(kTable) == 5);

}  // namespace

std::span<const Routine> ser_routines() {
    return kTable;
}

}  // namespace keel
