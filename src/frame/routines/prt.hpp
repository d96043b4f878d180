#pragma once
// The public routines of the module PRT.

#include "frame/args.hpp"

namespace keel {}  // namespace keel
