#pragma once
// The public routines of the module DISK.

#include <span>

#include "frame/registry.hpp"
#include "platform/machine.hpp"

namespace keel {

// Handles by name, closing, device information (disk/handles.cpp).
void FOPEN1(Machine& m, StringRef name, IntegerRef access, IntegerRef share, IntegerRef handle,
            IntegerRef status);
void FCREATE(Machine& m, StringRef name, IntegerRef attribute, IntegerRef handle, IntegerRef status);
void FCLOSE1(Machine& m, IntegerRef handle);
void HANDLEINFO(Machine& m, IntegerRef handle, IntegerRef device, IntegerRef status);

// Transfers (disk/transfers.cpp).
void BREAD(Machine& m, IntegerRef handle, IntegerRef value, IntegerRef status);
void BWRITE(Machine& m, IntegerRef handle, IntegerRef address, IntegerRef status);
void IREAD(Machine& m, IntegerRef handle, IntegerRef address, IntegerRef status);
void IWRITE(Machine& m, IntegerRef handle, IntegerRef address, IntegerRef status);
void SFREAD(Machine& m, IntegerRef handle, StringRef buffer, IntegerRef done, IntegerRef status);
void SFWRITE(Machine& m, IntegerRef handle, StringRef buffer, IntegerRef done, IntegerRef status);
void DFREAD(Machine& m, IntegerRef handle, IntegerRef segment, IntegerRef offset, IntegerRef count,
            IntegerRef done, IntegerRef status);
void DFWRITE(Machine& m, IntegerRef handle, IntegerRef segment, IntegerRef offset, IntegerRef count,
             IntegerRef done, IntegerRef status);

// The file pointer (disk/positioning.cpp).
void FSETREC(Machine& m, IntegerRef handle, IntegerRef record_length, IntegerRef record_number);
void FSETEND(Machine& m, IntegerRef handle);

// Commit (disk/commit.cpp).
void FLUSHTODISK(Machine& m, IntegerRef handle, IntegerRef status);

// Whole files (disk/copy.cpp, disk/image.cpp).
void COPYFILE(Machine& m, StringRef source, StringRef target, IntegerRef status);
void GLOAD(Machine& m, StringRef name);

// A directory walk and its entry (disk/search.cpp).
void FINDFIRSTF(Machine& m, StringRef spec, IntegerRef attribute, IntegerRef status);
void FINDNEXTF(Machine& m, IntegerRef status);
void GETNAMEF(Machine& m, StringRef name, IntegerRef length);
void GETATTRF(Machine& m, IntegerRef attribute);
void GETDATEF(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year);
void GETTIMEF(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second);

// Counting and listing (disk/listing.cpp).
void FILECOUNT(Machine& m, StringRef spec, IntegerRef attribute, IntegerRef count, IntegerRef status);
void LOADDIR(Machine& m, StringRef spec, IntegerRef attribute, IntegerRef segment, IntegerRef offset,
             IntegerRef status);
void LOADDIRALL(Machine& m, StringRef spec, IntegerRef attribute, IntegerRef segment, IntegerRef offset,
                IntegerRef status);

// The module's table of public routines (disk/routines.cpp).
std::span<const Routine> disk_routines();

}  // namespace keel
