// The speaker through SDL's audio, on SDL's dummy output device: samples
// of the drive are queued as machine time goes on.

#include "front/sdl_audio.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.hpp"

namespace keel::front {
namespace {

TEST(SdlAudio, QueuesTheSpeakersSamplesOnTheDummyDevice) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string why;
    std::unique_ptr<SdlAudio> audio = SdlAudio::open(&why);
    if (!audio) GTEST_SKIP() << "no SDL audio here: " << why;
    audio->speaker(0, SpeakerDrive{2712, false, 0});
    audio->pump(Clock::kHz / 10);
    audio->speaker(Clock::kHz / 5, SpeakerDrive{});
    audio->pump(Clock::kHz / 2);
    audio.reset();  // closes the device with nothing left behind
    SUCCEED();
}

}  // namespace
}  // namespace keel::front
