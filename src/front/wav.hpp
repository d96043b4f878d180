#pragma once
// The PC speaker recorded as a WAV file: 16-bit mono PCM at 44.1 kHz, made
// from the speaker's drive in machine time, so that a run under virtual
// time gives the same file every time.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio.hpp"

namespace keel::front {

// The speaker's drive as samples: square waves at their period, a held
// cone as a level, silence as 0, each sample taken at its moment of machine
// time.
class SpeakerWave {
  public:
    static constexpr std::uint32_t kSampleRate = 44100;
    static constexpr std::int16_t kAmplitude = 8000;

    // Appends the samples up to machine time `at` with the drive as it
    // stands, then takes the new drive.
    void change(std::uint64_t at, const SpeakerDrive& drive, std::vector<std::int16_t>& out);
    void render_until(std::uint64_t at, std::vector<std::int16_t>& out);
    // The machine time of the next sample.
    std::uint64_t next_cycle() const;

  private:
    SpeakerDrive drive_{};
    std::uint64_t rendered_ = 0;  // samples so far
};

class WavRecorder final : public AudioSink {
  public:
    static constexpr std::uint32_t kSampleRate = SpeakerWave::kSampleRate;

    void speaker(std::uint64_t at, const SpeakerDrive& drive) override;
    // Renders up to machine time `at` (the end of the run).
    void finish(std::uint64_t at);
    const std::vector<std::int16_t>& samples() const { return samples_; }
    // The whole file: RIFF header and samples.
    std::vector<std::uint8_t> file_bytes() const;
    // Writes the file; throws std::runtime_error when it cannot.
    void save(const std::string& path) const;

  private:
    SpeakerWave wave_;
    std::vector<std::int16_t> samples_;
};

// The same file written as the run goes, so that a long run's sound takes
// no memory: the samples go to the file in blocks, the header's sizes are
// filled in at the end.
class WavFile final : public AudioSink {
  public:
    // Throws std::runtime_error when the file cannot be made.
    explicit WavFile(const std::string& path);
    ~WavFile() override;
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;
    void speaker(std::uint64_t at, const SpeakerDrive& drive) override;
    // Renders up to machine time `at` and completes the file; throws
    // std::runtime_error when it cannot be written.
    void finish(std::uint64_t at);

  private:
    void advance(std::uint64_t at);
    void flush();

    std::string path_;
    std::FILE* file_;
    SpeakerWave wave_;
    std::vector<std::int16_t> samples_;
    std::uint64_t written_ = 0;  // samples
    bool failed_ = false;
};

}  // namespace keel::front
