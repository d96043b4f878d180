// The last error of a failing call, and what function 59h tells with each
// error number: its class, the suggested action and the locus (MS-DOS
// Programmer's Reference, "Get Extended Error", with the classes, actions
// and loci of "Extended Error Codes").

#include <array>

#include "platform/dos/services.hpp"
#include "platform/machine.hpp"

namespace keel::dos {
namespace {

namespace c = error_class;
namespace a = error_action;
namespace l = error_locus;

struct ErrorInfo {
    std::uint16_t code;
    std::uint8_t error_class, action, locus;
};

// The numbers DOS gives, 1 to 36 and the DOS 3 additions from 80 on; the
// critical errors (19-31) as they come from a disk.
constexpr std::array<ErrorInfo, 40> kErrors{{
    {1, c::kApplication, a::kAbortCleanly, l::kUnknown},          // invalid function
    {2, c::kNotFound, a::kReenterInput, l::kBlockDevice},         // file not found
    {3, c::kNotFound, a::kReenterInput, l::kBlockDevice},         // path not found
    {4, c::kOutOfResource, a::kAbortCleanly, l::kUnknown},        // too many open files
    {5, c::kAuthorization, a::kReenterInput, l::kBlockDevice},    // access denied
    {6, c::kApplication, a::kAbortCleanly, l::kUnknown},          // invalid handle
    {7, c::kApplication, a::kAbortAtOnce, l::kMemory},            // memory control blocks destroyed
    {8, c::kOutOfResource, a::kAbortCleanly, l::kMemory},         // insufficient memory
    {9, c::kApplication, a::kAbortCleanly, l::kMemory},           // invalid memory block address
    {10, c::kApplication, a::kAbortCleanly, l::kMemory},          // invalid environment
    {11, c::kBadFormat, a::kAbortCleanly, l::kUnknown},           // invalid format
    {12, c::kApplication, a::kAbortCleanly, l::kUnknown},         // invalid access code
    {13, c::kBadFormat, a::kAbortCleanly, l::kUnknown},           // invalid data
    {15, c::kNotFound, a::kReenterInput, l::kBlockDevice},        // invalid drive
    {16, c::kAuthorization, a::kReenterInput, l::kBlockDevice},   // the current directory
    {17, c::kUnknown, a::kReenterInput, l::kBlockDevice},         // not the same device
    {18, c::kNotFound, a::kReenterInput, l::kBlockDevice},        // no more files
    {19, c::kMedia, a::kUserRetry, l::kBlockDevice},              // write-protected
    {20, c::kInternal, a::kAbortAtOnce, l::kBlockDevice},         // unknown unit
    {21, c::kHardware, a::kUserRetry, l::kBlockDevice},           // drive not ready
    {22, c::kInternal, a::kAbortAtOnce, l::kBlockDevice},         // unknown command
    {23, c::kMedia, a::kAbortCleanly, l::kBlockDevice},           // data error (CRC)
    {24, c::kInternal, a::kAbortAtOnce, l::kBlockDevice},         // bad request length
    {25, c::kHardware, a::kRetry, l::kBlockDevice},               // seek error
    {26, c::kMedia, a::kUserRetry, l::kBlockDevice},              // unknown media
    {27, c::kMedia, a::kAbortCleanly, l::kBlockDevice},           // sector not found
    {28, c::kTemporary, a::kUserRetry, l::kCharacterDevice},      // printer out of paper
    {29, c::kHardware, a::kAbortCleanly, l::kBlockDevice},        // write fault
    {30, c::kHardware, a::kAbortCleanly, l::kBlockDevice},        // read fault
    {31, c::kUnknown, a::kAbortCleanly, l::kBlockDevice},         // general failure
    {32, c::kLocked, a::kDelayRetry, l::kBlockDevice},            // sharing violation
    {33, c::kLocked, a::kDelayRetry, l::kBlockDevice},            // lock violation
    {34, c::kMedia, a::kUserRetry, l::kBlockDevice},              // invalid disk change
    {35, c::kOutOfResource, a::kAbortCleanly, l::kUnknown},       // FCB unavailable
    {36, c::kOutOfResource, a::kAbortCleanly, l::kUnknown},       // sharing buffer overflow
    {80, c::kAlreadyExists, a::kReenterInput, l::kBlockDevice},   // file exists
    {82, c::kOutOfResource, a::kAbortCleanly, l::kBlockDevice},   // cannot make directory entry
    {83, c::kUnknown, a::kAbortCleanly, l::kUnknown},             // fail on int 24h
    {84, c::kOutOfResource, a::kDelayRetry, l::kNetwork},         // too many redirections
    {86, c::kAuthorization, a::kReenterInput, l::kNetwork},       // invalid password
}};

}  // namespace

ExtendedError extended_error(std::uint16_t code) {
    for (const ErrorInfo& e : kErrors)
        if (e.code == code) return ExtendedError{code, e.error_class, e.action, e.locus};
    return ExtendedError{code, c::kUnknown, a::kAbortCleanly, l::kUnknown};
}

void record_error(Machine& m, std::uint16_t code, std::uint8_t locus) {
    ExtendedError e = extended_error(code);
    if (locus) e.locus = locus;
    m.dos().last_error = e;
}

void fail(Machine& m, Registers& r, std::uint16_t code) {
    fail(m, r, code, 0);
}

void fail(Machine& m, Registers& r, std::uint16_t code, std::uint8_t locus) {
    record_error(m, code, locus);
    r.ax = code;
    r.set_carry(true);
}

}  // namespace keel::dos
