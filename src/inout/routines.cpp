/*
 * Supplies an empty routine table, so a loop over it does nothing.
 */
#include "inout/routines.hpp"

#include "frame/registry.hpp"

namespace keel {

std::span<const Routine> inout_routines() { return {}; }

}  // namespace keel
