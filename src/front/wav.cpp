/*
 * Turns timed changes of the speaker's drive into 16-bit samples and wraps them in a WAV file.
 * SpeakerWave renders with the drive in force up to each change and only then takes the new one,
 * so changes must arrive in time order. WavRecorder keeps all samples in memory and builds the
 * file on request. WavFile writes blocks as the run goes behind a provisional header, and its
 * finish must come last to fill in the real sizes.
 */
#include "front/wav.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "platform/clock.hpp"

namespace keel::front {
namespace {

// The machine cycle sample n is taken at.
std::uint64_t sample_cycle(std::uint64_t n) {
    // Worked out from n each time, so the rounding down never adds up over a long run.
    return n * Clock::kHz / WavRecorder::kSampleRate;
}

// WAV fields are little-endian: 1234h goes out as 34h, 12h. Bits above the low 16 are dropped.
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
    // The end is exclusive: a sample falling exactly at `at` is left for the next drive. A time
    // already passed adds nothing.
    for (; sample_cycle(rendered_) < at; ++rendered_) {
        const std::uint64_t t = sample_cycle(rendered_);
        std::int16_t v = 0;
        if (drive_.sounding()) {
            if (drive_.period >= kShortestPeriod) {
                // The min holds the phase at 0 before the origin, where the unsigned subtraction
                // would wrap.
                const std::uint64_t phase = (t - std::min(t, drive_.origin)) % drive_.period;
                // An odd period gives its extra cycle to the high half: with period 5, phases 0 to
                // 2 are high, 3 and 4 low.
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

namespace {

// The RIFF header of a file of so many bytes of samples.
std::vector<std::uint8_t> wav_header(std::uint32_t data) {
    constexpr std::uint16_t kPcm = 1, kChannels = 1, kBits = 16;
    constexpr std::uint32_t kSampleRate = SpeakerWave::kSampleRate;
    std::vector<std::uint8_t> out;
    auto tag = [&out](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own 8 bytes: the header is 44 bytes long, so 36 of them count
    // besides the data.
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
    return out;
}

// The most bytes of samples a WAV file's 32-bit sizes can count.
constexpr std::uint64_t kMostData = 0xFFFFFFFFull - 36;
constexpr std::size_t kBlock = 1 << 16;

}  // namespace

std::vector<std::uint8_t> WavRecorder::file_bytes() const {
    std::vector<std::uint8_t> out = wav_header(static_cast<std::uint32_t>(samples_.size() * 2));
    for (std::int16_t s : samples_) put16(out, static_cast<std::uint16_t>(s));
    return out;
}

WavFile::WavFile(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
    if (!file_) throw std::runtime_error("cannot write " + path);
    // Holds the header's 44 bytes with sizes of zero until finish writes over them.
    const std::vector<std::uint8_t> head = wav_header(0);
    failed_ = std::fwrite(head.data(), 1, head.size(), file_) != head.size();
}

void WavFile::flush() {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples_.size() * 2);
    for (std::int16_t v : samples_) {
        // Samples past the limit are dropped, and written_ stops there, so finish's sizes still
        // fit.
        if ((written_ + 1) * 2 > kMostData) break;  // the format holds no more
        put16(bytes, static_cast<std::uint16_t>(v));
        ++written_;
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
    samples_.clear();
}

WavFile::~WavFile() {
    // finish sets file_ to null, so the file isn't closed twice. Without finish the header's sizes
    // stay zero.
    if (file_) std::fclose(file_);
}

void WavFile::advance(std::uint64_t at) {
    // A long stretch (an hour's silence) is rendered a block at a time.
    constexpr std::uint64_t kBlockCycles = kBlock * Clock::kHz / SpeakerWave::kSampleRate;
    while (wave_.next_cycle() < at) {
        // Each pass renders at least one sample, since both limits lie beyond next_cycle(). Fewer
        // than kBlock samples are left buffered at the end.
        wave_.render_until(std::min(at, wave_.next_cycle() + kBlockCycles), samples_);
        if (samples_.size() >= kBlock) flush();
    }
}

void WavFile::speaker(std::uint64_t at, const SpeakerDrive& drive) {
    advance(at);
    // advance has already rendered up to `at`, so this only swaps the drive.
    wave_.change(at, drive, samples_);
}

void WavFile::finish(std::uint64_t at) {
    advance(at);
    wave_.change(at, SpeakerDrive{}, samples_);
    flush();
    const std::vector<std::uint8_t> head = wav_header(static_cast<std::uint32_t>(written_ * 2));
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(head.data(), 1, head.size(), file_) != head.size())
        failed_ = true;
    // Closing writes out what stdio still buffers, so it can fail too. The throw waits until the
    // file is closed and file_ cleared.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (failed_) throw std::runtime_error("cannot write " + path_);
}

void WavRecorder::save(const std::string& path) const {
    const std::vector<std::uint8_t> bytes = file_bytes();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers it.
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace keel::front
