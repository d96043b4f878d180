// GRAFSAVE, GRAFREST, EGASAVE7, EGAREST7, EGASAVE8, EGAREST8, EGASAVE9,
// EGAREST9, VGASAVE13 and VGAREST13: whole graphics screens copied to far
// memory and back. The saved forms are what programs keep in files:
//
//   CGA 320x200 and 640x200   8000 bytes of even scan lines (B800:0000),
//                             then 8000 of odd ones (B800:2000)
//   mode 0Dh (SCREEN 7)       planes 0-3, 8000 bytes each
//   mode 0Eh (SCREEN 8)       planes 0-3, 16000 bytes each
//   mode 10h (SCREEN 9)       planes 0 and 1, 28000 bytes each, in the
//                             first buffer; planes 2 and 3 in the second
//   mode 13h (SCREEN 13)      the 64000 bytes of A000:0000
//
// A plane is read with the graphics controller's read map select and
// written with the sequencer's map mask; the rest of the controller is
// taken as the BIOS leaves it (read mode 0, write mode 0, bit mask FFh).

#include "vidg/adapter.hpp"
#include "vidg/routines.hpp"

namespace keel {
namespace {

using namespace vidg;

constexpr std::uint16_t kCgaBankBytes = 8000;  // 100 lines of 80 bytes
constexpr std::uint16_t kMode0DPlaneBytes = 8000;
constexpr std::uint16_t kMode0EPlaneBytes = 16000;
constexpr std::uint16_t kMode10PlaneBytes = 28000;
constexpr std::uint32_t kMode13Bytes = 64000;
constexpr std::uint8_t kAllPlanes = 0x0F;

// A far buffer: the segment and offset arguments.
struct Buffer {
    std::uint16_t segment, offset;
};
Buffer buffer(Machine& m, IntegerRef segment, IntegerRef offset) {
    return {segment.word(m), offset.word(m)};
}

void save_planes(Machine& m, Buffer to, int first, int last, std::uint16_t plane_bytes) {
    for (int p = first; p <= last; ++p, to.offset = static_cast<std::uint16_t>(to.offset + plane_bytes)) {
        set_graphics(m, gc::kReadMap, static_cast<std::uint8_t>(p));
        m.memory().copy(to.segment, to.offset, kPlanarSegment, 0, plane_bytes);
    }
}
void restore_planes(Machine& m, Buffer from, int first, int last, std::uint16_t plane_bytes) {
    for (int p = first; p <= last; ++p, from.offset = static_cast<std::uint16_t>(from.offset + plane_bytes)) {
        set_sequencer(m, seq::kMapMask, static_cast<std::uint8_t>(1 << p));
        m.memory().copy(kPlanarSegment, 0, from.segment, from.offset, plane_bytes);
    }
}
void read_plane_0(Machine& m) {
    set_graphics(m, gc::kReadMap, 0);
}
void write_all_planes(Machine& m) {
    set_sequencer(m, seq::kMapMask, kAllPlanes);
}

// The four planes into one buffer and back.
void save_four_planes(Machine& m, IntegerRef segment, IntegerRef offset, std::uint16_t plane_bytes) {
    save_planes(m, buffer(m, segment, offset), 0, 3, plane_bytes);
    read_plane_0(m);
}
void restore_four_planes(Machine& m, IntegerRef segment, IntegerRef offset, std::uint16_t plane_bytes) {
    restore_planes(m, buffer(m, segment, offset), 0, 3, plane_bytes);
    write_all_planes(m);
}

}  // namespace

void GRAFSAVE(Machine& m, IntegerRef segment, IntegerRef offset) {
    const Buffer b = buffer(m, segment, offset);
    m.memory().copy(b.segment, b.offset, kCgaSegment, 0, kCgaBankBytes);
    m.memory().copy(b.segment, static_cast<std::uint16_t>(b.offset + kCgaBankBytes), kCgaSegment, kCgaOddBank,
                    kCgaBankBytes);
}

void GRAFREST(Machine& m, IntegerRef segment, IntegerRef offset) {
    const Buffer b = buffer(m, segment, offset);
    m.memory().copy(kCgaSegment, 0, b.segment, b.offset, kCgaBankBytes);
    m.memory().copy(kCgaSegment, kCgaOddBank, b.segment, static_cast<std::uint16_t>(b.offset + kCgaBankBytes),
                    kCgaBankBytes);
}

void EGASAVE7(Machine& m, IntegerRef segment, IntegerRef offset) {
    save_four_planes(m, segment, offset, kMode0DPlaneBytes);
}

void EGAREST7(Machine& m, IntegerRef segment, IntegerRef offset) {
    restore_four_planes(m, segment, offset, kMode0DPlaneBytes);
}

void EGASAVE8(Machine& m, IntegerRef segment, IntegerRef offset) {
    save_four_planes(m, segment, offset, kMode0EPlaneBytes);
}

void EGAREST8(Machine& m, IntegerRef segment, IntegerRef offset) {
    restore_four_planes(m, segment, offset, kMode0EPlaneBytes);
}

void EGASAVE9(Machine& m, IntegerRef segment1, IntegerRef offset1, IntegerRef segment2, IntegerRef offset2) {
    save_planes(m, buffer(m, segment1, offset1), 0, 1, kMode10PlaneBytes);
    save_planes(m, buffer(m, segment2, offset2), 2, 3, kMode10PlaneBytes);
    read_plane_0(m);
}

void EGAREST9(Machine& m, IntegerRef segment1, IntegerRef offset1, IntegerRef segment2, IntegerRef offset2) {
    restore_planes(m, buffer(m, segment1, offset1), 0, 1, kMode10PlaneBytes);
    restore_planes(m, buffer(m, segment2, offset2), 2, 3, kMode10PlaneBytes);
    write_all_planes(m);
}

void VGASAVE13(Machine& m, IntegerRef segment, IntegerRef offset) {
    const Buffer b = buffer(m, segment, offset);
    m.memory().copy(b.segment, b.offset, kPlanarSegment, 0, kMode13Bytes);
}

void VGAREST13(Machine& m, IntegerRef segment, IntegerRef offset) {
    const Buffer b = buffer(m, segment, offset);
    m.memory().copy(kPlanarSegment, 0, b.segment, b.offset, kMode13Bytes);
}

}  // namespace keel
