// PARSEFNAME: a BASIC string becomes the zero-terminated name that DOS
// reads, in FILENAME (or, for a second name, in a buffer of its own).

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

}  // namespace keel::disk
