#include "misc/routines.hpp"

#include "frame/registry.hpp"

namespace keel {

std::span<const Routine> misc_routines() { return {}; }

}  // namespace keel
