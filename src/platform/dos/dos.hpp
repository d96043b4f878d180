#pragma once
// The machine's MS-DOS: int 21h and its neighbours 20h-2Fh, drives on host
// folders, the PSP and environment of the running program, and the
// character devices CON, PRN, AUX and NUL.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/dos_settings.hpp"

namespace keel {
class Machine;
struct MachineConfig;
}  // namespace keel

namespace keel::dos {

struct DosState;

// DOS boots after the BIOS: points int 20h-2Fh at DOS, sets up the PSP at
// layout::kPspSegment with its job file table and its environment, opens
// the drives of the configuration and the standard handles. What it
// returns is the DOS's own state, a part of the machine (m.dos()).
std::unique_ptr<DosState> boot(Machine& m);

// The exit code that reached DOS through function 4Ch (or an abort), once
// the program has ended.
std::optional<std::uint8_t> exit_code(Machine& m);

// Changes the fault of a drive (0 = A) or of the printer while the machine
// runs: how a critical-error handler that answers retry gets a second try
// to succeed, and how a test swaps a diskette.
void set_drive_fault(Machine& m, int drive, std::optional<Fault> fault);
void set_printer_fault(Machine& m, std::optional<Fault> fault);

}  // namespace keel::dos
