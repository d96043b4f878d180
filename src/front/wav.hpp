#pragma once
// The PC speaker recorded as a WAV file: 16-bit mono PCM at 44.1 kHz, made
// from the speaker's drive in machine time, so that a run under virtual
// time gives the same file every time.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.hpp"

namespace keel::front {

class WavRecorder final : public AudioSink {
  public:
    static constexpr std::uint32_t kSampleRate = 44100;
    static constexpr std::int16_t kAmplitude = 8000;

    void speaker(std::uint64_t at, const SpeakerDrive& drive) override;
    // Renders up to machine time `at` (the end of the run).
    void finish(std::uint64_t at);
    const std::vector<std::int16_t>& samples() const { return samples_; }
    // The whole file: RIFF header and samples.
    std::vector<std::uint8_t> file_bytes() const;
    // Writes the file; throws std::runtime_error when it cannot.
    void save(const std::string& path) const;

  private:
    void render_until(std::uint64_t at);

    SpeakerDrive drive_{};
    std::vector<std::int16_t> samples_;
};

}  // namespace keel::front
