#pragma once
// The 8254 programmable interval timer at ports 40h-43h and the AT's
// system control port B at 61h (IBM PC AT Technical Reference, "System
// Timers" and "Speaker"). Channel 0 drives IRQ 0, channel 1 the memory
// refresh, channel 2 the speaker: its output, gated by port 61h bit 0 and
// ANDed with bit 1, is what the speaker's cone follows.
//
// The machine's timer tick keeps the BIOS's rate (65536 cycles); a count
// a program writes to channel 0 is kept and read back but does not change
// that rate.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio.hpp"
#include "platform/ports.hpp"

namespace keel {
class Machine;
}

namespace keel::devices {

namespace pit {
constexpr std::uint16_t kChannel0 = 0x40, kChannel2 = 0x42, kControl = 0x43;
constexpr std::uint16_t kPortB = 0x61;
// Port 61h: bit 0 gates channel 2, bit 1 lets its output reach the
// speaker; reads add bit 4 (toggled by every refresh) and bit 5 (channel
// 2's output).
constexpr std::uint8_t kGate2 = 0x01, kSpeakerData = 0x02, kRefresh = 0x10, kOut2 = 0x20;
// Control word: channel in bits 7-6 (3: read-back), access in bits 5-4 (0:
// latch the count, 1 low byte, 2 high byte, 3 low then high), mode in bits
// 3-1, BCD in bit 0.
constexpr std::uint8_t kReadBack = 3;
constexpr std::uint8_t kLatch = 0, kLow = 1, kHigh = 2, kLowHigh = 3;
constexpr std::uint8_t kSquareWave = 3, kRateGenerator = 2;
// The speaker's control word as the BIOS and BASIC write it: channel 2,
// low then high byte, square wave.
constexpr std::uint8_t kChannel2SquareWave = 0xB6;
// Cycles between two refresh requests (about 15 microseconds).
constexpr std::uint64_t kRefreshCycles = 18;
}  // namespace pit

// The timer chip and port B: a part of the machine, m.timer().
class Timer final : public PortDevice {
  public:
    explicit Timer(Machine& m);

    std::uint8_t in(std::uint16_t port) override;
    std::uint8_t peek(std::uint16_t port) const override;
    void out(std::uint16_t port, std::uint8_t value) override;

    // Where the speaker's sound goes: every sink hears every change (a WAV
    // file and a sound card at once). A sink must outlive its use here.
    void add_audio_sink(AudioSink* sink);
    void remove_audio_sink(AudioSink* sink);
    // Asks the sinks for the bell (BEEP): the tone itself is what the
    // program puts through channel 2 and port 61h.
    void ring_bell();
    // The speaker's drive now.
    SpeakerDrive drive() const { return drive_; }
    // A channel's count as a latch would take it now, and its reload value
    // (65536 for a count of 0).
    std::uint16_t count(int channel) const;
    std::uint32_t reload(int channel) const {
        return channels_[static_cast<std::size_t>(channel & 3)].reload;
    }
    std::uint8_t mode(int channel) const { return channels_[static_cast<std::size_t>(channel & 3)].mode; }

  private:
    struct Channel {
        std::uint8_t access = pit::kLowHigh;
        std::uint8_t mode = 0;
        std::uint32_t reload = 0x10000;
        std::uint64_t origin = 0;  // when counting last began
        bool loaded = false;
        bool write_high = false;  // the next data write is the high byte
        bool read_high = false;
        std::uint8_t low = 0;  // the low byte waiting for its high byte
        bool latched = false;
        std::uint16_t latch = 0;
        bool status_latched = false;
        std::uint8_t status = 0;
    };

    void control(std::uint8_t value);
    void write_count(Channel& c, int index, std::uint8_t value);
    std::uint8_t read_count(Channel& c, int index);
    bool out2(std::uint64_t now) const;
    bool gate(int channel) const { return channel != 2 || (port_b_ & pit::kGate2) != 0; }
    // Tells the sinks when the speaker's drive changed.
    void update_speaker();

    Machine& m_;
    std::array<Channel, 3> channels_{};
    std::uint8_t port_b_ = 0;
    SpeakerDrive drive_{};
    std::vector<AudioSink*> sinks_;
};

// Creates the timer and claims its ports: part of power-on.
std::unique_ptr<Timer> attach_timer(Machine& m);

}  // namespace keel::devices

namespace keel::devices {

// What the BIOS and BASIC do to sound a tone: channel 2 as a square wave of
// the divisor (1,193,182 Hz / frequency), then the gate and the speaker on
// through port 61h; and the speaker off again. Through the ports, as a
// program would do it.
void speaker_on(Machine& m, std::uint32_t divisor);
void speaker_off(Machine& m);
// The divisor of a frequency, within the counter's range.
std::uint32_t tone_divisor(double hz);
// Lets machine time pass until a moment, delivering what falls due.
void wait_until(Machine& m, std::uint64_t at);

}  // namespace keel::devices
