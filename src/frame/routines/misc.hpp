#pragma once
// The public routines of the module MISC.

#include "frame/args.hpp"

namespace keel {}  // namespace keel
