// BREAD, BWRITE, IREAD, IWRITE, SFREAD, SFWRITE, DFREAD and DFWRITE: bytes
// between a DOS handle and the caller's memory, straight through DOS with no
// buffer of the library's own.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

struct Moved {
    std::uint16_t done;
    std::int16_t status;
};

// One DOS read or write of count bytes at segment:offset. A short transfer
// reports short_status.
Moved transfer(Machine& m, std::uint8_t function, std::uint16_t handle, std::uint16_t segment, std::uint16_t offset,
               std::uint16_t count, std::int16_t short_status) {
    Registers r = dos_registers(m, function);
    r.bx = handle;
    r.cx = count;
    // DOS takes the buffer at DS:DX, so DS carries the transfer's segment here, which for DFREAD
    // and DFWRITE may differ from the host data segment.
    r.ds = segment;
    r.dx = offset;
    call_dos_bracketed(m, r);
    // With carry set AX is an error code and not a byte count, so it becomes the status and done
    // is 0.
    if (r.carry()) return Moved{0, static_cast<std::int16_t>(r.ax)};
    // With count 100 and AX 40, done is 40 and the status is short_status. A read at the end of
    // the file succeeds with AX 0 and is reported the same way.
    return Moved{r.ax, r.ax == count ? std::int16_t{0} : short_status};
}

// The single-byte and INTEGER transfers, which report only a status.
void fixed(Machine& m, std::uint8_t function, IntegerRef handle, std::uint16_t offset, std::uint16_t count,
           IntegerRef status) {
    CritBracket bracket(m);
    status.set(m, transfer(m, function, handle.word(m), data_segment(m), offset, count, kShortTransfer).status);
}

void block(Machine& m, std::uint8_t function, IntegerRef handle, std::uint16_t segment, std::uint16_t offset,
           std::uint16_t count, IntegerRef done, IntegerRef status, std::int16_t short_status) {
    CritBracket bracket(m);
    // A zero count never reaches DOS, where a write of no bytes would cut or extend the file to
    // the current pointer.
    if (count == 0) {
        done.set(m, 0);
        status.set(m, 0);
        return;
    }
    const Moved moved = transfer(m, function, handle.word(m), segment, offset, count, short_status);
    done.set_word(m, moved.done);
    status.set(m, moved.status);
}

}  // namespace

void BREAD(Machine& m, IntegerRef handle, IntegerRef value, IntegerRef status) {
    // DOS stores only the low byte. Clearing the whole INTEGER first makes the result 0 to 255,
    // and leaves 0 when nothing is read; doing it after the transfer would wipe the byte.
    value.set(m, 0);
    fixed(m, dos::fn::kRead, handle, value.offset, 1, status);
}

void BWRITE(Machine& m, IntegerRef handle, IntegerRef address, IntegerRef status) {
    fixed(m, dos::fn::kWrite, handle, address.word(m), 1, status);
}

// The two bytes land low byte first. If only one is left in the file, it is stored and the status
// is kShortTransfer.
void IREAD(Machine& m, IntegerRef handle, IntegerRef address, IntegerRef status) {
    fixed(m, dos::fn::kRead, handle, address.word(m), 2, status);
}

void IWRITE(Machine& m, IntegerRef handle, IntegerRef address, IntegerRef status) {
    fixed(m, dos::fn::kWrite, handle, address.word(m), 2, status);
}

void SFREAD(Machine& m, IntegerRef handle, StringRef buffer, IntegerRef done, IntegerRef status) {
    const TextBlock t = buffer.text(m);
    block(m, dos::fn::kRead, handle, t.segment, t.offset, t.length, done, status, kShortTransfer);
}

void SFWRITE(Machine& m, IntegerRef handle, StringRef buffer, IntegerRef done, IntegerRef status) {
    const TextBlock t = buffer.text(m);
    if (t.length == 0) return;  // nothing written, and no output changes
    block(m, dos::fn::kWrite, handle, t.segment, t.offset, t.length, done, status, kShortTransfer);
}

void DFREAD(Machine& m, IntegerRef handle, IntegerRef segment, IntegerRef offset, IntegerRef count, IntegerRef done,
            IntegerRef status) {
    // All the input words are fetched before block writes done or status, so an output may share a
    // variable with an input.
    block(m, dos::fn::kRead, handle, segment.word(m), offset.word(m), count.word(m), done, status, kShortTransfer);
}

void DFWRITE(Machine& m, IntegerRef handle, IntegerRef segment, IntegerRef offset, IntegerRef count, IntegerRef done,
             IntegerRef status) {
    // A write cut short, as on a full disk, reports kInsufficientMemory here instead of
    // kShortTransfer, and done still holds the bytes written.
    block(m, dos::fn::kWrite, handle, segment.word(m), offset.word(m), count.word(m), done, status,
          dos::error::kInsufficientMemory);
}

}  // namespace keel
