#include "prt/routines.hpp"

#include "frame/registry.hpp"

namespace keel {

std::span<const Routine> prt_routines() { return {}; }

}  // namespace keel
