/*
 * Models the PC's interval timer and the speaker bits of port 61h without ticking anything. A
 * channel keeps its reload value and the clock time counting began (origin), and counts and
 * outputs are worked out from the elapsed cycles when they are needed, one clock cycle being one
 * count. A control word sets mode and access and leaves the channel unloaded until its count is
 * written. Changes to channel 2 or port 61h end in update_speaker, which tells the audio sinks.
 * The free functions at the end play tones through the same ports a program would use.
 */
#include "platform/devices/timer.hpp"

#include <algorithm>

#include "platform/machine.hpp"

namespace keel::devices {
namespace {

constexpr std::array<PortRange, 2> kPorts{{{pit::kChannel0, 4}, {pit::kPortB, 1}}};
// Stored for a written count of 0, so the modulo operations on a written reload never divide by
// zero.
constexpr std::uint32_t kFullCount = 0x10000;
// Bits of port 61h a program writes that read back as written.
constexpr std::uint8_t kPortBWritable = 0x0F;

}  // namespace

Timer::Timer(Machine& m) : m_(m) {
    // As the BIOS leaves them: channel 0 a square wave of the full count
    // (18.2 Hz), channel 1 refresh every 18 cycles, channel 2 unprogrammed.
    channels_[0].mode = pit::kSquareWave;
    channels_[0].loaded = true;
    channels_[1].mode = pit::kRateGenerator;
    channels_[1].reload = pit::kRefreshCycles;
    channels_[1].loaded = true;
}

void Timer::add_audio_sink(AudioSink* sink) {
    // Null and duplicates are ignored, so a sink hears each event once. A new sink is not told the
    // present drive, only later changes.
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}
void Timer::remove_audio_sink(AudioSink* sink) {
    std::erase(sinks_, sink);
}

void Timer::ring_bell() {
    const std::uint64_t now = m_.clock().now();
    for (AudioSink* s : sinks_) s->bell(now);
}

std::uint16_t Timer::count(int channel) const {
    // The masking keeps the index in range: channel 3 wraps to 0.
    const Channel& c = channels_[static_cast<std::size_t>(channel & 3) % 3];
    if (!c.loaded) return static_cast<std::uint16_t>(c.reload);
    const std::uint64_t now = const_cast<Machine&>(m_).clock().now();
    // An origin later than now gives 0 elapsed cycles instead of wrapping to a huge number.
    const std::uint64_t elapsed = now - std::min(now, c.origin);
    const std::uint32_t n = c.reload;
    switch (c.mode) {
        case pit::kSquareWave: {
            // Counts down by two, twice a period.
            const std::uint32_t half = std::max<std::uint32_t>(1, n / 2);
            // With n = 100 the half is 50: elapsed 0 reads 100, 1 reads 98, 49 reads 2, and 50
            // starts again at 100.
            return static_cast<std::uint16_t>(n - 2 * (elapsed % half));
        }
        case pit::kRateGenerator:
        case pit::kRateGenerator + 4:
            // Runs from n down to 1 and never shows 0 for a small n: with n = 18, elapsed 17 reads
            // 1 and 18 reads 18. A full count of 65536 reads as 0 after the cast.
            return static_cast<std::uint16_t>(n - elapsed % n);
        default:
            return static_cast<std::uint16_t>(n - elapsed);  // once down, then on through FFFFh
    }
}

bool Timer::out2(std::uint64_t now) const {
    const Channel& c = channels_[2];
    if (!gate(2)) return c.mode != 0;  // a gate held low keeps the output high, mode 0 aside
    if (!c.loaded) return c.mode != 0;
    const std::uint64_t elapsed = now - std::min(now, c.origin);
    switch (c.mode) {
        case pit::kSquareWave:
        case pit::kSquareWave + 4:
            // An odd count spends the extra cycle high: a reload of 5 is high for 3 cycles and low
            // for 2.
            return elapsed % c.reload < (c.reload + 1) / 2;
        case 0:
            // Mode 0 holds the output low until the count has run out, then high until it is
            // reprogrammed or reloaded.
            return elapsed >= c.reload;
        default:
            return true;
    }
}

// Gives the byte in() would return but leaves the latches and the low/high toggle as they are. A
// latched status comes before a latched count, as in read_count.
std::uint8_t Timer::peek(std::uint16_t port) const {
    const std::uint64_t now = const_cast<Machine&>(m_).clock().now();
    if (port == pit::kPortB) {
        std::uint8_t v = port_b_ & kPortBWritable;
        if ((now / pit::kRefreshCycles) & 1) v |= pit::kRefresh;
        if (out2(now)) v |= pit::kOut2;
        return v;
    }
    if (port == pit::kControl) return PortBus::kOpenBus;
    const Channel& c = channels_[port - pit::kChannel0];
    if (c.status_latched) return c.status;
    const std::uint16_t v = c.latched ? c.latch : count(port - pit::kChannel0);
    const bool high = c.access == pit::kHigh || (c.access == pit::kLowHigh && c.read_high);
    return static_cast<std::uint8_t>(high ? v >> 8 : v);
}

std::uint8_t Timer::in(std::uint16_t port) {
    if (port == pit::kPortB || port == pit::kControl) return peek(port);
    const int index = port - pit::kChannel0;
    return read_count(channels_[static_cast<std::size_t>(index)], index);
}

// Reading consumes state: a latched status goes first, then the count. In low/high access a
// latched 1234h gives 34h, then 12h, and only the second read releases the latch; without a latch
// each byte comes from the count at its own moment.
std::uint8_t Timer::read_count(Channel& c, int index) {
    if (c.status_latched) {
        c.status_latched = false;
        return c.status;
    }
    const std::uint16_t v = c.latched ? c.latch : count(index);
    std::uint8_t byte;
    switch (c.access) {
        case pit::kLow:
            byte = static_cast<std::uint8_t>(v);
            c.latched = false;
            break;
        case pit::kHigh:
            byte = static_cast<std::uint8_t>(v >> 8);
            c.latched = false;
            break;
        default:
            byte = static_cast<std::uint8_t>(c.read_high ? v >> 8 : v);
            if (c.read_high) c.latched = false;
            c.read_high = !c.read_high;
            break;
    }
    return byte;
}

void Timer::out(std::uint16_t port, std::uint8_t value) {
    if (port == pit::kPortB) {
        // Must be worked out before port_b_ is overwritten, since it compares the old gate bit
        // with the new one.
        const bool rising = !(port_b_ & pit::kGate2) && (value & pit::kGate2);
        port_b_ = value & kPortBWritable;
        // A gate going high starts channel 2 counting from its count again.
        if (rising) channels_[2].origin = m_.clock().now();
        update_speaker();
        return;
    }
    if (port == pit::kControl) return control(value);
    const int index = port - pit::kChannel0;
    write_count(channels_[static_cast<std::size_t>(index)], index, value);
}

void Timer::control(std::uint8_t value) {
    const int channel = value >> 6;
    const std::uint8_t access = (value >> 4) & 3;
    if (channel == pit::kReadBack) {
        // Bits 1-3 pick the channels; bit 5 clear latches the counts, bit 4
        // clear the status.
        for (int i = 0; i < 3; ++i) {
            if (!(value & (2 << i))) continue;
            Channel& c = channels_[static_cast<std::size_t>(i)];
            // A count already latched is kept until it is read; a second latch command does not
            // replace it.
            if (!(value & 0x20) && !c.latched) {
                c.latch = count(i);
                c.latched = true;
                c.read_high = false;
            }
            if (!(value & 0x10) && !c.status_latched) {
                // A loaded channel 0 in low/high access and mode 3 gives 36h: 30h for the access,
                // 06h for the mode. Bit 6 is set while a count is still awaited.
                c.status = static_cast<std::uint8_t>((i == 2 && out2(m_.clock().now()) ? 0x80 : 0) |
                                                     (c.loaded ? 0 : 0x40) | c.access << 4 | c.mode << 1);
                c.status_latched = true;
            }
        }
        return;
    }
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    if (access == pit::kLatch) {
        if (!c.latched) {
            c.latch = count(channel);
            c.latched = true;
            c.read_high = false;
        }
        return;
    }
    c.access = access;
    c.mode = (value >> 1) & 7;
    if (c.mode > 5) c.mode -= 4;  // modes 6 and 7 are 2 and 3
    // Resetting both toggles makes the next byte written or read in low/high access the low one,
    // even if a pair was left half done.
    c.write_high = c.read_high = false;
    c.latched = c.status_latched = false;
    c.loaded = false;
    if (channel == 2) update_speaker();
}

void Timer::write_count(Channel& c, int index, std::uint8_t value) {
    std::uint32_t count;
    switch (c.access) {
        case pit::kLow:
            count = value;
            break;
        case pit::kHigh:
            count = static_cast<std::uint32_t>(value) << 8;
            break;
        default:
            // The first byte is only held; reload and origin change when the second arrives, so
            // 34h then 12h loads 1234h in one step.
            if (!c.write_high) {
                c.low = value;
                c.write_high = true;
                return;
            }
            c.write_high = false;
            count = static_cast<std::uint32_t>(value) << 8 | c.low;
            break;
    }
    c.reload = count ? count : kFullCount;
    c.origin = m_.clock().now();
    c.loaded = true;
    if (index == 2) update_speaker();
}

void Timer::update_speaker() {
    const Channel& c = channels_[2];
    const std::uint64_t now = m_.clock().now();
    SpeakerDrive d;
    if (port_b_ & pit::kSpeakerData) {
        // A running square wave is passed on as period and origin, so sinks need no call for each
        // edge; any other state is passed as a steady level.
        if (gate(2) && c.loaded && c.mode == pit::kSquareWave) {
            d.period = c.reload;
            d.origin = c.origin;
        } else {
            d.high = out2(now);
        }
    }
    if (d == drive_) return;
    drive_ = d;
    for (AudioSink* s : sinks_) s->speaker(now, d);
}

// The port bus gets a plain pointer, while the caller owns the timer.
std::unique_ptr<Timer> attach_timer(Machine& m) {
    auto timer = std::make_unique<Timer>(m);
    m.ports().attach(timer.get(), kPorts);
    return timer;
}

}  // namespace keel::devices

