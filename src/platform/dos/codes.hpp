#pragma once
// The numbers of the MS-DOS interface that DOS itself and its callers share:
// int 21h function codes, error numbers and directory attribute bits
// (MS-DOS Programmer's Reference).

#include <cstdint>

#include "platform/dos_settings.hpp"

namespace keel::dos {

// The vectors DOS serves or calls: the services, the critical-error
// handler it calls, and the multiplex interrupt.
constexpr std::uint8_t kServicesVector = 0x21;
constexpr std::uint8_t kCriticalErrorVector = 0x24;
constexpr std::uint8_t kMultiplexVector = 0x2F;

// The most entries a directory search can meet: find next counts a
// directory's entries in 16 bits. A walk that DOS has not ended by then
// (a program's int 21h hook answering every call with success) is ended
// by its caller as no more files.
constexpr std::uint32_t kMaxDirectoryEntries = 0x10000;

// Int 21h functions, in AH.
namespace fn {
constexpr std::uint8_t kDirectConsoleIo = 0x06;  // DL = FFh: input without waiting (ZF set: none)
constexpr std::uint8_t kInputNoEcho = 0x07;  // direct console input, no echo, no Ctrl-C check
constexpr std::uint8_t kInputStatus = 0x0B;  // AL = FFh: a character is waiting
constexpr std::uint8_t kSelectDisk = 0x0E;
constexpr std::uint8_t kFcbRename = 0x17;
constexpr std::uint8_t kCurrentDisk = 0x19;
constexpr std::uint8_t kSetDta = 0x1A;
constexpr std::uint8_t kSetVector = 0x25;  // AL the interrupt, DS:DX the handler
constexpr std::uint8_t kGetDate = 0x2A;
constexpr std::uint8_t kSetDate = 0x2B;  // CX year, DH month, DL day; AL FFh for a bad date
constexpr std::uint8_t kGetTime = 0x2C;
constexpr std::uint8_t kSetVerify = 0x2E;
constexpr std::uint8_t kGetDta = 0x2F;
constexpr std::uint8_t kVersion = 0x30;
constexpr std::uint8_t kControl = 0x33;     // AL 05h: the boot drive in DL (DOS 4 on)
constexpr std::uint8_t kGetVector = 0x35;   // AL the interrupt; ES:BX the handler
constexpr std::uint8_t kSwitchChar = 0x37;  // AL 00h get (DL), 01h set
constexpr std::uint8_t kMakeDirectory = 0x39;
constexpr std::uint8_t kRemoveDirectory = 0x3A;
constexpr std::uint8_t kChangeDirectory = 0x3B;
constexpr std::uint8_t kCreate = 0x3C;
constexpr std::uint8_t kOpen = 0x3D;
constexpr std::uint8_t kClose = 0x3E;
constexpr std::uint8_t kRead = 0x3F;
constexpr std::uint8_t kWrite = 0x40;
constexpr std::uint8_t kSeek = 0x42;
constexpr std::uint8_t kIoctl = 0x44;
constexpr std::uint8_t kDuplicate = 0x45;
constexpr std::uint8_t kDelete = 0x41;
constexpr std::uint8_t kAttributes = 0x43;  // AL 0 get, 1 set
constexpr std::uint8_t kCurrentDirectory = 0x47;
constexpr std::uint8_t kFindFirst = 0x4E;
constexpr std::uint8_t kExit = 0x4C;  // AL the exit code
constexpr std::uint8_t kFindNext = 0x4F;
constexpr std::uint8_t kGetVerify = 0x54;
constexpr std::uint8_t kRename = 0x56;
constexpr std::uint8_t kTimestamp = 0x57;  // AL 0 get, 1 set
constexpr std::uint8_t kGetPsp = 0x62;
constexpr std::uint8_t kCountry = 0x65;  // AL 21h: capitalise a string at DS:DX, CX bytes long
constexpr std::uint8_t kCommit = 0x68;

// Function 37h, in AL.
constexpr std::uint8_t kGetSwitchChar = 0x00;
// Function 65h, in AL.
constexpr std::uint8_t kCapitaliseString = 0x21;
// Function 33h, in AL.
constexpr std::uint8_t kBootDrive = 0x05;
// Function 44h (IOCTL), in AL.
constexpr std::uint8_t kDeviceInformation = 0x00;
constexpr std::uint8_t kRemovable = 0x08;      // AX 0 removable, 1 fixed
constexpr std::uint8_t kRemote = 0x09;         // DX bit 12: remote
constexpr std::uint8_t kSharingRetry = 0x0B;   // DX retries, CX delay loops
constexpr std::uint16_t kRemoteDriveBit = 0x1000;
}  // namespace fn

// The multiplex interrupt 2Fh: the number of each resident program (AH) and
// the function of its installation check (AL), which answers FFh in AL when
// the program is there (Ralf Brown's Interrupt List, INT 2F); and the same
// checks as the AX values the library's routines pass.
namespace multiplex {
constexpr std::uint8_t kPrint = 0x01;
constexpr std::uint8_t kShare = 0x10;
constexpr std::uint8_t kCdrom = 0x15;
constexpr std::uint8_t kWindows = 0x16;
constexpr std::uint8_t kAnsi = 0x1A;
constexpr std::uint8_t kFourDos = 0xD4;
constexpr std::uint8_t kInstallationCheck = 0x00;
constexpr std::uint8_t kInstalled = 0xFF;
constexpr std::uint8_t kInstalledBit = 0x80;
constexpr std::uint16_t kShareCheck = 0x1000;  // AL FFh: installed
constexpr std::uint16_t kCdromCheck = 0x1500;  // BX drives, CX the first (0 = A)
// 4DOS is asked with AX = D44Dh, BX = 0, and answers AX = 44DDh with its
// version in BL (major) and BH (minor).
constexpr std::uint8_t kFourDosCheck = 0x4D;
constexpr std::uint16_t kFourDosAnswer = 0x44DD;
}  // namespace multiplex

// DESQview's installation check rides on set date (function 2Bh) with
// AL = 01h and CX:DX = "DESQ", a date DOS refuses with AL = FFh; DESQview
// answers its version in BX, which 2.00 gave the wrong way round (0002h).
namespace desqview {
constexpr std::uint8_t kCheckAl = 0x01;
constexpr std::uint16_t kCheckCx = 0x4445;  // "DE"
constexpr std::uint16_t kCheckDx = 0x5351;  // "SQ"
constexpr std::uint8_t kDateRefused = 0xFF;
constexpr std::uint16_t kVersion200Answer = 0x0002;
}  // namespace desqview

// The offset in the PSP of the environment's segment.
constexpr std::uint16_t kPspEnvironment = 0x2C;

// The open mode of function 3Dh, in AL: the access in bits 0-2 and, from
// DOS 3 on, the sharing mode in bits 4-6; bit 3 is reserved, bit 7 keeps a
// child from inheriting the handle.
namespace open_mode {
constexpr std::uint8_t kAccessMask = 0x07;
constexpr std::uint8_t kRead = 0, kWrite = 1, kReadWrite = 2;
constexpr std::uint8_t kShareShift = 4;
constexpr std::uint8_t kShareMask = 0x07;
constexpr std::uint8_t kCompatibility = 0, kDenyAll = 1, kDenyWrite = 2, kDenyRead = 3, kDenyNone = 4;
constexpr std::uint8_t kReserved = 0x08;
// The first version with sharing modes.
constexpr std::uint16_t kFirstSharingDos = version_word(3, 0);
}  // namespace open_mode

// MS-DOS error numbers (MS-DOS Programmer's Reference, "Extended Error Codes").
namespace error {
constexpr std::uint16_t kInvalidFunction = 1;
constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kPathNotFound = 3;
constexpr std::uint16_t kTooManyOpenFiles = 4;
constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kInsufficientMemory = 8;
constexpr std::uint16_t kInvalidAccess = 12;
constexpr std::uint16_t kInvalidData = 13;
constexpr std::uint16_t kInvalidDrive = 15;
constexpr std::uint16_t kCurrentDirectory = 16;
constexpr std::uint16_t kNotSameDevice = 17;
constexpr std::uint16_t kNoMoreFiles = 18;
constexpr std::uint16_t kCriticalBase = 19;  // + the critical-error code
constexpr std::uint16_t kSharingViolation = 32;
constexpr std::uint16_t kLockViolation = 33;
constexpr std::uint16_t kFileExists = 80;
constexpr std::uint16_t kCannotMake = 82;
constexpr std::uint16_t kFailOnInt24 = 83;
}  // namespace error

// What function 59h tells with an error: its class (BH), the suggested
// action (BL) and the locus (CH).
namespace error_class {
constexpr std::uint8_t kOutOfResource = 1, kTemporary = 2, kAuthorization = 3, kInternal = 4, kHardware = 5,
                       kSystem = 6, kApplication = 7, kNotFound = 8, kBadFormat = 9, kLocked = 10, kMedia = 11,
                       kAlreadyExists = 12, kUnknown = 13;
}
namespace error_action {
constexpr std::uint8_t kRetry = 1, kDelayRetry = 2, kReenterInput = 3, kAbortCleanly = 4, kAbortAtOnce = 5,
                       kIgnore = 6, kUserRetry = 7;
}
namespace error_locus {
constexpr std::uint8_t kUnknown = 1, kBlockDevice = 2, kNetwork = 3, kCharacterDevice = 4, kMemory = 5;
}

// Directory attribute bits.
namespace attr {
constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kSystem = 0x04;
constexpr std::uint8_t kVolume = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;
}  // namespace attr

}  // namespace keel::dos
