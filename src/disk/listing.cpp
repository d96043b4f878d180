// FILECOUNT, LOADDIR and LOADDIRALL: every entry that matches a
// file specification, counted, or written to far memory as 12-byte names or
// 21-byte directory records, one DOS call per entry, in a find-data block of
// their own so that a FINDFIRSTF walk goes on undisturbed.

#include <algorithm>
#include <array>
#include <span>

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

const std::uint16_t kBlock = KEEL_LIBDATA(find_data);
constexpr std::uint8_t kExactBits = 0x1F;  // the archive bit and bits 6-7 are ignored
constexpr std::uint16_t kNameField = 12;
constexpr std::uint16_t kRecordHead = 9;   // attribute, time, date, size
constexpr std::uint8_t kBlank = 0x20;

// What a listing does with each entry it takes.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void take(Machine& m) = 0;
};

// The entry's name as the find-data block holds it (up to its terminating
// 0), blank-padded to 12 bytes: the field written for it.
std::array<std::uint8_t, kNameField> name_field(Machine& m) {
    std::array<std::uint8_t, kNameField> field;
    m.memory().read_block(data_segment(m), static_cast<std::uint16_t>(kBlock + kFindName), field);
    bool ended = false;
    for (std::uint8_t& c : field) {
        ended = ended || c == 0;
        if (ended) c = kBlank;
    }
    return field;
}

// The entry's name, blank-padded to 12 bytes, at segment:offset.
void put_name(Machine& m, std::uint16_t segment, std::uint16_t offset) {
    m.memory().write_block(segment, offset, name_field(m));
}

class Counter final : public Sink {
public:
    void take(Machine&) override { ++count; }
    std::uint16_t count = 0;
};

class Names final : public Sink {
public:
    Names(std::uint16_t segment, std::uint16_t offset) : segment_(segment), offset_(offset) {}
    void take(Machine& m) override {
        put_name(m, segment_, offset_);
        offset_ = static_cast<std::uint16_t>(offset_ + kNameField);
    }

private:
    std::uint16_t segment_, offset_;
};

class Records final : public Sink {
public:
    Records(std::uint16_t segment, std::uint16_t offset) : segment_(segment), offset_(offset) {}
    void take(Machine& m) override {
        std::array<std::uint8_t, kRecordHead + kNameField> record;
        m.memory().read_block(data_segment(m), static_cast<std::uint16_t>(kBlock + kFindAttribute),
                              std::span(record).first<kRecordHead>());
        const auto name = name_field(m);
        std::copy(name.begin(), name.end(), record.begin() + kRecordHead);
        m.memory().write_block(segment_, offset_, record);
        offset_ = static_cast<std::uint16_t>(offset_ + record.size());
    }

private:
    std::uint16_t segment_, offset_;
};

// The enumeration: find first, then find next until DOS says no more (or
// a directory's worth of entries has come), each entry that the attribute
// selects going to the sink. The status.
std::int16_t enumerate(Machine& m, StringRef pattern, IntegerRef attribute, Sink& sink) {
    CritBracket bracket(m);
    DtaSwap dta(m, kBlock);
    std::int16_t error = dos::error::kFileNotFound;
    const TextBlock text = pattern.text(m);
    if (text.length != 0) {
        parse_file_name(m, text);
        const std::int16_t a = attribute.get(m);
        const bool exact = a < 0;
        const std::uint16_t mask =
            exact ? static_cast<std::uint16_t>(-static_cast<std::int32_t>(a)) : attribute.word(m);
        Registers r = dos_registers(m, dos::fn::kFindFirst);
        r.cx = mask;
        r.dx = kFilenameOffset;
        error = dos::error::kNoMoreFiles;
        for (std::uint32_t entry = 0; entry < dos::kMaxDirectoryEntries; ++entry) {
            call_dos_bracketed(m, r);
            if (r.carry()) {
                error = static_cast<std::int16_t>(r.ax);
                break;
            }
            const std::uint8_t found =
                m.memory().read8(data_segment(m), static_cast<std::uint16_t>(kBlock + kFindAttribute));
            if (!exact || (found & kExactBits) == (mask & 0xFF)) sink.take(m);
            r = dos_registers(m, dos::fn::kFindNext);
        }
    }
    dta.restore();
    if (error == dos::error::kNoMoreFiles) error = 0;
    return error;
}

}  // namespace

void FILECOUNT(Machine& m, StringRef pattern, IntegerRef attribute, IntegerRef count, IntegerRef status) {
    Counter counter;
    const std::int16_t error = enumerate(m, pattern, attribute, counter);
    count.set_word(m, error == 0 ? counter.count : 0);
    status.set(m, error);
}

void LOADDIR(Machine& m, StringRef pattern, IntegerRef attribute, IntegerRef segment, IntegerRef offset,
             IntegerRef status) {
    Names names(segment.word(m), offset.word(m));
    status.set(m, enumerate(m, pattern, attribute, names));
}

void LOADDIRALL(Machine& m, StringRef pattern, IntegerRef attribute, IntegerRef segment, IntegerRef offset,
                IntegerRef status) {
    Records records(segment.word(m), offset.word(m));
    status.set(m, enumerate(m, pattern, attribute, records));
}

}  // namespace keel
