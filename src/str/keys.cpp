// GETVALIDKEY: waits for a key among an allowed set, read through DOS.

#include <cstdint>

#include "platform/dos/codes.hpp"
#include "str/routines.hpp"
#include "str/work_buffer.hpp"

namespace keel {
namespace {

// Keys come from int 21h function 07h, direct console input without echo
// (MS-DOS Programmer's Reference): it waits for a key and returns it in AL;
// an extended key comes as 0 followed by its second byte.
constexpr std::uint8_t kExtendedKey = 0x00;
constexpr std::uint8_t kCaseBit = 0x20;
constexpr int kMaxNullKeysInARow = 16;

std::uint8_t read_key(Machine& m) {
    Registers r = m.cpu();
    r.set_ah(dos::fn::kInputNoEcho);
    m.interrupt(dos::kServicesVector, r);
    return r.al();
}

}  // namespace

void GETVALIDKEY(Machine& m, StringRef allowed, StringRef key) {
    // The allowed set is read once: nothing the routine does changes it.
    const TextBlock a = allowed.text(m);
    std::span<const std::uint8_t> set = str::load(m, a);
    std::uint8_t c = 0;
    int null_keys = 0;
    for (;;) {
        c = read_key(m);
        if (c == kExtendedKey) {
            // The second byte of an extended key, discarded. More key words
            // 0000h in a row than the BIOS's buffer holds come from an int 16h
            // handler with no keyboard behind it: the machine idles between
            // them, as DOS's wait would on an empty keyboard.
            if (read_key(m) == 0 && ++null_keys == kMaxNullKeysInARow) {
                null_keys = 0;
                m.wait_for_input(InputWait::kKey);
            }
            continue;
        }
        if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c & ~kCaseBit);
        if (set.empty()) break;
        bool found = false;
        for (std::uint8_t b : set) found = found || b == c;
        if (found) break;
    }
    const TextBlock k = key.text(m);
    if (k.length != 0) m.memory().write8(k.segment, k.offset, c);
}

}  // namespace keel
