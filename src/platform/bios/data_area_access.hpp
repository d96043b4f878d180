#pragma once
// Reading and writing the BIOS data area in a machine's memory, at the
// offsets data_area.hpp gives: bda8(m, KEEL_BDA(video_mode)). The area is
// plain RAM, where a read has no side effects, so one set of readers serves
// the BIOS, DOS, the drivers and the routines, and inspection through a
// const Memory (the front ends' snapshots) alike.

#include <cstdint>

#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"
#include "platform/memory.hpp"

namespace keel::bios {

inline std::uint8_t bda8(const Memory& mem, std::uint16_t offset) {
    return mem.peek8(linear(layout::kBiosDataSegment, offset));
}
inline std::uint16_t bda16(const Memory& mem, std::uint16_t offset) {
    return mem.peek16(layout::kBiosDataSegment, offset);
}
inline std::uint32_t bda32(const Memory& mem, std::uint16_t offset) {
    return bda16(mem, offset) | static_cast<std::uint32_t>(bda16(mem, static_cast<std::uint16_t>(offset + 2)))
                                    << 16;
}
inline void set_bda8(Memory& mem, std::uint16_t offset, std::uint8_t value) {
    mem.write8(layout::kBiosDataSegment, offset, value);
}
inline void set_bda16(Memory& mem, std::uint16_t offset, std::uint16_t value) {
    mem.write16(layout::kBiosDataSegment, offset, value);
}
inline void set_bda32(Memory& mem, std::uint16_t offset, std::uint32_t value) {
    mem.write32(layout::kBiosDataSegment, offset, value);
}

inline std::uint8_t bda8(Machine& m, std::uint16_t offset) {
    return bda8(m.memory(), offset);
}
inline std::uint16_t bda16(Machine& m, std::uint16_t offset) {
    return bda16(m.memory(), offset);
}
inline std::uint32_t bda32(Machine& m, std::uint16_t offset) {
    return bda32(m.memory(), offset);
}
inline void set_bda8(Machine& m, std::uint16_t offset, std::uint8_t value) {
    set_bda8(m.memory(), offset, value);
}
inline void set_bda16(Machine& m, std::uint16_t offset, std::uint16_t value) {
    set_bda16(m.memory(), offset, value);
}
inline void set_bda32(Machine& m, std::uint16_t offset, std::uint32_t value) {
    set_bda32(m.memory(), offset, value);
}

}  // namespace keel::bios
