// The speaker's WAV file: square waves at the drive's period in machine
// time, silence between them, and a header players accept.

#include "front/wav.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/clock.hpp"
#include "support/wav_tones.hpp"

namespace keel::front {
namespace {

TEST(WavRecorder, RendersToneThenSilenceInMachineTime) {
    WavRecorder w;
    w.speaker(Clock::kHz / 2, SpeakerDrive{2712, false, Clock::kHz / 2});  // 440 Hz from 0.5 s
    w.speaker(Clock::kHz * 3 / 2, SpeakerDrive{});
    w.finish(Clock::kHz * 2);
    EXPECT_EQ(w.samples().size(), 2u * WavRecorder::kSampleRate);
    const auto t = testing::tones(w.samples());
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t[0].start, 0.5, 0.001);
    EXPECT_NEAR(t[0].seconds, 1.0, 0.001);
    EXPECT_NEAR(t[0].hz, 440.0, 1.0);
}

TEST(WavRecorder, HeaderDescribesSixteenBitMono) {
    WavRecorder w;
    w.finish(Clock::kHz / 100);
    const auto b = w.file_bytes();
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(b[22], 1);                   // one channel
    EXPECT_EQ(b[24] | b[25] << 8, 44100);  // the rate's low word
    EXPECT_EQ(b[34], 16);                  // bits a sample
    EXPECT_EQ(b.size(), 44 + 2 * w.samples().size());
}

TEST(WavRecorder, TooHighToSampleIsSilence) {
    WavRecorder w;
    w.speaker(0, SpeakerDrive{20, false, 0});  // about 60 kHz
    w.finish(Clock::kHz / 10);
    for (std::int16_t s : w.samples()) ASSERT_EQ(s, 0);
}

}  // namespace
}  // namespace keel::front

namespace keel::front {
namespace {

TEST(WavFile, StreamsTheSameFileInBlocks) {
    // Two seconds of tone after a minute of silence: written in blocks,
    // byte for byte the recorder's file.
    const std::string path = ::testing::TempDir() + "/stream.wav";
    WavRecorder memory;
    WavFile file(path);
    for (AudioSink* s : {static_cast<AudioSink*>(&memory), static_cast<AudioSink*>(&file)}) {
        s->speaker(Clock::kHz * 60, SpeakerDrive{1000, false, Clock::kHz * 60});
        s->speaker(Clock::kHz * 62, SpeakerDrive{});
    }
    memory.finish(Clock::kHz * 63);
    file.finish(Clock::kHz * 63);
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, memory.file_bytes());
    EXPECT_THROW(WavFile("/nonexistent/folder/x.wav"), std::runtime_error);
}

}  // namespace
}  // namespace keel::front
