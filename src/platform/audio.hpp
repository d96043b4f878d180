#pragma once
// What the PC speaker does, as the host hears it: the machine tells an
// audio sink each time the speaker's drive changes, at the machine time it
// changed. A WAV file, the host's sound card or the terminal's bell sit
// behind this interface.

#include <cstdint>

namespace keel {

// The speaker's drive from a moment on: a square wave of `period` timer
// cycles whose first half is high from `origin`, or, with period 0, a
// steady cone at `high` (a program that toggles port 61h bit 1 itself
// makes its sound from such steps).
struct SpeakerDrive {
    std::uint32_t period = 0;
    bool high = false;
    std::uint64_t origin = 0;
    friend bool operator==(const SpeakerDrive&, const SpeakerDrive&) = default;
    bool sounding() const { return period != 0; }
};

class AudioSink {
  public:
    virtual ~AudioSink() = default;
    // From machine time `at` (timer cycles since power-on), the speaker is
    // driven so. Calls come in order of time.
    virtual void speaker(std::uint64_t at, const SpeakerDrive& drive) = 0;
    // The program asked for the bell (BEEP, the BIOS's BEL): a sink that
    // cannot play the tone itself may ring the host's bell instead.
    virtual void bell(std::uint64_t) {}
};

}  // namespace keel
