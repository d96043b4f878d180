#pragma once
// The public routines of the module INOUT.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// The module's table of public routines (inout/routines.cpp).
std::span<const Routine> inout_routines();

}  // namespace keel
