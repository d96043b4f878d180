#pragma once
// Where things live in the machine's first mebibyte. The low areas and the
// adapter windows are the IBM PC's; the placement of DOS, the program and
// the host data segment is this machine's own and stays fixed so that
// addresses seen by programs are the same in every run.
//
//   0000:0000  interrupt vector table (256 far pointers)
//   0040:0000  BIOS data area
//   0050:0000  DOS communication area
//   0070:0000  DOS kernel: native entry points of int 20h-2Fh
//   0C00:0000  resident drivers (mouse, expanded memory manager)
//   1000:0000  the program's PSP
//   1100:0000  the library's code segment: entry points of its own handlers
//   1200:0000  the host's code segment (the BASIC runner)
//   2000:0000  the host data segment (DGROUP)
//   3000:0000  far memory for dynamic arrays, up to the top of conventional
//   A000:0000  EGA/VGA graphics window, B000h monochrome, B800h colour text
//   E000:0000  expanded-memory page frame (when configured there)
//   F000:0000  system ROM BIOS

#include <cstdint>

namespace keel::layout {

constexpr std::uint16_t kVectorSegment = 0x0000;
constexpr std::uint16_t kBiosDataSegment = 0x0040;
constexpr std::uint16_t kDosSegment = 0x0070;
constexpr std::uint16_t kDriverSegment = 0x0C00;
constexpr std::uint16_t kPspSegment = 0x1000;
constexpr std::uint16_t kLibraryCodeSegment = 0x1100;
constexpr std::uint16_t kHostCodeSegment = 0x1200;
constexpr std::uint16_t kHostDataSegment = 0x2000;
constexpr std::uint16_t kFarHeapSegment = 0x3000;
constexpr std::uint16_t kGraphicsSegment = 0xA000;
constexpr std::uint16_t kMonoTextSegment = 0xB000;
constexpr std::uint16_t kColourTextSegment = 0xB800;
constexpr std::uint16_t kBiosSegment = 0xF000;

constexpr std::uint32_t kVideoStart = 0xA0000;
constexpr std::uint32_t kVideoSize = 0x20000;
constexpr std::uint32_t kOptionRomStart = 0xC0000;
constexpr std::uint32_t kOptionRomSize = 0x30000;
constexpr std::uint32_t kBiosRomStart = 0xF0000;
constexpr std::uint32_t kBiosRomSize = 0x10000;

}  // namespace keel::layout
