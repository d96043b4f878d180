#pragma once
// The public routines of the module MEM.

#include "frame/args.hpp"

namespace keel {}  // namespace keel
