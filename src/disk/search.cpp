// FINDFIRSTF and FINDNEXTF: a directory walk with DOS find first and find
// next in SearchData, which keeps the walk between calls; GETNAMEF,
// GETATTRF, GETDATEF and GETTIMEF read the entry it last found.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

const std::uint16_t kSearchData = KEEL_LIBDATA(search_data);
constexpr std::uint16_t kNameLength = 12;

std::uint16_t search_word(Machine& m, std::uint16_t field) {
    return m.memory().read16(data_segment(m), static_cast<std::uint16_t>(kSearchData + field));
}

}  // namespace

void FINDFIRSTF(Machine& m, StringRef pattern, IntegerRef attribute, IntegerRef status) {
    CritBracket bracket(m);
    DtaSwap dta(m, kSearchData);
    std::int16_t result = dos::error::kFileNotFound;
    const TextBlock text = pattern.text(m);
    if (text.length != 0) {
        parse_file_name(m, text);
        Registers r = dos_registers(m, dos::fn::kFindFirst);
        r.cx = attribute.word(m);
        r.dx = kFilenameOffset;
        call_dos_bracketed(m, r);
        result = status_of(r);
    }
    dta.restore();
    status.set(m, result);
}

void FINDNEXTF(Machine& m, IntegerRef status) {
    CritBracket bracket(m);
    // DOS find next resumes from the search state in the current transfer area, so this must be
    // the same area FINDFIRSTF used.
    DtaSwap dta(m, kSearchData);
    Registers r = dos_registers(m, dos::fn::kFindNext);
    call_dos_bracketed(m, r);
    dta.restore();
    status.set(m, status_of(r));
}

void GETNAMEF(Machine& m, StringRef name, IntegerRef length) {
    const TextBlock t = name.text(m);
    // Twelve bytes hold the longest 8.3 name: 8, the dot and 3. A shorter string is refused before
    // any byte of it is written.
    if (t.length < kNameLength) {
        length.set(m, -1);
        return;
    }
    Memory& mem = m.memory();
    const std::uint16_t ds = data_segment(m);
    std::uint16_t n = 0;
    while (n < kNameLength) {
        const std::uint8_t c = mem.read8(ds, static_cast<std::uint16_t>(kSearchData + kFindName + n));
        // A zero ends the name early: A.TXT copies 5 bytes and gives length 5, and the rest of the
        // caller's string keeps its old text.
        if (c == 0) break;
        mem.write8(t.segment, static_cast<std::uint16_t>(t.offset + n), c);
        ++n;
    }
    length.set_word(m, n);
}

void GETATTRF(Machine& m, IntegerRef attribute) {
    const std::uint8_t a = m.memory().read8(data_segment(m), static_cast<std::uint16_t>(kSearchData + kFindAttribute));
    // The byte is sign-extended, so 0x20 gives 32, while a byte with bit 7 set would give a
    // negative INTEGER.
    attribute.set(m, static_cast<std::int8_t>(a));
}

void GETDATEF(Machine& m, IntegerRef month, IntegerRef day, IntegerRef year) {
    put_date(m, search_word(m, kFindDate), month, day, year);
}

void GETTIMEF(Machine& m, IntegerRef hour, IntegerRef minute, IntegerRef second) {
    // The word 0x6DAF unpacks to hour 13, minute 45 and second 30, the seconds being stored halved
    // as 15.
    put_time(m, search_word(m, kFindTime), hour, minute, second);
}

}  // namespace keel
