#pragma once
// The character devices: CON on the BIOS's screen and keyboard, PRN on the
// printer, AUX and NUL (console.cpp).

#include <cstdint>
#include <optional>

#include "platform/dos/names.hpp"
#include "platform/dos/state.hpp"
#include "platform/registers.hpp"

namespace keel {
class Machine;
}

namespace keel::dos {

// Bytes to and from a character device; returns the count moved, or sets
// the error (a critical error through int 24h) and returns nullopt.
std::optional<std::uint16_t> device_write(Machine& m, Registers& r, OpenFile& f, const std::uint8_t* data,
                                          std::uint16_t count, std::uint16_t& error);
std::uint16_t device_read(Machine& m, OpenFile& f, std::uint8_t* data, std::uint16_t count);
// The device information word of function 4400h.
std::uint16_t device_info(Device d);

}  // namespace keel::dos
