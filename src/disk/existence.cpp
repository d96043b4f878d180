// EXIST and SUBEXIST: whether a name is a file that can be read, and
// whether a path is a directory, a root or a drive. Both fold every failure
// into false.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

constexpr std::int16_t kTrue = -1, kFalse = 0;
const std::uint16_t kFindBlock = KEEL_LIBDATA(subexist_find);
constexpr std::uint8_t kLetterBits = 0x1F;

std::uint8_t filename_char(Machine& m, std::uint16_t i) {
    return m.memory().read8(data_segment(m), static_cast<std::uint16_t>(kFilenameOffset + i));
}

std::uint8_t current_drive(Machine& m) {
    Registers r = dos_registers(m, dos::fn::kCurrentDisk);
    call_dos(m, r);
    return r.al();
}

void select_drive(Machine& m, std::uint8_t drive) {
    Registers r = dos_registers(m, dos::fn::kSelectDisk);
    r.set_dl(drive);
    call_dos(m, r);
}

// Whether a drive letter exists, asked of DOS without touching the disk:
// the current drive does; another does when selecting it changes the
// current drive, which is then selected back.
bool drive_exists(Machine& m, std::uint8_t letter) {
    const std::uint8_t before = current_drive(m);
    const auto named = static_cast<std::uint8_t>((letter & kLetterBits) - 1);
    if (named == before) return true;
    select_drive(m, named);
    if (current_drive(m) == before) return false;
    select_drive(m, before);
    return true;
}

// The test on the name FILENAME holds, n characters long.
bool is_directory(Machine& m, std::uint16_t n) {
    for (std::uint16_t i = 0; i < n; ++i)
        if (const std::uint8_t c = filename_char(m, i); c == '?' || c == '*') return false;
    if (n == 1 && filename_char(m, 0) == '\\') return true;
    if (n >= 2 && filename_char(m, 1) == ':' && (n == 2 || (n == 3 && filename_char(m, 2) == '\\')))
        return drive_exists(m, filename_char(m, 0));
    Registers r = dos_registers(m, dos::fn::kFindFirst);
    r.cx = dos::attr::kDirectory;
    r.dx = kFilenameOffset;
    call_dos_bracketed(m, r);
    if (r.carry()) return false;
    const std::uint8_t found =
        m.memory().read8(data_segment(m), static_cast<std::uint16_t>(kFindBlock + kFindAttribute));
    return (found & dos::attr::kDirectory) != 0;
}

// The length of the name in FILENAME.
std::uint16_t filename_length(Machine& m) {
    std::uint16_t n = 0;
    while (n < kMaxNameLength && filename_char(m, n) != 0) ++n;
    return n;
}

}  // namespace

void EXIST(Machine& m, StringRef name, IntegerRef result) {
    CritBracket bracket(m);
    const TextBlock text = name.text(m);
    if (text.length == 0) {
        result.set(m, kFalse);
        return;
    }
    parse_file_name(m, text);
    const Registers o = open_to_read(m, dos::open_mode::kDenyNone);
    if (o.carry()) {
        result.set(m, kFalse);
        return;
    }
    close_file(m, o.ax);
    result.set(m, kTrue);
}

void SUBEXIST(Machine& m, StringRef path, IntegerRef result) {
    CritBracket bracket(m);
    DtaSwap dta(m, kFindBlock);
    bool exists = false;
    if (const TextBlock text = path.text(m); text.length != 0) {
        parse_file_name(m, text);
        exists = is_directory(m, filename_length(m));
    }
    dta.restore();
    result.set(m, exists ? kTrue : kFalse);
}

}  // namespace keel
