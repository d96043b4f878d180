#pragma once
// The public routines of the module SER.

#include "frame/args.hpp"

namespace keel {}  // namespace keel
