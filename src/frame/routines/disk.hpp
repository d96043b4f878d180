#pragma once
// The public routines of the module DISK.

#include "frame/args.hpp"

namespace keel {}  // namespace keel
