/*
 * Turns PLAY text into notes, each a speaker divisor and a duration in clock cycles, and sounds
 * them one after another while the program runs or waits. parse_play() appends to a note list and
 * carries octave, length, tempo and articulation from call to call in MusicState.
 * MusicQueue::play() queues such a list and starts the first note if nothing sounds; from then on
 * each note's scheduled end removes it and starts the next. The front of the queue is the note now
 * sounding, so it leaves the queue only when it ends.
 */
#include "host/basic/music.hpp"

#include <cctype>
#include <cmath>

#include "host/basic/keys.hpp"
#include "platform/clock.hpp"
#include "platform/devices/timer.hpp"
#include "platform/machine.hpp"

namespace keel::basic {
namespace {

// Seven octaves, 0 to 6, of twelve notes, numbered from 1.
constexpr int kNotes = 84;
constexpr int kA440 = 46;                              // octave 3's A
// Semitones above C, indexed by letter from A; octaves begin at C, so A and B are the highest.
constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G

}  // namespace

// Equal temperament: twelve numbers up doubles the frequency, so 46 gives 440 Hz and 58 gives 880
// Hz.
double note_frequency(int n) {
    return 440.0 * std::pow(2.0, (n - kA440) / 12.0);
}

// On an error, the notes already appended to out and the settings already changed in st stay as
// they are.
std::optional<PlayError> parse_play(std::string_view text, MusicState& st, std::vector<Note>& out) {
    std::size_t i = 0;
    const PlayError illegal{"Illegal function call"};
    auto skip = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ';')) ++i;
    };
    // A number after a command, or -1 when none follows.
    auto number = [&]() -> long {
        skip();
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
        long v = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            v = v * 10 + (text[i++] - '0');
            // The cap keeps a long run of digits from overflowing and is still above every
            // command's range, so such a number is rejected.
            if (v > 99999) v = 99999;
        }
        return v;
    };
    // Each dot multiplies by 1.5, so two dots give 2.25 times the length.
    auto dots = [&] {
        double f = 1;
        skip();
        while (i < text.size() && text[i] == '.') {
            f *= 1.5;
            ++i;
            skip();
        }
        return f;
    };
    // A note of length `length` (1 whole, 4 quarter), a tone or a rest.
    auto note = [&](double hz, long length, double extend) {
        // A whole note is four beats of 60 / tempo seconds, hence 240: tempo 120 and length 4 give
        // half a second.
        const double seconds = 240.0 / (st.tempo * static_cast<double>(length)) * extend;
        const auto total = static_cast<std::uint64_t>(seconds * Clock::kHz + 0.5);
        if (hz <= 0) {
            out.push_back(Note{0, total});
            return;
        }
        // The tone gets its eighths and the silence the remainder, so rounding never changes the
        // total: 801 cycles at 7 eighths split into 700 and 101.
        const std::uint64_t on = total * static_cast<std::uint64_t>(st.sound_eighths) / 8;
        out.push_back(Note{devices::tone_divisor(hz), on});
        if (total > on) out.push_back(Note{0, total - on});
    };
    while (true) {
        skip();
        if (i >= text.size()) return std::nullopt;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
        switch (c) {
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'G': {
                // Octave 3's A is 3 * 12 + 9 + 1 = 46. A sharp or flat may cross into the next
                // octave, so the range is checked only afterwards: C- in octave 0 gives 0 and B+
                // in octave 6 gives 85, both illegal.
                int n = st.octave * 12 + kSemitones[c - 'A'] + 1;
                skip();
                if (i < text.size() && (text[i] == '#' || text[i] == '+'))
                    ++n, ++i;
                else if (i < text.size() && text[i] == '-')
                    --n, ++i;
                long length = number();
                if (length == 0 || length > 64) return illegal;
                // No number (-1) means the L setting, while a written 0 has already been refused.
                if (length < 0) length = st.length;
                const double extend = dots();
                if (n < 1 || n > kNotes) return illegal;
                note(note_frequency(n), length, extend);
                break;
            }
            case 'N': {
                const long n = number();
                if (n < 0 || n > kNotes) return illegal;
                const double extend = dots();
                // N0 is a rest of the current length.
                note(n ? note_frequency(static_cast<int>(n)) : 0, st.length, extend);
                break;
            }
            case 'P': {
                const long length = number();
                if (length < 1 || length > 64) return illegal;
                note(0, length, dots());
                break;
            }
            case 'L': {
                const long v = number();
                if (v < 1 || v > 64) return illegal;
                st.length = static_cast<int>(v);
                break;
            }
            case 'O': {
                const long v = number();
                if (v < 0 || v > 6) return illegal;
                st.octave = static_cast<int>(v);
                break;
            }
            case 'T': {
                const long v = number();
                if (v < 32 || v > 255) return illegal;
                st.tempo = static_cast<int>(v);
                break;
            }
            case '>':
                // Stepping past either end leaves the octave alone, whereas O with a number out of
                // range is an error.
                if (st.octave < 6) ++st.octave;
                break;
            case '<':
                if (st.octave > 0) --st.octave;
                break;
            case 'M': {
                skip();
                if (i >= text.size()) return illegal;
                const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
                switch (m) {
                    case 'N':
                        st.sound_eighths = 7;
                        break;
                    case 'L':
                        st.sound_eighths = 8;
                        break;
                    case 'S':
                        st.sound_eighths = 6;
                        break;
                    case 'F':
                        st.background = false;
                        break;
                    case 'B':
                        st.background = true;
                        break;
                    default:
                        return illegal;
                }
                break;
            }
            default:
                return illegal;
        }
    }
}

