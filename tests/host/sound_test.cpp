// BEEP, SOUND and PLAY as the speaker plays them: the WAV file of a
// headless run measured tone by tone (frequency by zero crossings, length
// in samples), the music language's notes, and the note queue's foreground
// and background.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/basic/music.hpp"
#include "support/runner_fixture.hpp"
#include "support/wav_tones.hpp"

namespace keel {
namespace {

using testing::Tone;

struct Played {
    testing::RunResult run;
    std::vector<Tone> tones;
    std::vector<std::int16_t> samples;
};

Played play(const std::string& source, const std::string& keys = "") {
    RunOptions o = testing::runner_options(source, keys);
    // A file of each test's own: ctest runs the tests side by side.
    o.audio_file = ::testing::TempDir() + "/sound_test_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
    Played p;
    p.run = testing::run_with(o);
    p.samples = testing::wav_samples(o.audio_file);
    p.tones = testing::tones(p.samples);
    return p;
}

TEST(Sound, SoundGivesOneSecondOfItsFrequency) {
    const Played p = play("SOUND 440, 18.2");
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    ASSERT_EQ(p.tones.size(), 1u);
    EXPECT_NEAR(p.tones[0].hz, 440, 1);
    EXPECT_NEAR(p.tones[0].seconds, 1.0, 0.002);
}

TEST(Sound, PlayGivesNotesOfTheDefaultTempoAndOctave) {
    // Octave 4 (middle C begins octave 3), quarter notes at 120 a minute:
    // half a second each, seven eighths of it sounding.
    const Played p = play("PLAY \"L4 C D E\"");
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    ASSERT_EQ(p.tones.size(), 3u);
    const double hz[3] = {523.25, 587.33, 659.26};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(p.tones[i].hz, hz[i], hz[i] * 0.005) << i;
        EXPECT_NEAR(p.tones[i].seconds, 0.4375, 0.002) << i;
        EXPECT_NEAR(p.tones[i].start - p.tones[0].start, 0.5 * i, 0.002) << i;
    }
}

TEST(Sound, ProgramOfTheTimerAndPort61IsHeard) {
    // Channel 2 at 2712 (440 Hz), the gate and the speaker on, about
    // 0.4 s of statements, then off.
    const Played p = play(
        "OUT &H43, &HB6: OUT &H42, 2712 AND 255: OUT &H42, 2712 \\ 256\n"
        "OUT &H61, INP(&H61) OR 3\nFOR i = 1 TO 300: NEXT\nOUT &H61, INP(&H61) AND &HFC\nFOR i = 1 TO 100: "
        "NEXT");
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    ASSERT_EQ(p.tones.size(), 1u);
    EXPECT_NEAR(p.tones[0].hz, 440, 1);
    EXPECT_NEAR(p.tones[0].seconds, 300 * 3 * 512.0 / 1193182, 0.01);
}

TEST(Sound, BackgroundMusicLetsTheProgramRunAndStillPlays) {
    // MB: the PLAY returns at once; what is queued plays to the end.
    const Played p = play("t! = TIMER: PLAY \"MB T240 L8 CDEFG\": PRINT TIMER - t! < .1;");
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_EQ(p.run.out, "-1 ");
    EXPECT_EQ(p.tones.size(), 5u);
    // In the foreground the statement waits for its notes.
    const Played f = play("t! = TIMER: PLAY \"T240 L8 CDEFG\": PRINT INT((TIMER - t!) * 100)");
    EXPECT_EQ(f.run.out, " 60 \n");  // 5 eighths at 240: 0.625 s, in ticks of 1/18.2 s
}

TEST(Sound, BeepIsAnEightHundredHertzQuarterSecond) {
    const Played p = play("BEEP");
    ASSERT_EQ(p.tones.size(), 1u);
    EXPECT_NEAR(p.tones[0].hz, 800, 2);
    EXPECT_NEAR(p.tones[0].seconds, 0.25, 0.002);
}

TEST(Sound, ErrorsAreQuickBasics) {
    EXPECT_NE(play("SOUND 20, 1").run.err.find("Illegal function call"), std::string::npos);
    EXPECT_NE(play("PLAY \"O7 C\"").run.err.find("Illegal function call"), std::string::npos);
    // Only a string's VARPTR$ follows X (interpreted BASIC's "XA$;" is not one).
    EXPECT_NE(play("PLAY \"XA$;\"").run.err.find("Illegal function call"), std::string::npos);
    // A duration of 0 stops the sound that is playing.
    const Played p = play("SOUND 440, 18: FOR i = 1 TO 100: NEXT: SOUND 440, 0");
    ASSERT_EQ(p.tones.size(), 1u);
    EXPECT_NEAR(p.tones[0].seconds, 100 * 3 * 512.0 / 1193182, 0.01);
}

TEST(Sound, VarptrStringsAndNumbersPlayInPlace) {
    // X runs a string's commands where it stands; = gives a number's value.
    const Played direct = play("PLAY \"T200 L8 C D E\": PLAY \"O3 G\"");
    ASSERT_EQ(direct.run.status, 0) << direct.run.err;
    const Played named = play(
        "a$ = \"L8 C D E\": b$ = \"O3 G\": t% = 200: o& = 3\n"
        "PLAY \"T=\" + VARPTR$(t%) + \"X\" + VARPTR$(a$): PLAY \"x\" + VARPTR$(b$)");
    ASSERT_EQ(named.run.status, 0) << named.run.err;
    ASSERT_EQ(named.tones.size(), direct.tones.size());
    for (std::size_t i = 0; i < direct.tones.size(); ++i) {
        EXPECT_NEAR(named.tones[i].hz, direct.tones[i].hz, 0.5) << i;
        EXPECT_NEAR(named.tones[i].seconds, direct.tones[i].seconds, 0.002) << i;
    }
    // VARPTR$ itself: the type byte, then the offset low byte first.
    const Played bytes = play(
        "PRINT ASC(VARPTR$(i%)); ASC(VARPTR$(l&)); ASC(VARPTR$(s!)); ASC(VARPTR$(d#)); ASC(VARPTR$(t$));\n"
        "PRINT CVI(MID$(VARPTR$(l&), 2)) = VARPTR(l&)");
    EXPECT_EQ(bytes.run.out, " 2  20  4  8  3 -1 \n");
    // A number where a string belongs, and a string that names itself.
    EXPECT_NE(play("PLAY \"X\" + VARPTR$(t%)").run.err.find("Illegal function call"), std::string::npos);
    EXPECT_NE(play("a$ = \"C\": a$ = a$ + \"X\" + VARPTR$(a$): PLAY a$").run.err.find("Out of memory"),
              std::string::npos);
}

TEST(Sound, RunsGiveTheSameFileEveryTime) {
    const std::string src = "PLAY \"MB O2 L16 CDEFGAB>C\": FOR i = 1 TO 500: NEXT: SOUND 300, 3";
    const Played a = play(src), b = play(src);
    EXPECT_FALSE(a.samples.empty());
    EXPECT_EQ(a.samples, b.samples);
}

struct PlayCase {
    const char* text;
    std::vector<std::pair<double, double>> notes;  // Hz (0 a rest), seconds sounding
};

TEST(MusicLanguage, CommandsGiveTheirNotes) {
    using basic::MusicState;
    const double q = 0.5;  // a quarter note at 120
    const PlayCase cases[] = {
        {"O3 A", {{440, q * 7 / 8}, {0, q / 8}}},
        {"ML O2 A2", {{220, 2 * q}}},
        {"MS T60 L1 N46", {{440, 4 * 0.75}, {0, 4 * 0.25}}},
        {"ML O3 C# D- C+", {{277.18, q}, {277.18, q}, {277.18, q}}},
        {"ML O3 A. A..", {{440, q * 1.5}, {440, q * 2.25}}},
        {"ML O3 < A > > A", {{220, q}, {880, q}}},
        {"P8 N0", {{0, q / 2}, {0, q}}},
        {"ML L8 O3 A16 A", {{440, q / 4}, {440, q / 2}}},
    };
    for (const PlayCase& c : cases) {
        MusicState st;
        std::vector<basic::Note> out;
        ASSERT_FALSE(basic::parse_play(c.text, st, out)) << c.text;
        ASSERT_EQ(out.size(), c.notes.size()) << c.text;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto [hz, seconds] = c.notes[i];
            if (hz == 0) {
                EXPECT_EQ(out[i].divisor, 0u) << c.text;
            } else {
                EXPECT_NEAR(1193182.0 / out[i].divisor, hz, hz * 0.003) << c.text;
            }
            EXPECT_NEAR(out[i].cycles / 1193182.0, seconds, 1e-4) << c.text << " note " << i;
        }
    }
    for (const char* bad : {"O7", "L0", "L65", "T31", "T256", "N85", "MZ", "H", "P0", "X"}) {
        MusicState st;
        std::vector<basic::Note> out;
        EXPECT_TRUE(basic::parse_play(bad, st, out)) << bad;
    }
    MusicState st;
    std::vector<basic::Note> out;
    // The settings carry over to the next string.
    ASSERT_FALSE(basic::parse_play("O2 L8 T60 MB", st, out));
    EXPECT_EQ(st.octave, 2);
    EXPECT_EQ(st.length, 8);
    EXPECT_EQ(st.tempo, 60);
    EXPECT_TRUE(st.background);
}

}  // namespace
}  // namespace keel
