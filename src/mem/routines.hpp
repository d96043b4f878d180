#pragma once
// The public routines of the module MEM.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// The expanded memory manager (mem/ems_status.cpp).
void GETLIMM(Machine& m, IntegerRef total, IntegerRef free);
void GETLIMV(Machine& m, IntegerRef major, IntegerRef minor);
void GETLIMHANDLES(Machine& m, IntegerRef handles);

// Typed arrays in expanded memory and their table (mem/ems_arrays.cpp).
void EMSOPEN(Machine& m, IntegerRef elements, IntegerRef type, IntegerRef handle, IntegerRef status);
void EMSPUT(Machine& m, IntegerRef handle, IntegerRef index, AnyRef value);
void EMSGET(Machine& m, IntegerRef handle, IntegerRef index, AnyRef value);
void EMSCLOSE(Machine& m, IntegerRef handle);
void EMSBUFFER(Machine& m, IntegerRef size);
void EMSSAVE(Machine& m, StringRef buffer);
void EMSREST(Machine& m, StringRef buffer);

// Word blocks in expanded memory (mem/word_blocks.cpp).
void LOPEN(Machine& m, IntegerRef words, IntegerRef handle, IntegerRef status);
void LPUT(Machine& m, IntegerRef handle, IntegerRef segment, IntegerRef offset, IntegerRef words);
void LGET(Machine& m, IntegerRef handle, IntegerRef segment, IntegerRef offset, IntegerRef words);
void LCLOSE(Machine& m, IntegerRef handle);

// Far memory (mem/far_memory.cpp).
void BLOCKMOVE(Machine& m, IntegerRef from_segment, IntegerRef from_offset, IntegerRef to_segment,
               IntegerRef to_offset, IntegerRef bytes, IntegerRef direction);
void MEMSWAP(Machine& m, IntegerRef segment1, IntegerRef offset1, IntegerRef segment2, IntegerRef offset2,
             IntegerRef bytes);
void FARPOKE(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef value);
void FARPOKEI(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef value);

// Record arrays in far memory (mem/records.cpp).
void DGETREC(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef record, StringRef buffer);
void DPUTREC(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef record, StringRef buffer);
void DRECDEL(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef record, IntegerRef length,
             IntegerRef count);
void DRECINS(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef record, IntegerRef length,
             IntegerRef count);

// Extended memory (mem/extended.cpp); its table row also names it GETEXTM.
void EXTMEM(Machine& m, IntegerRef kilobytes);

// The module's table of public routines (mem/routines.cpp).
std::span<const Routine> mem_routines();

}  // namespace keel
