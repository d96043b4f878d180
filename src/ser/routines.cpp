#include "ser/routines.hpp"

#include "frame/registry.hpp"

namespace keel {

std::span<const Routine> ser_routines() { return {}; }

}  // namespace keel
