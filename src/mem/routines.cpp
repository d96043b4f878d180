#include "mem/routines.hpp"

#include "frame/registry.hpp"

namespace keel {

std::span<const Routine> mem_routines() { return {}; }

}  // namespace keel
