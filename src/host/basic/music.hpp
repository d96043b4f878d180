#pragma once
// BASIC's sound: the music language of PLAY, and the note queue that SOUND
// and PLAY share, played on the PC speaker through timer channel 2 and
// port 61h as QuickBASIC's run time plays it. In the foreground (MF, the
// default) a statement returns once its notes have sounded; in the
// background (MB) up to 32 notes wait in the queue while the program runs
// on, each started by the machine's clock when the one before ends.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keel {
class Machine;
}

namespace keel::basic {

// One note of the queue: a tone (or silence, divisor 0) for so many timer
// cycles.
struct Note {
    std::uint32_t divisor = 0;
    std::uint64_t cycles = 0;
};

// The settings PLAY strings change, kept from one PLAY to the next.
struct MusicState {
    static constexpr int kDefaultOctave = 4, kDefaultLength = 4, kDefaultTempo = 120;
    int octave = kDefaultOctave;
    int length = kDefaultLength;
    int tempo = kDefaultTempo;  // quarter notes a minute
    // The part of a note that sounds: 7/8 normal, 1 legato, 3/4 staccato.
    int sound_eighths = 7;
    bool background = false;
};

// The frequency of note n of PLAY's 84 (1 is octave 0's C; octave 3
// begins at middle C, and its A is 440 Hz).
double note_frequency(int n);

// The notes of a PLAY string, changing the state as its commands say.
// Returns an error text for a string QuickBASIC rejects ("Illegal
// function call"). X and = name their strings and numbers by VARPTR$ and
// are put in place before the string comes here.
struct PlayError {
    std::string message;
};
std::optional<PlayError> parse_play(std::string_view text, MusicState& state, std::vector<Note>& out);

class MusicQueue {
  public:
    static constexpr std::size_t kCapacity = 32;

    explicit MusicQueue(Machine& m);
    ~MusicQueue();
    MusicQueue(const MusicQueue&) = delete;
    MusicQueue& operator=(const MusicQueue&) = delete;

    // Adds notes: in the background each waits for room in the queue; in
    // the foreground the call returns when the last one has sounded.
    void play(const std::vector<Note>& notes, bool background);
    // SOUND with a duration of 0: the sound now playing stops.
    void stop_sound();
    // Notes waiting or sounding.
    std::size_t queued() const;
    // ON PLAY(n): set when the queue went from n notes to n - 1; taken.
    void set_play_threshold(int n);
    bool take_play_event();

  private:
    struct Player;
    std::shared_ptr<Player> player_;
};

}  // namespace keel::basic
