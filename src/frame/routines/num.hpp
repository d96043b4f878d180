#pragma once
// The public routines of the module NUM.

#include "frame/args.hpp"

namespace keel {}  // namespace keel
