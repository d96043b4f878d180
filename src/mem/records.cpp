// DGETREC, DPUTREC, DRECDEL and DRECINS: a far block as an array of
// fixed-length records, record 1 at the block's address and record k at
// offset + (k - 1) times the length, all of it modulo 65536 inside the
// segment. The library keeps no description of an array: the caller
// passes address, length and count each time.

#include <optional>

#include "mem/far_copy.hpp"
#include "mem/routines.hpp"

namespace keel {
namespace {

// Where a record starts: (record - 1) times the length past the array's
// offset, in 16 bits.
FarAddress record_start(FarAddress array, std::uint16_t record, std::uint16_t length) {
    return mem::advance(array, static_cast<std::uint16_t>(std::uint32_t{record - 1u} * length));
}

// DRECDEL's and DRECINS's arguments, read before anything moves: where
// the record and the one after it start, and the bytes from there to the
// end of the array ((count - record) times length, in 16 bits).
struct RecordMove {
    FarAddress record, next;
    std::uint16_t bytes_after;
};

// Nothing for a record outside 1 to count: there the byte count wraps to
// most of the segment, and a move of that much would overwrite the memory
// around the array.
std::optional<RecordMove> record_move(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef record,
                                      IntegerRef length, IntegerRef count) {
    const FarAddress array{offset.word(m), segment.word(m)};
    const std::uint16_t k = record.word(m), len = length.word(m), n = count.word(m);
    if (k < 1 || k > n) return std::nullopt;
    return RecordMove{record_start(array, k, len),
                      record_start(array, static_cast<std::uint16_t>(k + 1), len),
                      static_cast<std::uint16_t>(std::uint32_t{n - k + 0u} * len)};
}

}  // namespace

void DGETREC(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef record, StringRef buffer) {
    const FarAddress array{offset.word(m), segment.word(m)};
    const std::uint16_t k = record.word(m);
    const TextBlock text = buffer.text(m);
    mem::copy_upward(m, FarAddress{text.offset, text.segment}, record_start(array, k, text.length),
                     text.length);
}

void DPUTREC(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef record, StringRef buffer) {
    const FarAddress array{offset.word(m), segment.word(m)};
    const std::uint16_t k = record.word(m);
    const TextBlock text = buffer.text(m);
    mem::copy_upward(m, record_start(array, k, text.length), FarAddress{text.offset, text.segment},
                     text.length);
}

// Records record + 1 to count move down one place, upward a byte at a
// time; the last record keeps its old content.
void DRECDEL(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef record, IntegerRef length,
             IntegerRef count) {
    if (const auto mv = record_move(m, segment, offset, record, length, count))
        mem::copy_upward(m, mv->record, mv->next, mv->bytes_after);
}

// Records record to count - 1 move up one place, downward a byte at a
// time from the array's last byte; the old last record is lost and record
// keeps its old content for the caller to overwrite.
void DRECINS(Machine& m, IntegerRef segment, IntegerRef offset, IntegerRef record, IntegerRef length,
             IntegerRef count) {
    if (const auto mv = record_move(m, segment, offset, record, length, count))
        mem::copy_downward(m, mv->next, mv->record, mv->bytes_after, mem::Unit::kBytes);
}

}  // namespace keel
