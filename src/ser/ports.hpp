#pragma once
// The COM port a routine works on: its entry in the data area's table.

#include <cstdint>

#include "frame/args.hpp"
#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::ser {

// The table word of a port number: (port - 1) AND 3, so that 5 is COM1
// again and 0 is COM4.
inline std::uint16_t table_word(Machine& m, IntegerRef port) {
    const unsigned index = (port.word(m) - 1u) & 3u;
    return static_cast<std::uint16_t>(KEEL_BDA(com_base) + 2 * index);
}

// The base port of a port number; 0 where the BIOS found none.
inline std::uint16_t base_port(Machine& m, IntegerRef port) {
    return m.memory().read16(layout::kBiosDataSegment, table_word(m, port));
}

}  // namespace keel::ser
