// PARSEFNAME: a BASIC string becomes the zero-terminated name that DOS
// reads, in FILENAME (or, for a second name, in a buffer of its own); the
// drive strings of the drive routines, and text written back into strings.

#include "disk/common.hpp"

namespace keel::disk {

void copy_name(Machine& m, TextBlock text, std::uint16_t buffer) {
    Memory& mem = m.memory();
    const std::uint16_t ds = data_segment(m);
    std::uint16_t n = 0;
    while (n < text.length && n < kMaxNameLength) {
        const std::uint8_t c = mem.read8(text.segment, static_cast<std::uint16_t>(text.offset + n));
        if (c == 0) break;
        mem.write8(ds, static_cast<std::uint16_t>(buffer + n), c);
        ++n;
    }
    mem.write8(ds, static_cast<std::uint16_t>(buffer + n), 0);
}

void parse_file_name(Machine& m, TextBlock text) {
    copy_name(m, text, kFilenameOffset);
}

std::uint8_t drive_number(Machine& m, StringRef drive) {
    constexpr std::uint8_t kLetterBits = 0x1F;
    const TextBlock t = drive.text(m);
    if (t.length == 0) return 0;
    return static_cast<std::uint8_t>(m.memory().read8(t.segment, t.offset) & kLetterBits);
}

bool set_first_char(Machine& m, StringRef s, std::uint8_t c) {
    const TextBlock t = s.text(m);
    if (t.length == 0) return false;
    m.memory().write8(t.segment, t.offset, c);
    return true;
}

void copy_into(Machine& m, TextBlock to, std::uint16_t from, std::uint16_t count) {
    Memory& mem = m.memory();
    const std::uint16_t ds = data_segment(m);
    for (std::uint16_t i = 0; i < count && i < to.length; ++i)
        mem.write8(to.segment, static_cast<std::uint16_t>(to.offset + i),
                   mem.read8(ds, static_cast<std::uint16_t>(from + i)));
}

}  // namespace keel::disk
