/*
 * Supplies the MISC module's list of routines, an empty span.
 */
#include "frame/routines/misc.hpp"

#include "frame/registry.hpp"

namespace keel {

std::span<const Routine> misc_routines() { return {}; }

}  // namespace keel
