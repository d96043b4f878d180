// GLOAD: a memory image in BASIC's BSAVE format, loaded to the address its
// header records. The file: FDh, the segment word, the offset word and the
// length word (all little-endian), then the image itself.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

constexpr std::uint8_t kBsaveMark = 0xFD;
constexpr std::uint16_t kHeaderSize = 7;
constexpr std::uint16_t kHeaderSegment = 1, kHeaderOffset = 3, kHeaderLength = 5;

const std::uint16_t kHeader = KEEL_LIBDATA(gload_header);

void load(Machine& m, std::uint16_t handle) {
    Memory& mem = m.memory();
    const std::uint16_t ds = data_segment(m);
    Registers h = dos_registers(m, dos::fn::kRead);
    h.bx = handle;
    h.cx = kHeaderSize;
    h.dx = kHeader;
    call_dos_bracketed(m, h);
    if (h.carry() || h.ax < kHeaderSize) return;
    const std::uint16_t length = mem.read16(ds, static_cast<std::uint16_t>(kHeader + kHeaderLength));
    if (mem.read8(ds, kHeader) != kBsaveMark || length == 0) return;
    Registers r = dos_registers(m, dos::fn::kRead);
    r.bx = handle;
    r.cx = length;
    r.ds = mem.read16(ds, static_cast<std::uint16_t>(kHeader + kHeaderSegment));
    r.dx = mem.read16(ds, static_cast<std::uint16_t>(kHeader + kHeaderOffset));
    call_dos_bracketed(m, r);
}

}  // namespace

void GLOAD(Machine& m, StringRef name) {
    CritBracket bracket(m);
    parse_file_name(m, name.text(m));
    const Registers o = open_to_read(m);
    if (o.carry()) return;
    load(m, o.ax);
    close_file(m, o.ax);
}

}  // namespace keel
