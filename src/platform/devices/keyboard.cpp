// The keyboard controller's receiving side: a one-byte output buffer at
// port 60h with its "full" bit in the status register at 64h, IRQ 1 raised
// for each byte, and the few keyboard commands programs send through 60h
// (LEDs EDh, typematic F3h, echo EEh), each answered with ACK FAh.

#include "platform/devices/keyboard.hpp"

#include <array>
#include <deque>
#include <memory>

#include "platform/machine.hpp"

namespace keel::devices {
namespace {

constexpr std::uint16_t kDataPort = 0x60;
constexpr std::uint16_t kStatusPort = 0x64;
constexpr std::uint8_t kStatusOutputFull = 0x01;
constexpr std::uint8_t kStatusSystem = 0x04;
constexpr std::uint8_t kStatusUnlocked = 0x10;
constexpr std::uint8_t kAck = 0xFA;
constexpr std::uint8_t kEcho = 0xEE;
constexpr std::uint8_t kCmdLeds = 0xED;
constexpr std::uint8_t kCmdTypematic = 0xF3;
// How long the controller waits before asking again for an interrupt the
// CPU did not take (interrupts disabled).
constexpr std::uint64_t kIrqRetryCycles = 100;

constexpr std::array<PortRange, 2> kPorts{{{kDataPort, 1}, {kStatusPort, 1}}};

// The US layout by make code: the characters of the four letter rows,
// unshifted and shifted, from their first make code on.
struct LayoutRow {
    std::uint8_t first_make;
    const char* plain;
    const char* shifted;
};
constexpr std::array<LayoutRow, 4> kLayout{{
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
}};
constexpr std::uint8_t kMakeLeftShift = 0x2A, kMakeCtrl = 0x1D, kBreak = 0x80;

}  // namespace

KeyboardController::KeyboardController(Machine& m) : m_(m) {
    typematic_ = {static_cast<std::uint8_t>(m.config().keyboard.delay),
                  static_cast<std::uint8_t>(m.config().keyboard.rate)};
}

std::uint8_t KeyboardController::in(std::uint16_t port) {
    if (port == kDataPort) {
        full_ = false;
        return data_;
    }
    return peek(port);
}

std::uint8_t KeyboardController::peek(std::uint16_t port) const {
    if (port == kDataPort) return data_;
    return static_cast<std::uint8_t>(kStatusSystem | kStatusUnlocked | (full_ ? kStatusOutputFull : 0));
}

void KeyboardController::out(std::uint16_t port, std::uint8_t value) {
    if (port != kDataPort) return;  // controller commands: nothing a program here relies on
    if (pending_command_ == kCmdTypematic) {
        typematic_ = {static_cast<std::uint8_t>((value >> 5) & 3), static_cast<std::uint8_t>(value & 0x1F)};
        pending_command_ = 0;
    } else if (pending_command_ == kCmdLeds) {
        pending_command_ = 0;
    } else if (value == kCmdLeds || value == kCmdTypematic) {
        pending_command_ = value;
    } else if (value == kEcho) {
        from_keyboard_.push_back(kEcho);
        pump();
        return;
    }
    from_keyboard_.push_back(kAck);
    pump();
}

void KeyboardController::receive(std::uint8_t byte) {
    from_keyboard_.push_back(byte);
    pump();
}

void KeyboardController::pump() {
    while (!in_service_) {
        if (!full_) {
            if (from_keyboard_.empty()) return;
            data_ = from_keyboard_.front();
            from_keyboard_.pop_front();
            full_ = true;
        }
        if (!m_.interrupts_enabled()) {
            if (!retry_scheduled_) {
                retry_scheduled_ = true;
                m_.schedule(m_.clock().now() + kIrqRetryCycles, [this](Machine&) {
                    retry_scheduled_ = false;
                    pump();
                });
            }
            return;
        }
        in_service_ = true;
        Registers r = m_.cpu();
        try {
            m_.call_as_interrupt(m_.vector(0x09), r);
        } catch (...) {
            in_service_ = false;
            full_ = false;
            throw;
        }
        in_service_ = false;
        // The handler has taken the byte (or ignored it): the next one
        // comes after the end of interrupt.
        full_ = false;
    }
}

std::vector<std::uint8_t> keystroke_bytes(char c) {
    auto tap = [](std::uint8_t make, std::uint8_t modifier) {
        std::vector<std::uint8_t> out;
        if (modifier) out.push_back(modifier);
        out.push_back(make);
        out.push_back(static_cast<std::uint8_t>(make | kBreak));
        if (modifier) out.push_back(static_cast<std::uint8_t>(modifier | kBreak));
        return out;
    };
    switch (c) {
        case ' ':
            return tap(0x39, 0);
        case '\r':
        case '\n':
            return tap(0x1C, 0);
        case '\t':
            return tap(0x0F, 0);
        case '\b':
            return tap(0x0E, 0);
        case 0x1B:
            return tap(0x01, 0);
        default:
            break;
    }
    for (const LayoutRow& row : kLayout)
        for (int i = 0; row.plain[i]; ++i) {
            const std::uint8_t make = static_cast<std::uint8_t>(row.first_make + i);
            if (row.plain[i] == c) return tap(make, 0);
            if (row.shifted[i] == c) return tap(make, kMakeLeftShift);
        }
    if (c >= 1 && c <= 26) {
        const auto letter = keystroke_bytes(static_cast<char>('a' + c - 1));
        return tap(letter[0], kMakeCtrl);
    }
    return {};
}

std::unique_ptr<KeyboardController> attach_keyboard_controller(Machine& m) {
    auto controller = std::make_unique<KeyboardController>(m);
    m.ports().attach(controller.get(), kPorts);
    return controller;
}

void keyboard_send(Machine& m, std::uint8_t scan_byte) {
    m.keyboard_controller().receive(scan_byte);
}

}  // namespace keel::devices
