#pragma once
// The public routines of the module TIME.

#include "frame/args.hpp"

namespace keel {}  // namespace keel
