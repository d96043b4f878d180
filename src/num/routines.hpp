#pragma once
// The public routines of the module NUM.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// INTEGER arrays (num/arrays.cpp).
void ADDMATI(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef count, IntegerRef value,
             IntegerRef overflow);
void MULMATI(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef count, IntegerRef multiplier,
             IntegerRef overflow);
void SETMATI(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef count, IntegerRef value);
void INITPTR(Machine& m, ArrayRef array, IntegerRef count);
void ARRAYPTR(Machine& m, AnyRef variable, IntegerRef segment, IntegerRef offset);

// Sorting (num/sorting.cpp).
void SORTI(Machine& m, ArrayRef array, IntegerRef count);

// Bits of one INTEGER (num/bits.cpp).
void SETBIT(Machine& m, IntegerRef value, IntegerRef bit);
void ROTATEL(Machine& m, IntegerRef value, IntegerRef count);
void ROTATER(Machine& m, IntegerRef value, IntegerRef count);
void SHIFTL(Machine& m, IntegerRef value, IntegerRef count);
void SHIFTR(Machine& m, IntegerRef value, IntegerRef count);

// Packed bit fields (num/bitfields.cpp).
void READBITF(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef field, IntegerRef width,
              IntegerRef value);
void WRITEBITF(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef field, IntegerRef width,
               IntegerRef value);

// Base conversion (num/bases.cpp).
void DEC2ANY(Machine& m, IntegerRef number, IntegerRef base, StringRef digits, IntegerRef count);

// The module's table of public routines (num/routines.cpp).
std::span<const Routine> num_routines();

}  // namespace keel
