#include "front/sdl_audio.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

namespace keel::front {
namespace {

// More than this queued (the machine's clock ran ahead of the host's) is
// dropped rather than played late.
constexpr std::uint32_t kMostQueuedBytes = SpeakerWave::kSampleRate * 2;

// Standard error goes to /dev/null while it lives.
class QuietStandardError {
  public:
    QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietStandardError() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_;
};

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::open(std::string* why) {
    // The sound libraries below SDL write their complaints (no card, no
    // server) to standard error; SDL's own error says what went wrong.
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) *why = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(SpeakerWave::kSampleRate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        if (why) *why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(device, 0);
    return std::unique_ptr<SdlAudio>(new SdlAudio(device));
}

SdlAudio::~SdlAudio() {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::queue() {
    if (samples_.empty()) return;
    if (SDL_GetQueuedAudioSize(device_) > kMostQueuedBytes) SDL_ClearQueuedAudio(device_);
    SDL_QueueAudio(device_, samples_.data(),
                   static_cast<std::uint32_t>(samples_.size() * sizeof(std::int16_t)));
    samples_.clear();
}

void SdlAudio::speaker(std::uint64_t at, const SpeakerDrive& drive) {
    wave_.change(at, drive, samples_);
    queue();
}

void SdlAudio::pump(std::uint64_t now) {
    wave_.render_until(now + kAheadCycles, samples_);
    queue();
}

}  // namespace keel::front
