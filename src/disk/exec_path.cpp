// GETEXECPATH: the full path of the running program, which DOS 3 and later
// keep after the strings of its environment block: the strings, each ended
// by a 0, an empty string (a second 0) after the last, a word count of the
// strings that follow (1), and the path as zero-terminated text.

#include <optional>

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

constexpr std::uint16_t kFirstPathDos = dos::version_word(3, 0);
// DOS keeps an environment within 32 KiB; a scan that finds no end in that
// much memory is not looking at one.
constexpr std::uint32_t kEnvironmentLimit = 0x8000;
constexpr std::uint32_t kSegmentEnd = 0x10000;

std::uint8_t upper(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// Where the program's path begins in the environment at segment env, or
// nothing when the block holds none. The strings end where a 0 follows the
// 0 of the last one; an environment with no strings at all may be a lone 0,
// with the count straight after it. A count of 0 says that no path follows.
std::optional<std::uint16_t> path_offset(Memory& mem, std::uint16_t env) {
    auto at = [&](std::uint32_t i) { return mem.read8(env, static_cast<std::uint16_t>(i)); };
    std::uint32_t last_zero = 0;
    if (at(0) != 0 || at(1) == 0) {
        std::uint32_t i = 0;
        while (i + 1 < kEnvironmentLimit && !(at(i) == 0 && at(i + 1) == 0)) ++i;
        if (i + 1 >= kEnvironmentLimit) return std::nullopt;
        last_zero = i + 1;
    }
    if (mem.read16(env, static_cast<std::uint16_t>(last_zero + 1)) == 0) return std::nullopt;
    return static_cast<std::uint16_t>(last_zero + 3);
}

}  // namespace

void GETEXECPATH(Machine& m, StringRef path, IntegerRef length) {
    if (dos_version(m) < kFirstPathDos) {
        length.set(m, 0);
        return;
    }
    Registers p = dos_registers(m, dos::fn::kGetPsp);
    call_dos(m, p);
    Memory& mem = m.memory();
    const std::uint16_t env = mem.read16(p.bx, dos::kPspEnvironment);
    const std::optional<std::uint16_t> at = path_offset(mem, env);
    std::uint16_t n = 0;
    if (at)
        while (*at + n + 1u < kSegmentEnd && mem.read8(env, static_cast<std::uint16_t>(*at + n)) != 0) ++n;
    length.set_word(m, n);
    // The path is cut to the string's length; length still tells the whole.
    const TextBlock t = path.text(m);
    for (std::uint16_t i = 0; i < n && i < t.length; ++i)
        mem.write8(t.segment, static_cast<std::uint16_t>(t.offset + i),
                   upper(mem.read8(env, static_cast<std::uint16_t>(*at + i))));
}

}  // namespace keel
