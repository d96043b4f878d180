#pragma once
// The public routines of the module VIDG.

#include "frame/args.hpp"

namespace keel {}  // namespace keel
