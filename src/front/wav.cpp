#include "front/wav.hpp"

#include <fstream>
#include <stdexcept>

#include "platform/clock.hpp"

namespace keel::front {
namespace {

// The machine cycle sample n is taken at.
std::uint64_t sample_cycle(std::uint64_t n) {
    return n * Clock::kHz / WavRecorder::kSampleRate;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

std::uint64_t SpeakerWave::next_cycle() const {
    return sample_cycle(rendered_);
}

void SpeakerWave::render_until(std::uint64_t at, std::vector<std::int16_t>& out) {
    // A wave faster than half the sample rate cannot be heard or sampled:
    // the cone's mean position, silence.
    constexpr std::uint64_t kShortestPeriod = 2 * Clock::kHz / kSampleRate;
    for (; sample_cycle(rendered_) < at; ++rendered_) {
        const std::uint64_t t = sample_cycle(rendered_);
        std::int16_t v = 0;
        if (drive_.sounding()) {
            if (drive_.period >= kShortestPeriod) {
                const std::uint64_t phase = (t - std::min(t, drive_.origin)) % drive_.period;
                v = phase < (drive_.period + 1) / 2 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
            }
        } else if (drive_.high) {
            v = kAmplitude;
        }
        out.push_back(v);
    }
}

void SpeakerWave::change(std::uint64_t at, const SpeakerDrive& drive, std::vector<std::int16_t>& out) {
    render_until(at, out);
    drive_ = drive;
}

void WavRecorder::speaker(std::uint64_t at, const SpeakerDrive& drive) {
    wave_.change(at, drive, samples_);
}

void WavRecorder::finish(std::uint64_t at) {
    wave_.change(at, SpeakerDrive{}, samples_);
}

std::vector<std::uint8_t> WavRecorder::file_bytes() const {
    constexpr std::uint16_t kPcm = 1, kChannels = 1, kBits = 16;
    const auto data = static_cast<std::uint32_t>(samples_.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + data);
    auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    put32(out, 36 + data);
    tag("WAVE");
    tag("fmt ");
    put32(out, 16);
    put16(out, kPcm);
    put16(out, kChannels);
    put32(out, kSampleRate);
    put32(out, kSampleRate * kChannels * kBits / 8);
    put16(out, kChannels * kBits / 8);
    put16(out, kBits);
    tag("data");
    put32(out, data);
    for (std::int16_t s : samples_) put16(out, static_cast<std::uint16_t>(s));
    return out;
}

void WavRecorder::save(const std::string& path) const {
    const std::vector<std::uint8_t> bytes = file_bytes();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace keel::front
