#pragma once
// The public routines of the module TIME.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// The module's table of public routines (time/routines.cpp).
std::span<const Routine> time_routines();

}  // namespace keel