namespace keel::devices {

// The gate and data bits are set last, so a silent speaker starts with the whole count in place.
// Only the low 16 bits of divisor are used.
void speaker_on(Machine& m, std::uint32_t divisor) {
    m.out8(pit::kControl, pit::kChannel2SquareWave);
    m.out8(pit::kChannel2, static_cast<std::uint8_t>(divisor));
    m.out8(pit::kChannel2, static_cast<std::uint8_t>(divisor >> 8));
    m.out8(pit::kPortB, static_cast<std::uint8_t>(m.in8(pit::kPortB) | pit::kGate2 | pit::kSpeakerData));
}

void speaker_off(Machine& m) {
    m.out8(pit::kPortB, static_cast<std::uint8_t>(m.in8(pit::kPortB) & ~(pit::kGate2 | pit::kSpeakerData)));
}

std::uint32_t tone_divisor(double hz) {
    // Written this way round so that NaN is caught too, along with zero and negative values.
    if (!(hz > 0)) return 0;
    const double d = static_cast<double>(Clock::kHz) / hz;
    if (d >= 65535.5) return 0;  // 0 counts 65536, the lowest tone (18.2 Hz)
    if (d < 1) return 1;
    // Rounds to the nearest count: at about 1.193 MHz, 1000 Hz gives 1193.
    return static_cast<std::uint32_t>(d + 0.5);
}

void wait_until(Machine& m, std::uint64_t at) {
    if (m.clock().now() >= at) return;
    // The empty event gives the machine something due at that time; the loop checks the clock
    // again because idle() may return earlier.
    m.schedule(at, [](Machine&) {});
    while (m.clock().now() < at) m.idle();
}

}  // namespace keel::devices
