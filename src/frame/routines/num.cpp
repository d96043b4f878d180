/*
 * Supplies the NUM module's list of routines, an empty span.
 */
#include "frame/routines/num.hpp"

#include "frame/registry.hpp"

namespace keel {

std::span<const Routine> num_routines() { return {}; }

}  // namespace keel
