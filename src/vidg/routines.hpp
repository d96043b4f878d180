#pragma once
// The public routines of the module VIDG.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// The module's table of public routines (vidg/routines.cpp).
std::span<const Routine> vidg_routines();

}  // namespace keel
