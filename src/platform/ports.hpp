#pragma once
// The 64 Ki I/O port space. A device claims its ports once, from the list it
// declares; a port nobody claims reads FFh and ignores writes, like an empty
// ISA bus.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace keel {

struct PortRange {
    std::uint16_t first;
    std::uint16_t count;
};

class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual std::uint8_t in(std::uint16_t port) = 0;
    virtual void out(std::uint16_t port, std::uint8_t value) = 0;
    // The value a read would give, without its side effects (index
    // flip-flops, cleared status bits, elapsed time).
    virtual std::uint8_t peek(std::uint16_t port) const = 0;
};

// Sees every access a program makes through the bus (in and out, not peek),
// after it happened, with the value read or written. For tests and
// debugging tools; the access happened at the machine clock's now().
struct PortAccess {
    std::uint16_t port;
    std::uint8_t value;
    bool out;  // false: a read
};
class PortObserver {
public:
    virtual ~PortObserver() = default;
    virtual void port_access(const PortAccess& access) = 0;
};

class PortBus {
public:
    static constexpr std::uint8_t kOpenBus = 0xFF;

    PortBus();
    // Claims every port of the ranges for the device; a port already claimed
    // by another device is a configuration error.
    void attach(PortDevice* device, std::span<const PortRange> ports);
    void detach(PortDevice* device);

    std::uint8_t in(std::uint16_t port) {
        std::uint8_t i = (*owner_)[port];
        std::uint8_t value = i ? devices_[i]->in(port) : kOpenBus;
        if (observer_) [[unlikely]]
            observer_->port_access(PortAccess{port, value, false});
        return value;
    }
    void out(std::uint16_t port, std::uint8_t value) {
        std::uint8_t i = (*owner_)[port];
        if (i) devices_[i]->out(port, value);
        if (observer_) [[unlikely]]
            observer_->port_access(PortAccess{port, value, true});
    }
    std::uint8_t peek(std::uint16_t port) const {
        std::uint8_t i = (*owner_)[port];
        return i ? devices_[i]->peek(port) : kOpenBus;
    }
    bool claimed(std::uint16_t port) const { return (*owner_)[port] != 0; }
    // One observer at a time; nullptr removes it. Unset, an access costs
    // one untaken branch.
    void set_observer(PortObserver* observer) { observer_ = observer; }

private:
    std::vector<PortDevice*> devices_;  // index 0 is the empty bus
    std::unique_ptr<std::array<std::uint8_t, 0x10000>> owner_;
    PortObserver* observer_ = nullptr;
};

}  // namespace keel
