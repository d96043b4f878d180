#pragma once
// The public routines of the module INOUT.

#include "frame/args.hpp"

namespace keel {}  // namespace keel
