/*
 * Hands out the module's routine table as an empty span.
 */
#include "vidg/routines.hpp"

#include "frame/registry.hpp"

namespace keel {

std::span<const Routine> vidg_routines() { return {}; }

}  // namespace keel
