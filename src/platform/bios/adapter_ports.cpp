#include "platform/bios/adapter_ports.hpp"

#include "platform/devices/video.hpp"
#include "platform/machine.hpp"

namespace keel::bios {
namespace {

namespace port = devices::video_port;

// The CRTC base the card answers at now: the port 0040:0063 names after
// every mode set, read from the card so that a program's change to the data
// area does not send the BIOS elsewhere.
std::uint16_t crtc_base(Machine& m) {
    return m.video().crtc_base();
}

// A register behind an index port and the data port after it.
void set_indexed(Machine& m, std::uint16_t index_port, int index, std::uint8_t value) {
    PortBus& io = m.ports();
    const std::uint8_t saved = io.in(index_port);
    io.out(index_port, static_cast<std::uint8_t>(index));
    io.out(static_cast<std::uint16_t>(index_port + 1), value);
    io.out(index_port, saved);
}

// Reading input status 1 sets the attribute flip-flop to "index".
void reset_attribute_flip_flop(Machine& m) {
    m.ports().in(static_cast<std::uint16_t>(crtc_base(m) + port::kStatusOffset));
}

}  // namespace

void set_crtc(Machine& m, int index, std::uint8_t value) {
    set_indexed(m, crtc_base(m), index, value);
}
void set_sequencer(Machine& m, int index, std::uint8_t value) {
    set_indexed(m, port::kSequencer, index, value);
}
void set_graphics(Machine& m, int index, std::uint8_t value) {
    set_indexed(m, port::kGraphics, index, value);
}

void set_attribute(Machine& m, int index, std::uint8_t value) {
    PortBus& io = m.ports();
    const std::uint8_t saved = io.in(port::kAttribute);
    reset_attribute_flip_flop(m);
    io.out(port::kAttribute, static_cast<std::uint8_t>(index));
    io.out(port::kAttribute, value);
    io.out(port::kAttribute, saved);
    reset_attribute_flip_flop(m);
}

std::uint8_t attribute(Machine& m, int index) {
    PortBus& io = m.ports();
    const std::uint8_t saved = io.in(port::kAttribute);
    reset_attribute_flip_flop(m);
    io.out(port::kAttribute, static_cast<std::uint8_t>(index));
    const std::uint8_t value = io.in(port::kAttributeRead);
    reset_attribute_flip_flop(m);
    io.out(port::kAttribute, saved);
    reset_attribute_flip_flop(m);
    return value;
}

void release_attribute_palette(Machine& m) {
    reset_attribute_flip_flop(m);
    m.ports().out(port::kAttribute, devices::ac::kPaletteSource);
    reset_attribute_flip_flop(m);
}

void set_misc_output(Machine& m, std::uint8_t value) {
    m.ports().out(port::kMiscWrite, value);
}
void set_mode_control(Machine& m, std::uint8_t value) {
    m.ports().out(static_cast<std::uint16_t>(crtc_base(m) + port::kModeControlOffset), value);
}
void set_colour_select(Machine& m, std::uint8_t value) {
    m.ports().out(port::kColourSelect, value);
}

void set_dac_mask(Machine& m, std::uint8_t value) {
    m.ports().out(port::kDacMask, value);
}
void start_dac_write(Machine& m, std::uint8_t first) {
    m.ports().out(port::kDacWriteIndex, first);
}
void start_dac_read(Machine& m, std::uint8_t first) {
    m.ports().out(port::kDacReadIndex, first);
}
void write_dac(Machine& m, std::uint8_t component) {
    m.ports().out(port::kDacData, component);
}
std::uint8_t read_dac(Machine& m) {
    return m.ports().in(port::kDacData);
}

}  // namespace keel::bios
