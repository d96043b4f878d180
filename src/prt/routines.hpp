#pragma once
// The public routines of the module PRT.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// The printer port table of the data area (prt/addresses.cpp).
void GETPRTADDR(Machine& m, IntegerRef printer, IntegerRef address);
void SETPRTADDR(Machine& m, IntegerRef printer, IntegerRef address);
void PRTSWAP(Machine& m, IntegerRef printer1, IntegerRef printer2);

// The printer and the print-screen key through the BIOS, the spooler
// through DOS (prt/printing.cpp).
void PRINTERINIT(Machine& m, IntegerRef printer);
void PRINTSCREEN(Machine& m);
void PRTSC(Machine& m, IntegerRef enable);
void SPOOLER(Machine& m, IntegerRef status);

// The module's table of public routines (prt/routines.cpp).
std::span<const Routine> prt_routines();

}  // namespace keel
