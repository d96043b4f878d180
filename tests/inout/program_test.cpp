// The keyboard and mouse routines from BASIC programs under `keel run`,
// headless: keys from --keys, mouse events from --mouse, and the run's end
// when a wait has nothing left to wait for.

#include <gmock/gmock.h>

#include <string>

#include "support/runner_fixture.hpp"

namespace keel {
namespace {

using ::testing::HasSubstr;
using testing::run_with;
using testing::runner_options;

constexpr int kInputExhausted = 5;

testing::RunResult run(const std::string& source, const std::string& keys, const std::string& mouse,
                       int buttons = 2) {
    RunOptions o = runner_options("DEFINT A-Z\n" + source, keys);
    o.mouse_script = mouse;
    o.config.mouse.buttons = buttons;
    return run_with(o);
}

TEST(InoutPrograms, AClickFromTheMouseScriptEndsTheWait) {
    struct Case {
        const char* name;
        const char* source;
        const char* keys;
        const char* mouse;
        const char* out;
    } cases[] = {
        {"getkey", "CALL GETKEY(1, a, s, l, r): PRINT a; s; l; r", "", "wait 5; click left",
         " 0  0  1  0 \n"},
        {"getkey3", "CALL GETKEY3(1, a, s, l, m, r): PRINT a; s; l; m; r", "",
         "move 100,50; wait 2; click middle", " 0  0  0  1  0 \n"},
        // A key typed before the click ends the wait first.
        {"key first", "CALL GETKEY(1, a, s, l, r): PRINT a; s", "x", "wait 500; click left", " 120  45 \n"},
    };
    for (const auto& c : cases) {
        const testing::RunResult r = run(c.source, c.keys, c.mouse, 3);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

TEST(InoutPrograms, AWaitWithNothingLeftEndsTheRun) {
    struct Case {
        const char* name;
        const char* source;
        const char* keys;
        const char* mouse;
    } cases[] = {
        {"script moves only", "CALL GETKEY(1, a, s, l, r)", "", "wait 3; move 10,10"},
        {"clicks do not end a key wait", "CALL GETKEY(0, a, s, l, r)", "", "wait 2; click left"},
        {"no script", "CALL GETKEY3(1, a, s, l, m, r)", "", ""},
        {"keys used up", "CALL GETKEY(1, a, s, l, r): CALL GETKEY(1, a, s, l, r)", "k", ""},
        // int 16h pointed at DOS's idle handler, which returns at once: every
        // status says a key waits and every read gives the word 0000h.
        {"null keys for ever",
         "DEF SEG = 0: FOR i = 0 TO 3: POKE &H58 + i, PEEK(&HA0 + i): NEXT: CALL GETKEY(0, a, s, l, r)", "",
         ""},
    };
    for (const auto& c : cases) {
        const testing::RunResult r = run(c.source + std::string(": PRINT \"ended\""), c.keys, c.mouse);
        EXPECT_EQ(r.status, kInputExhausted) << c.name;
        EXPECT_THAT(r.err, HasSubstr("waiting for a key, but no input is left")) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

// A program that polls the mouse for longer than a keyboard poll may go
// unanswered still gets the press its script brings later.
TEST(InoutPrograms, PollingForAPressOutlastsTheKeyboardsPollLimit) {
    const testing::RunResult r =
        run("DO: CALL MMBUTTON(l, r): LOOP UNTIL l: PRINT \"pressed\"", "", "wait 1200; down left");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "pressed\n");
}

TEST(InoutPrograms, EveryReaderSeesWhatTheRoutinesChange) {
    struct Case {
        const char* name;
        const char* source;
        const char* keys;
        const char* out;
    } cases[] = {
        // ENHKBD: INKEY$ sees F11, which the standard functions drop.
        {"enhkbd",
         "CALL ENHKBD(1): DO: K$ = INKEY$: LOOP WHILE K$ = \"\": CALL ENHKBD(0): PRINT ASC(MID$(K$, 2))",
         "{F11}", " 133 \n"},
        // TYPEIN: the keys reach INKEY$ at once, extended keys as two characters.
        {"typein", "CALL TYPEIN(\"hi\" + CHR$(0) + CHR$(59)): PRINT INKEY$; INKEY$; ASC(MID$(INKEY$, 2))", "",
         "hi 59 \n"},
        // SETKBD: with Caps Lock on, a key typed afterwards gives a capital.
        {"setkbd", "CALL SETKBD(0, -1, 0, 0): CALL GETKEY(0, a, s, l, r): PRINT CHR$(a); s", "{WAIT 1}q",
         "Q 16 \n"},
        // The runner's {SHIFT+F1} and {ALT+X} as key words.
        {"key words", "CALL GETKEY(0, a, s, l, r): PRINT a; s;: CALL GETKEY(0, a, s, l, r): PRINT a; s",
         "{SHIFT+F1}{ALT+X}", " 0  84  0  45 \n"},
    };
    for (const auto& c : cases) {
        const testing::RunResult r = run(c.source, c.keys, "");
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

}  // namespace
}  // namespace keel
