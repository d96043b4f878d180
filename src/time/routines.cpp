#include "time/routines.hpp"

#include "frame/registry.hpp"

namespace keel {

std::span<const Routine> time_routines() { return {}; }

}  // namespace keel
