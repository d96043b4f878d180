// MAKESUB, DELSUB, SETSUB, RENSUB, GETSUB and GETSUB1: directories made,
// removed, entered and renamed, and the current directory read back.

#include <cstring>

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

const std::uint16_t kTemplate = KEEL_LIBDATA(rename_fcb);
const std::uint16_t kWork = KEEL_LIBDATA(rename_work);
constexpr std::uint16_t kBadName = dos::error::kFileNotFound;
constexpr std::int16_t kFcbFailed = 255;
constexpr std::uint8_t kFcbFailedAl = 0xFF;
constexpr std::uint16_t kFieldLength = 8;
// Function 47h writes the path and its 0 into at most 64 bytes.
constexpr std::uint16_t kDirectoryBytes = 64;

// Fills a name field of the work copy from a string: up to 8 characters,
// ending early at the string's end or a 0; false for an empty name or one
// with a character that cannot stand in a directory name of the current
// directory. Characters go in as they are.
bool fill_name(Machine& m, StringRef name, std::uint16_t field) {
    const TextBlock t = name.text(m);
    if (t.length == 0) return false;
    Memory& mem = m.memory();
    for (std::uint16_t i = 0; i < t.length && i < kFieldLength; ++i) {
        const std::uint8_t c = mem.read8(t.segment, static_cast<std::uint16_t>(t.offset + i));
        if (c == 0) break;
        if (std::strchr(":\\/.*?", c)) return false;
        mem.write8(data_segment(m), static_cast<std::uint16_t>(field + i), c);
    }
    return true;
}

// RENSUB's rename through the work copy: 0, 255 when DOS refused, or the
// critical error.
std::int16_t rename_by_fcb(Machine& m) {
    DtaSwap dta(m, kFilenameOffset);
    Registers r = dos_registers(m, dos::fn::kFcbRename);
    r.dx = kWork;
    call_dos_bracketed(m, r);
    dta.restore();
    if (r.carry()) return static_cast<std::int16_t>(r.ax);
    return r.al() == kFcbFailedAl ? kFcbFailed : 0;
}

// Function 47h for a drive (0 the default) into the text of a string. DOS
// writes up to 64 bytes; into a shorter string it writes through FILENAME,
// of which only what fits is copied, so nothing past the string's end is
// written. The path's length, or the error.
struct CurrentDirectory {
    std::int16_t status = 0;
    std::uint16_t length = 0;
};
CurrentDirectory current_directory(Machine& m, std::uint8_t drive, TextBlock text, bool leading_backslash) {
    Memory& mem = m.memory();
    const std::uint16_t ds = data_segment(m);
    const bool direct = text.length >= kDirectoryBytes;
    const std::uint16_t buffer = direct ? text.offset : kFilenameOffset;
    if (!direct) {
        // What the string holds where DOS and the shift leave bytes alone.
        mem.fill(ds, kFilenameOffset, kDirectoryBytes, 0);
        for (std::uint16_t i = 0; i < text.length; ++i)
            mem.write8(ds, static_cast<std::uint16_t>(kFilenameOffset + i),
                       mem.read8(text.segment, static_cast<std::uint16_t>(text.offset + i)));
    }
    Registers r = dos_registers(m, dos::fn::kCurrentDirectory);
    r.set_dl(drive);
    r.si = buffer;
    call_dos_bracketed(m, r);
    if (r.carry()) return {static_cast<std::int16_t>(r.ax), 0};
    std::uint16_t n = 0;
    while (n < kDirectoryBytes && mem.read8(ds, static_cast<std::uint16_t>(buffer + n)) != 0) ++n;
    if (leading_backslash) {
        for (std::uint16_t i = kDirectoryBytes - 1; i > 0; --i)
            mem.write8(ds, static_cast<std::uint16_t>(buffer + i), mem.read8(ds, static_cast<std::uint16_t>(buffer + i - 1)));
        mem.write8(ds, buffer, '\\');
        ++n;
    }
    if (!direct) copy_into(m, text, kFilenameOffset, text.length);
    return {0, n};
}

}  // namespace

void MAKESUB(Machine& m, StringRef path, IntegerRef status) {
    name_call(m, path, dos::fn::kMakeDirectory, status);
}

void DELSUB(Machine& m, StringRef path, IntegerRef status) {
    name_call(m, path, dos::fn::kRemoveDirectory, status);
}

void SETSUB(Machine& m, StringRef path, IntegerRef status) {
    name_call(m, path, dos::fn::kChangeDirectory, status);
}

void RENSUB(Machine& m, StringRef old_name, StringRef new_name, IntegerRef status) {
    CritBracket bracket(m);
    Memory& mem = m.memory();
    const std::uint16_t ds = data_segment(m);
    for (std::uint16_t i = 0; i < sizeof(RenameFcb); ++i)
        mem.write8(ds, static_cast<std::uint16_t>(kWork + i), mem.read8(ds, static_cast<std::uint16_t>(kTemplate + i)));
    if (!fill_name(m, old_name, static_cast<std::uint16_t>(kWork + offsetof(RenameFcb, old_name))) ||
        !fill_name(m, new_name, static_cast<std::uint16_t>(kWork + offsetof(RenameFcb, new_name)))) {
        status.set(m, kBadName);
        return;
    }
    status.set(m, rename_by_fcb(m));
}

void GETSUB(Machine& m, StringRef path, IntegerRef length) {
    CritBracket bracket(m);
    const CurrentDirectory d = current_directory(m, 0, path.text(m), false);
    length.set_word(m, d.length);
}

void GETSUB1(Machine& m, StringRef drive, StringRef path, IntegerRef length, IntegerRef status) {
    CritBracket bracket(m);
    const CurrentDirectory d = current_directory(m, drive_number(m, drive), path.text(m), true);
    length.set_word(m, d.length);
    status.set(m, d.status);
}

}  // namespace keel