// The queue and the note sounding, reached from the machine's scheduled
// callbacks through a weak pointer, so that a callback after the program's
// end does nothing.
struct MusicQueue::Player {
    Machine& m;
    std::deque<Note> notes;
    bool sounding = false;   // the front note is the one playing
    std::uint64_t ends = 0;  // when it ends
    std::uint64_t generation = 0;
    int threshold = 0;
    bool play_event = false;

    explicit Player(Machine& machine) : m(machine) {}

    // Waits for the next event. Under the real clock a live display still
    // reads its keys meanwhile, so that its leave key ends even a long
    // tune; a run without input to come just waits.
    void wait() {
        if (m.clock().mode() == ClockMode::kReal) {
            try {
                m.input_polled();
            } catch (const InputExhausted&) {
            }
        }
        // Idling lets the scheduled end of the note run, which is what shortens the queue and ends
        // the loops in play().
        m.idle();
    }

    // The speaker through the ports without a safe point: this runs from
    // the machine's own callback.
    void speaker(std::uint32_t divisor) {
        using namespace devices::pit;
        PortBus& p = m.ports();
        // Port B is read first so that its other bits are written back unchanged.
        const std::uint8_t b = p.in(kPortB);
        if (!divisor) {
            p.out(kPortB, static_cast<std::uint8_t>(b & ~(kGate2 | kSpeakerData)));
            return;
        }
        // The control word comes first, then the low and high bytes: 2712 goes out as 98h, 0Ah.
        // The gate opens last, once the new divisor is loaded.
        p.out(kControl, kChannel2SquareWave);
        p.out(kChannel2, static_cast<std::uint8_t>(divisor));
        p.out(kChannel2, static_cast<std::uint8_t>(divisor >> 8));
        p.out(kPortB, static_cast<std::uint8_t>(b | kGate2 | kSpeakerData));
    }

    // Starts the front note as of time at, or goes silent when none is left.
    void start(std::uint64_t at, const std::weak_ptr<Player>& self) {
        if (notes.empty()) {
            sounding = false;
            speaker(0);
            return;
        }
        sounding = true;
        speaker(notes.front().divisor);
        ends = at + notes.front().cycles;
        // The callback acts only if its number is still current, so one left over from a stopped
        // note cannot end a later note.
        const std::uint64_t g = ++generation;
        m.schedule(ends, [self, g](Machine&) {
            if (auto p = self.lock(); p && p->generation == g) p->finished(self);
        });
    }

    void finished(const std::weak_ptr<Player>& self) {
        const std::size_t before = notes.size();
        notes.pop_front();
        // The count includes the note just ended: with a threshold of 3, the event is set as the
        // queue drops from 3 to 2.
        if (threshold > 0 && before == static_cast<std::size_t>(threshold)) play_event = true;
        // The next note begins at the planned end, not the current time, so late callbacks don't
        // add up to drift.
        start(ends, self);
    }
};

MusicQueue::MusicQueue(Machine& m) : player_(std::make_shared<Player>(m)) {}

// The machine must still exist here, since silencing the speaker uses its ports.
MusicQueue::~MusicQueue() {
    if (player_->sounding) player_->speaker(0);
}

void MusicQueue::play(const std::vector<Note>& notes, bool background) {
    Player& p = *player_;
    for (const Note& n : notes) {
        if (n.cycles == 0) continue;
        while (p.notes.size() >= kCapacity) p.wait();
        // Queued before start(), which reads the front note; if one is already sounding,
        // finished() gets to this one in turn.
        p.notes.push_back(n);
        if (!p.sounding) p.start(p.m.clock().now(), player_);
    }
    // Waits for the whole queue, including notes left from earlier background calls.
    if (!background)
        while (p.sounding) p.wait();
}

void MusicQueue::stop_sound() {
    Player& p = *player_;
    if (!p.sounding) return;
    p.notes.clear();
    // Disarms the callback still scheduled, which would otherwise pop from the emptied queue.
    ++p.generation;
    p.sounding = false;
    p.speaker(0);
}

std::size_t MusicQueue::queued() const {
    return player_->notes.size();
}

void MusicQueue::set_play_threshold(int n) {
    player_->threshold = n;
}

// Reading clears the event, so several crossings between two calls count as one.
bool MusicQueue::take_play_event() {
    const bool e = player_->play_event;
    player_->play_event = false;
    return e;
}

}  // namespace keel::basic
