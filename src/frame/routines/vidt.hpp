#pragma once
// The public routines of the module VIDT.

#include "frame/args.hpp"

namespace keel {}  // namespace keel
