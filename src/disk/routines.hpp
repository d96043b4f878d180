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
// The INTEGER address holds the offset of the byte to write, whereas BREAD stores into its value
// argument directly.
void BWRITE(Machine& m, IntegerRef handle, IntegerRef address, IntegerRef status);
void IREAD(Machine& m, IntegerRef handle, IntegerRef address, IntegerRef status);
void IWRITE(Machine& m, IntegerRef handle, IntegerRef address, IntegerRef status);
// The string's present length is the number of bytes asked for, so the caller sizes it beforehand.
// A short read leaves the length alone, and only done tells how much of the text is new.
void SFREAD(Machine& m, IntegerRef handle, StringRef buffer, IntegerRef done, IntegerRef status);
// A caller that may pass an empty string has to preset done and status, because neither is written
// then.
void SFWRITE(Machine& m, IntegerRef handle, StringRef buffer, IntegerRef done, IntegerRef status);
// The count is taken as unsigned: an INTEGER of -25536 asks for 40000 bytes.
void DFREAD(Machine& m, IntegerRef handle, IntegerRef segment, IntegerRef offset, IntegerRef count,
            IntegerRef done, IntegerRef status);
void DFWRITE(Machine& m, IntegerRef handle, IntegerRef segment, IntegerRef offset, IntegerRef count,
             IntegerRef done, IntegerRef status);

// The file pointer (disk/positioning.cpp).
void FSETREC(Machine& m, IntegerRef handle, IntegerRef record_length, IntegerRef record_number);
// Moves to offset 0 from the end, so the next write through the handle appends.
void FSETEND(Machine& m, IntegerRef handle);

// Commit (disk/commit.cpp).
void FLUSHTODISK(Machine& m, IntegerRef handle, IntegerRef status);

// Whole files (disk/copy.cpp, disk/image.cpp).
void COPYFILE(Machine& m, StringRef source, StringRef target, IntegerRef status);
void GLOAD(Machine& m, StringRef name);

// A directory walk and its entry (disk/search.cpp).
void FINDFIRSTF(Machine& m, StringRef pattern, IntegerRef attribute, IntegerRef status);
void FINDNEXTF(Machine& m, IntegerRef status);
void GETNAMEF(Machine& m, StringRef name, IntegerRef length);
void GETATTRF(Machine& m, IntegerRef attribute);
void GETDATEF(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year);
void GETTIMEF(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second);

// Counting and listing (disk/listing.cpp).
void FILECOUNT(Machine& m, StringRef pattern, IntegerRef attribute, IntegerRef count, IntegerRef status);
void LOADDIR(Machine& m, StringRef pattern, IntegerRef attribute, IntegerRef segment, IntegerRef offset,
             IntegerRef status);
void LOADDIRALL(Machine& m, StringRef pattern, IntegerRef attribute, IntegerRef segment, IntegerRef offset,
                IntegerRef status);

// Whether a file or a directory exists (disk/existence.cpp).
void EXIST(Machine& m, StringRef name, IntegerRef result);
void SUBEXIST(Machine& m, StringRef path, IntegerRef result);

// Files by name (disk/management.cpp).
void DELFILE(Machine& m, StringRef name, IntegerRef status);
void RENAME(Machine& m, StringRef old_name, StringRef new_name, IntegerRef status);
void GETFATTR(Machine& m, StringRef name, IntegerRef attribute);
void SETFATTR(Machine& m, StringRef name, IntegerRef attribute);

// Time stamps by name (disk/stamps.cpp).
void GETFDATE(Machine& m, StringRef name, IntegerRef month, IntegerRef day, IntegerRef year);
// On failure hour becomes -1, while minute and second keep their old values.
void GETFTIME(Machine& m, StringRef name, IntegerRef hour, IntegerRef minute, IntegerRef second);
// Failure shows only as -1 in month, which overwrites the caller's input; success changes no
// argument. The date 15 March 2024 packs as 44 << 9 | 3 << 5 | 15, which is 22639.
void SETFTD(Machine& m, StringRef name, IntegerRef month, IntegerRef day, IntegerRef year, IntegerRef hour,
            IntegerRef minute, IntegerRef second);

// Directories (disk/directories.cpp).
void MAKESUB(Machine& m, StringRef path, IntegerRef status);
void DELSUB(Machine& m, StringRef path, IntegerRef status);
void SETSUB(Machine& m, StringRef path, IntegerRef status);
void RENSUB(Machine& m, StringRef old_name, StringRef new_name, IntegerRef status);
void GETSUB(Machine& m, StringRef path, IntegerRef length);
void GETSUB1(Machine& m, StringRef drive, StringRef path, IntegerRef length, IntegerRef status);

// The running program's path (disk/exec_path.cpp).
void GETEXECPATH(Machine& m, StringRef path, IntegerRef length);

// Drives (disk/drives.cpp).
void GETDRV(Machine& m, StringRef drive);
void SETDRV(Machine& m, StringRef drive);
void BOOTDRIVE(Machine& m, StringRef drive);
void CHECKDISK(Machine& m, StringRef drive, IntegerRef result);
void DRVTYPE(Machine& m, StringRef drive, IntegerRef removable, IntegerRef remote, IntegerRef status);

// Diskette drives (disk/diskettes.cpp).
void FLOPPIES(Machine& m, IntegerRef count);
void FLOPPYTYPE(Machine& m, IntegerRef type_a, IntegerRef type_b);

// The CD-ROM extensions and SHARE (disk/resident.cpp).
void CDROM(Machine& m, StringRef drive, IntegerRef count);
void CHECKSHARE(Machine& m, IntegerRef installed);

// DOS settings (disk/settings.cpp).
void RETRIES(Machine& m, IntegerRef count, IntegerRef delay);
void GETVERIFY(Machine& m, IntegerRef state);
// Any nonzero state switches verify on, so the -1 that GETVERIFY gives can be handed back
// unchanged.
void SETVERIFY(Machine& m, IntegerRef state);

// The volume label (disk/label.cpp).
void GETLABEL(Machine& m, StringRef drive, StringRef label, IntegerRef length, IntegerRef status);

// The graphics screen dump (disk/screen_dump.cpp).
void CPRINTSCREEN1(Machine& m);
void CPRINTSCREEN2(Machine& m);

// The module's table of public routines (disk/routines.cpp).
std::span<const Routine> disk_routines();

}  // namespace keel
