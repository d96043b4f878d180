#pragma once
// The public routines of the module SER.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// The port address table of the data area (ser/addresses.cpp).
void GETCOMMADDR(Machine& m, IntegerRef port, IntegerRef address);
void SETCOMMADDR(Machine& m, IntegerRef port, IntegerRef address);

// The UART's line settings and modem lines (ser/line_control.cpp).
void SETCOMM(Machine& m, IntegerRef port, IntegerRef baud, IntegerRef parity, IntegerRef data_bits,
             IntegerRef stop_bits);
void DTR(Machine& m, IntegerRef port, IntegerRef on);
void CARRIER(Machine& m, IntegerRef port, IntegerRef present);

// The module's table of public routines (ser/routines.cpp).
std::span<const Routine> ser_routines();

}  // namespace keel
