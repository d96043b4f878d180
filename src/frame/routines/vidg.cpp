/*
 * Supplies the VIDG module's list of routines, an empty span.
 */
#include "frame/routines/vidg.hpp"

#include "frame/registry.hpp"

namespace keel {

std::span<const Routine> vidg_routines() { return {}; }

}  // namespace keel
