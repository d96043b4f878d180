#pragma once
// The STR routines' working copies of a text: the bytes are read out of the
// host data segment once, worked on in host memory, and written back once.
// The buffers belong to the machine and are reused from call to call.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "frame/args.hpp"
#include "platform/machine.hpp"

namespace keel::str {

struct WorkBuffers {
    std::array<std::vector<std::uint8_t>, 2> slots;
};

// A copy of the text's bytes in working buffer `slot` (0 or 1).
inline std::span<std::uint8_t> load(Machine& m, const TextBlock& t, int slot = 0) {
    std::vector<std::uint8_t>& v = m.module_state<WorkBuffers>().slots[static_cast<std::size_t>(slot)];
    if (v.size() < t.length) v.resize(t.length);
    std::span<std::uint8_t> bytes(v.data(), t.length);
    m.memory().read_block(t.segment, t.offset, bytes);
    return bytes;
}

// Writes the first bytes.size() bytes of the text back.
inline void store(Machine& m, const TextBlock& t, std::span<const std::uint8_t> bytes) {
    m.memory().write_block(t.segment, t.offset, bytes);
}

}  // namespace keel::str
