#pragma once
// What the routines of the module DISK share: the critical-error bracket,
// the name copy, the calls into DOS through int 21h, the find-data block
// and the swap of the disk transfer area. The public routines are in keel::
// (disk/routines.hpp); these helpers, named after the library's own in
// snake_case, are the module's and live in keel::disk.

#include <cstddef>
#include <cstdint>

#include "frame/args.hpp"
#include "frame/library_data.hpp"
#include "platform/dos/codes.hpp"
#include "platform/machine.hpp"

namespace keel::disk {

// ---- the critical-error bracket (disk/critical.cpp) ----

// The module's own critical-error state, kept with its code.
struct CritState {
    // CritCode: 0, none since the bracket opened; else the code + 1.
    std::uint8_t crit_code = 0;
    // SavedCritVector: int 24h as it was when the bracket opened.
    FarAddress saved_crit_vector{};
};

// CRITINIT: opens the critical-error bracket. Saves the int 24h vector, puts
// crit_handler in its place and clears crit_code; the vector's two words are
// read and written directly.
void crit_init(Machine& m);
// CRITERROR: after a DOS call, an intercepted critical error becomes carry
// set with AX = 19 + its code; otherwise carry and AX stay as DOS left them.
void crit_error(Machine& m, Registers& r);
// CRITDONE: closes the bracket; saved_crit_vector goes back into the table.
void crit_done(Machine& m);
// CRITHANDLER: the int 24h handler of the bracket; notes the code from DI's
// low byte and answers ignore (AL = 0).
void crit_handler(Machine& m, Registers& r);

// crit_init on construction, crit_done on every way out of the routine.
class CritBracket {
public:
  explicit CritBracket(Machine& m) : m_(m) { crit_init(m_); }
  ~CritBracket() { crit_done(m_); }
  CritBracket(const CritBracket&) = delete;
  CritBracket& operator=(const CritBracket&) = delete;

private:
    Machine& m_;
};

// ---- the name copy (disk/names.cpp) ----

constexpr std::uint16_t kMaxNameLength = 79;

// PARSEFNAME: copies a BASIC string's text into FILENAME as zero-terminated
// text: at most 79 characters, ending early at a zero byte, always followed
// by a 0.
void parse_file_name(Machine& m, TextBlock text);
// The same copy into another 80-byte buffer of the host data segment.
void copy_name(Machine& m, TextBlock text, std::uint16_t buffer);

// ---- DOS calls (disk/dos_calls.cpp) ----

// The status of a transfer that moved fewer bytes than asked.
constexpr std::int16_t kShortTransfer = -1;

// Registers for a DOS call: the caller's (DS the host data segment), with
// AH = function and AL = subfunction.
Registers dos_registers(Machine& m, std::uint8_t function, std::uint8_t subfunction = 0);
// INT 21h.
inline void call_dos(Machine& m, Registers& r) {
    m.interrupt(dos::kServicesVector, r);
}
// INT 21h inside the critical-error bracket: DOS's answer with an
// intercepted critical error folded in (crit_error).
inline void call_dos_bracketed(Machine& m, Registers& r) {
    call_dos(m, r);
    crit_error(m, r);
}
// The DOS version as programs compare it: major × 256 + minor.
std::uint16_t dos_version(Machine& m);
// Opens the file FILENAME names for reading: read-only and, where DOS has
// sharing modes (DOS 3 on), with this sharing mode (deny write unless the
// routine says otherwise). DOS's answer, a critical error of the bracket
// folded in.
Registers open_to_read(Machine& m, std::uint8_t sharing = dos::open_mode::kDenyWrite);
// Closes a handle (function 3Eh); DOS's answer, a critical error folded in.
Registers close_file(Machine& m, std::uint16_t handle);
// A DOS call on the name FILENAME holds: DS:DX = FILENAME, in the bracket.
Registers call_on_filename(Machine& m, std::uint8_t function, std::uint8_t subfunction = 0);
// A call on one name in the bracket (DELFILE, MAKESUB, DELSUB, SETSUB):
// the name into FILENAME and the function, the status 0 or DOS's error;
// status 2 for an empty name, with no DOS call (disk/management.cpp).
void name_call(Machine& m, StringRef name, std::uint8_t function, IntegerRef status);
// 0 after a call that succeeded, else the error in AX.
inline std::int16_t status_of(const Registers& r) { return r.carry() ? static_cast<std::int16_t>(r.ax) : 0; }

// ---- drive strings and text written back (disk/names.cpp) ----

// The drive a drive string names: its first character AND 1Fh (A and a
// give 1), 0, the default drive, for an empty string.
std::uint8_t drive_number(Machine& m, StringRef drive);
// Sets the first character of a string that is not empty; false, and
// nothing written, for an empty one.
bool set_first_char(Machine& m, StringRef s, std::uint8_t c);
// Copies bytes of the host data segment into a string's text: at most as
// many as the string holds, so that nothing past its end is written.
void copy_into(Machine& m, TextBlock to, std::uint16_t from, std::uint16_t count);

// ---- the DOS packed date and time (disk/packed_time.cpp) ----

// The year that a date's year field counts from.
constexpr std::uint16_t kFirstDosYear = 1980;
// Date bits 15-9 year - 1980, 8-5 month, 4-0 day, into three INTEGERs.
void put_date(Machine& m, std::uint16_t date, IntegerRef month, IntegerRef day, IntegerRef year);
// Time bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2 (so seconds come out
// even, 62 at the most).
void put_time(Machine& m, std::uint16_t time, IntegerRef hour, IntegerRef minute, IntegerRef second);

// ---- find data and the disk transfer area (disk/dos_calls.cpp) ----

// The find-data block of find first and find next (MS-DOS Programmer's
// Reference, function 4Eh).
#pragma pack(push, 1)
struct FindData {
    std::uint8_t reserved[21];  // the search, for find next
    std::uint8_t attribute;
    std::uint16_t time;
    std::uint16_t date;
    std::uint32_t size;
    char name[13];  // NAME.EXT, zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(FindData) == 43);
constexpr std::uint16_t kFindAttribute = offsetof(FindData, attribute);
constexpr std::uint16_t kFindTime = offsetof(FindData, time);
constexpr std::uint16_t kFindDate = offsetof(FindData, date);
constexpr std::uint16_t kFindName = offsetof(FindData, name);
static_assert(kFindAttribute == 21 && kFindTime == 22 && kFindDate == 24 && offsetof(FindData, size) == 26 &&
              kFindName == 30);

// Points the DTA at a block of the routine's own and sets the caller's DTA
// back with restore(); every path of a searching routine calls restore().
class DtaSwap {
public:
    DtaSwap(Machine& m, std::uint16_t block);
    void restore();

private:
    Machine& m_;
    FarAddress saved_{};
};

}  // namespace keel::disk
