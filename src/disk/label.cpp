// GETLABEL: the volume label of the disk in a drive, found with find first
// and find next on "X:\*.*" for the volume-label attribute, in FILENAME's
// storage as the find-data block.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

const std::uint16_t kPattern = KEEL_LIBDATA(label_pattern);
const std::uint16_t kWildcard = KEEL_LIBDATA(wildcard_all);
constexpr std::uint16_t kWildcardBytes = sizeof(LibraryData::wildcard_all);
const std::uint16_t kBlock = kFilenameOffset;
constexpr std::uint8_t kDefaultDrive = '@';
constexpr std::uint16_t kLabelLength = 11;
constexpr std::uint16_t kNameField = 12;
constexpr std::uint16_t kLabelDot = 8;  // DOS shows a label of more than 8 characters as NAME.EXT
constexpr std::int16_t kStringTooShort = -1;

// "X:\*.*" with its 0, or "\*.*" for the default drive.
void build_pattern(Machine& m, StringRef drive) {
    Memory& mem = m.memory();
    const std::uint16_t ds = data_segment(m);
    const TextBlock t = drive.text(m);
    std::uint16_t at = kPattern;
    if (t.length != 0) {
        if (const std::uint8_t c = mem.read8(t.segment, t.offset); c != kDefaultDrive) {
            mem.write8(ds, at++, c);
            mem.write8(ds, at++, ':');
        }
    }
    // At most the field's bytes: a program that overwrote LibraryData gets a
    // pattern cut there, not a copy that chases its own tail.
    for (std::uint16_t i = 0; i < kWildcardBytes; ++i) {
        const std::uint8_t c = mem.read8(ds, static_cast<std::uint16_t>(kWildcard + i));
        mem.write8(ds, at++, c);
        if (c == 0) return;
    }
    mem.write8(ds, at, 0);
}

// The label's entry into the find-data block: 0, or the error; a walk
// DOS never ends stops as no more files after a directory's worth.
std::int16_t find_label(Machine& m) {
    Registers r = dos_registers(m, dos::fn::kFindFirst);
    r.cx = dos::attr::kVolume;
    r.dx = kPattern;
    for (std::uint32_t entry = 0; entry < dos::kMaxDirectoryEntries; ++entry) {
        call_dos_bracketed(m, r);
        if (r.carry()) return static_cast<std::int16_t>(r.ax);
        const std::uint8_t a =
            m.memory().read8(data_segment(m), static_cast<std::uint16_t>(kBlock + kFindAttribute));
        if (a & dos::attr::kVolume) return 0;
        r = dos_registers(m, dos::fn::kFindNext);
    }
    return static_cast<std::int16_t>(dos::error::kNoMoreFiles);
}

// The label's characters into the string, without the dot after the
// eighth; how many.
std::uint16_t copy_label(Machine& m, TextBlock to) {
    Memory& mem = m.memory();
    const std::uint16_t ds = data_segment(m);
    std::uint16_t n = 0;
    for (std::uint16_t i = 0; i < kNameField; ++i) {
        const std::uint8_t c = mem.read8(ds, static_cast<std::uint16_t>(kBlock + kFindName + i));
        if (c == 0) break;
        if (i == kLabelDot) continue;
        mem.write8(to.segment, static_cast<std::uint16_t>(to.offset + n++), c);
    }
    return n;
}

}  // namespace

void GETLABEL(Machine& m, StringRef drive, StringRef label, IntegerRef length, IntegerRef status) {
    CritBracket bracket(m);
    DtaSwap dta(m, kBlock);
    build_pattern(m, drive);
    std::int16_t result = find_label(m);
    std::uint16_t n = 0;
    if (result == 0) {
        const TextBlock t = label.text(m);
        if (t.length < kLabelLength)
            result = kStringTooShort;
        else
            n = copy_label(m, t);
    }
    length.set_word(m, n);
    status.set(m, result);
    dta.restore();
}

}  // namespace keel
