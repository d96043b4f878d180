// GETDRV, SETDRV, BOOTDRIVE, CHECKDISK and DRVTYPE: the current and the
// boot drive, whether a drive is ready, and whether it is removable or on
// a network.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

constexpr std::uint8_t kLetterA = 'A';
constexpr std::uint16_t kFirstBootDriveDos = dos::version_word(4, 0);
constexpr std::uint16_t kFirstDriveIoctlDos = dos::version_word(3, 10);

// CHECKDISK's results.
constexpr std::int16_t kReady = 0, kOtherError = 1, kNotReady = 2, kNoDrive = 3;
// An error that no call of this kind is documented to give, taken for not
// ready as the library's documentation takes it.
constexpr std::uint8_t kNotReadyToo = 92;
constexpr std::uint8_t kDriveNotReady = dos::error::kCriticalBase + static_cast<std::uint8_t>(dos::Fault::kNotReady);

// DRVTYPE's statuses.
constexpr std::int16_t kUnknownDrive = -1, kDosTooOld = -2;

}  // namespace

void GETDRV(Machine& m, StringRef drive) {
    CritBracket bracket(m);
    Registers r = dos_registers(m, dos::fn::kCurrentDisk);
    call_dos_bracketed(m, r);
    set_first_char(m, drive, static_cast<std::uint8_t>(r.al() + kLetterA));
}

void SETDRV(Machine& m, StringRef drive) {
    CritBracket bracket(m);
    if (drive.text(m).length == 0) return;
    Registers r = dos_registers(m, dos::fn::kSelectDisk);
    r.set_dl(static_cast<std::uint8_t>(drive_number(m, drive) - 1));
    call_dos_bracketed(m, r);
}

void BOOTDRIVE(Machine& m, StringRef drive) {
    if (dos_version(m) < kFirstBootDriveDos || drive.text(m).length == 0) return;
    Registers r = dos_registers(m, dos::fn::kControl, dos::fn::kBootDrive);
    call_dos(m, r);
    set_first_char(m, drive, static_cast<std::uint8_t>(r.dl() + kLetterA - 1));
}

void CHECKDISK(Machine& m, StringRef drive, IntegerRef result) {
    CritBracket bracket(m);
    Registers r = dos_registers(m, dos::fn::kCurrentDirectory);
    r.set_dl(drive_number(m, drive));
    r.si = kFilenameOffset;  // the path is thrown away
    call_dos_bracketed(m, r);
    std::int16_t v = kReady;
    if (r.carry()) {
        switch (r.al()) {
            case dos::error::kInvalidDrive:
                v = kNoDrive;
                break;
            case kDriveNotReady:
            case kNotReadyToo:
                v = kNotReady;
                break;
            default:
                v = kOtherError;
                break;
        }
    }
    result.set(m, v);
}

void DRVTYPE(Machine& m, StringRef drive, IntegerRef removable, IntegerRef remote, IntegerRef status) {
    if (dos_version(m) < kFirstDriveIoctlDos) {
        status.set(m, kDosTooOld);
        return;
    }
    const std::uint8_t number = drive_number(m, drive);
    Registers r = dos_registers(m, dos::fn::kIoctl, dos::fn::kRemovable);
    r.set_bl(number);
    call_dos(m, r);
    if (r.carry()) {
        status.set(m, kUnknownDrive);
        return;
    }
    // DOS answers 0 for removable media, 1 for a fixed disk.
    removable.set_word(m, static_cast<std::uint16_t>(r.ax - 1));
    Registers n = dos_registers(m, dos::fn::kIoctl, dos::fn::kRemote);
    n.set_bl(number);
    call_dos(m, n);
    remote.set(m, (n.dx & dos::fn::kRemoteDriveBit) ? -1 : 0);
    status.set(m, 0);
}

}  // namespace keel
