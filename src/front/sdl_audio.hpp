#pragma once
// The PC speaker through the host's sound card with SDL's audio: samples
// of the speaker's drive (as in the WAV file) queued to the default output
// device a little ahead of the machine's clock. For a live display under
// real time; the display calls pump() as it draws its frames.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "front/wav.hpp"
#include "platform/audio.hpp"

namespace keel::front {

class SdlAudio final : public AudioSink {
  public:
    // How far ahead of the machine's clock samples are queued.
    static constexpr std::uint64_t kAheadCycles = 1193182 / 20;

    // The default output device, or null (with the reason) when SDL has
    // no audio here.
    static std::unique_ptr<SdlAudio> open(std::string* why = nullptr);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void speaker(std::uint64_t at, const SpeakerDrive& drive) override;
    // Keeps the device fed up to machine time `now` and a little beyond.
    void pump(std::uint64_t now);

  private:
    explicit SdlAudio(std::uint32_t device) : device_(device) {}
    void queue();

    std::uint32_t device_;
    SpeakerWave wave_;
    std::vector<std::int16_t> samples_;
};

}  // namespace keel::front
