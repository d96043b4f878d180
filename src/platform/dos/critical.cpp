// Critical errors: DOS calls int 24h through the vector table, as MS-DOS
// does, and acts on the answer (MS-DOS Programmer's Reference,
// "Critical-Error Handlers"): AH holds the kind of device, the operation,
// the disk area and the answers allowed; AL the drive; DI's low byte the
// error code; BP:SI the device header.

#include "platform/dos/critical.hpp"

#include "platform/dos/paths.hpp"
#include "platform/dos/services.hpp"
#include "platform/machine.hpp"

namespace keel::dos {
namespace {

constexpr std::uint8_t kCharacterDevice = 0x80;
constexpr std::uint8_t kWriteOperation = 0x01;
constexpr std::uint8_t kFailAllowed = 0x08;
constexpr std::uint8_t kRetryAllowed = 0x10;
constexpr std::uint8_t kIgnoreAllowed = 0x20;
constexpr std::uint8_t kAnswerIgnore = 0, kAnswerRetry = 1, kAnswerAbort = 2, kAnswerFail = 3;

}  // namespace

Answer critical_error(Machine& m, const Registers& caller, const CriticalRequest& q) {
    DosState& s = m.dos();
    Registers r = caller;
    std::uint8_t ah = static_cast<std::uint8_t>(static_cast<std::uint8_t>(q.area) << 1);
    if (q.character) ah |= kCharacterDevice;
    if (q.write) ah |= kWriteOperation;
    // DOS 2 knows only retry, abort and ignore; DOS 3 added fail and tells
    // the handler which answers it accepts.
    if (s.version.major >= 3) {
        ah |= kFailAllowed | kRetryAllowed;
        if (q.ignore_allowed) ah |= kIgnoreAllowed;
    }
    r.set_ah(ah);
    r.set_al(static_cast<std::uint8_t>(q.drive));
    r.di = static_cast<std::uint16_t>((r.di & 0xFF00) | static_cast<std::uint8_t>(q.fault));
    r.bp = q.header.segment;
    r.si = q.header.offset;
    m.interrupt(kCriticalErrorVector, r);
    switch (r.al()) {
        case kAnswerIgnore:
            return Answer::kIgnore;
        case kAnswerRetry:
            return Answer::kRetry;
        case kAnswerAbort:
            s.exit_type = 2;
            terminate_program(m, 0);
        case kAnswerFail:
        default:
            return Answer::kFail;
    }
}

std::uint16_t check_drive(Machine& m, const Registers& r, int drive, bool write, Area area, bool* ignored) {
    if (ignored) *ignored = false;
    for (;;) {
        Drive* d = drive_at(m, drive);
        if (!d) return error::kInvalidDrive;
        std::optional<Fault> fault = d->fault;
        if (!fault && d->setup.empty) fault = Fault::kNotReady;
        if (!fault && write && d->setup.write_protected) fault = Fault::kWriteProtected;
        if (!fault) return 0;
        CriticalRequest q;
        q.write = write;
        q.area = area;
        q.drive = drive;
        q.fault = *fault;
        // MS-DOS does not accept ignore for the system areas of a disk.
        q.ignore_allowed = area == Area::kData;
        q.header = m.dos().disk_header;
        switch (critical_error(m, r, q)) {
            case Answer::kRetry:
                continue;
            case Answer::kIgnore:
                if (!q.ignore_allowed) return error::kFailOnInt24;
                if (ignored) *ignored = true;
                return 0;
            case Answer::kFail:
                return static_cast<std::uint16_t>(error::kCriticalBase + static_cast<std::uint8_t>(*fault));
        }
    }
}

}  // namespace keel::dos
