/*
 * Gives each port a one-byte owner that indexes the device list; attaching fills owners in,
 * detaching zeroes them.
 */
#include "platform/ports.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace keel {

// make_unique zeroes the table, so every port starts out owned by slot 0, the null entry.
PortBus::PortBus() : devices_{nullptr}, owner_(std::make_unique<std::array<std::uint8_t, 0x10000>>()) {}

void PortBus::attach(PortDevice* device, std::span<const PortRange> ports) {
    auto it = std::find(devices_.begin(), devices_.end(), device);
    std::size_t index = static_cast<std::size_t>(it - devices_.begin());
    if (it == devices_.end()) {
        // An owner is one byte, so 255 is the last index that fits.
        if (devices_.size() > 0xFF) throw std::length_error("too many port devices");
        devices_.push_back(device);
    }
    for (const PortRange& r : ports) {
        // The 32-bit counter can pass FFFFh: first FFFFh with count 2 claims FFFFh, then 0000h.
        for (std::uint32_t p = r.first; p < std::uint32_t{r.first} + r.count; ++p) {
            std::uint8_t& owner = (*owner_)[p & 0xFFFF];
            if (owner != 0 && owner != index) {
                char msg[64];
                std::snprintf(msg, sizeof msg, "port %04Xh is claimed twice", p);
                throw std::runtime_error(msg);
            }
            owner = static_cast<std::uint8_t>(index);
        }
    }
}

void PortBus::detach(PortDevice* device) {
    auto it = std::find(devices_.begin(), devices_.end(), device);
    if (it == devices_.end() || it == devices_.begin()) return;
    std::uint8_t index = static_cast<std::uint8_t>(it - devices_.begin());
    // The slot is nulled below, not erased: erasing would shift later devices off their stored
    // indexes.
    for (auto& owner : *owner_)
        if (owner == index) owner = 0;
    *it = nullptr;
}

}  // namespace keel
