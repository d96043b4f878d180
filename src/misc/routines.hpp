#pragma once
// The public routines of the module MISC.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// The machine: data segment, equipment, model byte, vectors
// (misc/machine_info.cpp).
void DATASEG(Machine& m, IntegerRef segment);
void EQUIPMENT(Machine& m, IntegerRef memory, IntegerRef printers, IntegerRef serial_ports,
               IntegerRef game_port);
void PCTYPE(Machine& m, IntegerRef model);
void INTVECTOR(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef interrupt);

// The processor and the coprocessor (misc/processor.cpp).
void PROCESSOR(Machine& m, IntegerRef processor);
void NUMPROC(Machine& m, IntegerRef coprocessor);

// DOS and the resident software around it (misc/versions.cpp).
void GETDOSV(Machine& m, IntegerRef major, IntegerRef minor);
void GETSWITCH(Machine& m, StringRef switch_char);
void GET4DOSV(Machine& m, IntegerRef major, IntegerRef minor);
void WINCHECK(Machine& m, IntegerRef major, IntegerRef minor);

// DESQview and TopView-compatible multitaskers (misc/multitaskers.cpp).
void GETDVIEW(Machine& m, IntegerRef major, IntegerRef minor);
void GETTVIEW(Machine& m, IntegerRef present);
void GETTVSCREEN(Machine& m, IntegerRef segment, IntegerRef offset);
void UPDTVSCREEN(Machine& m, IntegerRef segment, IntegerRef offset);

// The program's exit code and the restart (misc/ending.cpp).
void SETERROR(Machine& m, IntegerRef code);
void REBOOT(Machine& m);

// The module's table of public routines (misc/routines.cpp).
std::span<const Routine> misc_routines();

}  // namespace keel
