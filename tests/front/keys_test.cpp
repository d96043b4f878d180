/*
 * The tests feed terminal input to a KeyDecoder and compare the events it returns with what a PC
 * keyboard or mouse would have sent. Key tests go through strokes, which flattens the events into
 * one row of bytes; mouse, protocol and key-name tests compare the values directly. A decoder
 * remembers unfinished sequences, held modifiers and mouse buttons between feeds. The table tests
 * therefore take a new decoder for each case, while the tests of cut sequences and mouse reports
 * rely on one decoder and the order of its input.
 */
#include "front/keys.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace keel::front {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The scan code bytes of every key stroke the input decodes to; commands
// and mouse reports come out as marker bytes so that a case can show them.
Bytes strokes(KeyDecoder& d, std::string_view input, bool end = true) {
    Bytes all;
    std::vector<InputEvent> events = d.feed(input);
    // With end set, the call also plays the pause after the input, and timeout hands over what the
    // decoder was still holding, such as a lone Esc. Without it, an unfinished sequence stays in
    // the decoder for the next call.
    if (end) {
        std::vector<InputEvent> rest = d.timeout();
        events.insert(events.end(), rest.begin(), rest.end());
    }
    for (const InputEvent& e : events) {
        if (const auto* k = std::get_if<KeyStroke>(&e)) {
            Bytes b = scan_bytes(*k);
            all.insert(all.end(), b.begin(), b.end());
        } else if (const auto* c = std::get_if<Command>(&e)) {
            // The markers are F1 for leave, F2 for any other command, F4 for a keyboard protocol
            // answer and F3 for what remains, the mouse reports.
            all.push_back(*c == Command::kLeave ? 0xF1 : 0xF2);
        } else if (std::holds_alternative<KeyboardProtocol>(e)) {
            all.push_back(0xF4);
        } else {
            all.push_back(0xF3);
        }
    }
    return all;
}

// A plain terminal reports no releases, so each character or sequence yields a whole stroke:
// modifiers down, key down, key up, modifiers up. The number after the semicolon in a sequence is
// 1 plus the modifier bits (Shift 1, Alt 2, Ctrl 4): in ESC [1;5C the 5 means Ctrl, giving 1D, E0
// 4D, E0 CD, 9D. A character without a key but in code page 437 is typed as its code on the keypad
// with Alt held: 130 is the keys 4F, 51 and 52.
TEST(KeyDecoder, XtermSequencesBecomePcScanCodes) {
    struct Case {
        const char* what;
        std::string input;
        // A release is the press code plus 0x80, as in 1E and 9E, and grey keys repeat the E0
        // prefix before both.
        Bytes scan;
    } cases[] = {
        {"letter", "a", {0x1E, 0x9E}},
        {"capital", "A", {0x2A, 0x1E, 0x9E, 0xAA}},
        {"shifted punctuation", "?", {0x2A, 0x35, 0xB5, 0xAA}},
        {"digit and space", "7 ", {0x08, 0x88, 0x39, 0xB9}},
        {"Enter", "\r", {0x1C, 0x9C}},
        {"Backspace (DEL)", "\x7f", {0x0E, 0x8E}},
        {"Backspace (BS)", "\x08", {0x0E, 0x8E}},
        {"Tab", "\t", {0x0F, 0x8F}},
        {"Shift+Tab", "\x1b[Z", {0x2A, 0x0F, 0x8F, 0xAA}},
        {"Ctrl+C belongs to the program", "\x03", {0x1D, 0x2E, 0xAE, 0x9D}},
        {"Ctrl+Enter", "\n", {0x1D, 0x1C, 0x9C, 0x9D}},
        {"Up", "\x1b[A", {0xE0, 0x48, 0xE0, 0xC8}},
        {"Up, application mode", "\x1bOA", {0xE0, 0x48, 0xE0, 0xC8}},
        {"Ctrl+Right", "\x1b[1;5C", {0x1D, 0xE0, 0x4D, 0xE0, 0xCD, 0x9D}},
        {"Home", "\x1b[H", {0xE0, 0x47, 0xE0, 0xC7}},
        {"End, vt220", "\x1b[4~", {0xE0, 0x4F, 0xE0, 0xCF}},
        {"Ins", "\x1b[2~", {0xE0, 0x52, 0xE0, 0xD2}},
        {"Del", "\x1b[3~", {0xE0, 0x53, 0xE0, 0xD3}},
        {"Shift+PgUp", "\x1b[5;2~", {0x2A, 0xE0, 0x49, 0xE0, 0xC9, 0xAA}},
        {"PgDn", "\x1b[6~", {0xE0, 0x51, 0xE0, 0xD1}},
        {"F1", "\x1bOP", {0x3B, 0xBB}},
        {"Shift+F4", "\x1b[1;2S", {0x2A, 0x3E, 0xBE, 0xAA}},
        {"F5", "\x1b[15~", {0x3F, 0xBF}},
        {"F3, Linux console", "\x1b[[C", {0x3D, 0xBD}},
        {"F11", "\x1b[23~", {0x57, 0xD7}},
        {"F12", "\x1b[24~", {0x58, 0xD8}},
        {"Alt+F10 (7100h)", "\x1b[21;3~", {0x38, 0x44, 0xC4, 0xB8}},
        {"Alt+x as Esc x", "\x1bx", {0x38, 0x2D, 0xAD, 0xB8}},
        {"Alt+5", "\x1b" "5", {0x38, 0x06, 0x86, 0xB8}},
        {"Ctrl+Alt+A", "\x1b\x01", {0x1D, 0x38, 0x1E, 0x9E, 0xB8, 0x9D}},
        {"Esc alone", "\x1b", {0x01, 0x81}},
        {"Esc Esc", "\x1b\x1b", {0x01, 0x81, 0x01, 0x81}},
        {"CSI u Ctrl+a", "\x1b[97;5u", {0x1D, 0x1E, 0x9E, 0x9D}},
        {"modifyOtherKeys Ctrl+Enter", "\x1b[27;5;13~", {0x1D, 0x1C, 0x9C, 0x9D}},
        {"e acute as Alt+130 on the keypad", "\xC3\xA9", {0x38, 0x4F, 0xCF, 0x51, 0xD1, 0x52, 0xD2, 0xB8}},
        {"character outside code page 437", "\xE4\xB8\xAD", {}},
        {"unknown sequence is dropped", "\x1b[?1;2cq", {0x10, 0x90}},
        {"leave key", "\x1d", {0xF1}},
        {"screenshot key", "\x1b[24;5~", {0xF2}},
        {"mouse report", "\x1b[<0;1;1M", {0xF3}},
    };
    for (const Case& c : cases) {
        // A new decoder for each case keeps a held Esc or half a sequence from reaching the next
        // one.
        KeyDecoder d;
        EXPECT_EQ(strokes(d, c.input), c.scan) << c.what;
    }
}

// The progressive keyboard enhancement (kitty's protocol): presses, repeats
// and releases of every key, the modifier keys included, and the text a key
// types, as the PC's keys going down and up.
TEST(KeyDecoder, KeyEventsBecomePressesAndReleases) {
    struct Case {
        const char* what;
        // The fields are key code; modifiers:event; text. Event 1, the default, is a press, 2 a
        // repeat and 3 a release, so ESC [97;1:3u lets go of the a.
        std::string input;
        // Modifiers in the way of a character are lifted for it and put back. For AltGr+q typing
        // @, right Alt goes down (E0 38) and up (E0 B8), Shift+2 is typed (2A 03 83 AA), and Alt
        // goes down again until its own release. That stroke is already complete, so the later
        // release of q adds nothing.
        Bytes scan;
    } cases[] = {
        {"a", "\x1b[97;;97u\x1b[97;1:3u", {0x1E, 0x9E}},
        {"a held: the make repeats", "\x1b[97;;97u\x1b[97;1:2;97u\x1b[97;1:3u", {0x1E, 0x1E, 0x9E}},
        {"left Shift held over a",
         "\x1b[57441;2u\x1b[97;2;65u\x1b[97;2:3u\x1b[57441;1:3u",
         {0x2A, 0x1E, 0x9E, 0xAA}},
        {"right Shift", "\x1b[57447;2u\x1b[57447;1:3u", {0x36, 0xB6}},
        {"right Ctrl and right Alt, grey",
         "\x1b[57448;5u\x1b[57449;7u\x1b[57449;5:3u\x1b[57448;1:3u",
         {0xE0, 0x1D, 0xE0, 0x38, 0xE0, 0xB8, 0xE0, 0x9D}},
        {"Shift+F1", "\x1b[57441;2u\x1b[1;2P\x1b[1;2:3P\x1b[57441;1:3u", {0x2A, 0x3B, 0xBB, 0xAA}},
        {"Alt+x", "\x1b[57443;3u\x1b[120;3u\x1b[120;3:3u\x1b[57443;1:3u", {0x38, 0x2D, 0xAD, 0xB8}},
        {"F3 and F12", "\x1b[13~\x1b[13;1:3~\x1b[24~\x1b[24;1:3~", {0x3D, 0xBD, 0x58, 0xD8}},
        {"grey Up", "\x1b[A\x1b[1;1:3A", {0xE0, 0x48, 0xE0, 0xC8}},
        {"Enter, Esc", "\x1b[13u\x1b[13;1:3u\x1b[27u\x1b[27;1:3u", {0x1C, 0x9C, 0x01, 0x81}},
        {"keypad 5 and keypad Enter",
         "\x1b[57404u\x1b[57404;1:3u\x1b[57414u\x1b[57414;1:3u",
         {0x4C, 0xCC, 0xE0, 0x1C, 0xE0, 0x9C}},
        {"Caps Lock is the PC's key", "\x1b[57358u\x1b[57358;65:3u", {0x3A, 0xBA}},
        // The terminal's own Caps Lock does not change the letter: the PC's does.
        {"a with the terminal's Caps Lock on", "\x1b[97;65;65u\x1b[97;65:3u", {0x1E, 0x9E}},
        // A Ctrl the terminal reported no press for goes down with the key,
        // and up when a key comes without it.
        {"Ctrl+c, Ctrl unseen", "\x1b[99;5u\x1b[99;5:3u\x1b[57364u", {0x1D, 0x2E, 0xAE, 0x9D, 0x3B}},
        {"Ctrl's release unseen, then a", "\x1b[57442;5u\x1b[97;;97u", {0x1D, 0x9D, 0x1E}},
        // Another layout's characters: typed with the modifiers they need on the US layout.
        {"unshifted & (shift+7 here)", "\x1b[38;;38u\x1b[38;1:3u", {0x2A, 0x08, 0x88, 0xAA}},
        {"shifted / (unshifted here)",
         "\x1b[57441;2u\x1b[55;2;47u\x1b[55;2:3u\x1b[57441;1:3u",
         {0x2A, 0xAA, 0x35, 0xB5, 0x2A, 0xAA}},
        {"AltGr+q types @",
         "\x1b[57449;3u\x1b[113;3;64u\x1b[113;3:3u\x1b[57449;1:3u",
         {0xE0, 0x38, 0xE0, 0xB8, 0x2A, 0x03, 0x83, 0xAA, 0xE0, 0x38, 0xE0, 0xB8}},
        {"e acute on the keypad with Alt",
         "\x1b[233;;233u\x1b[233;1:3u",
         {0x38, 0x4F, 0xCF, 0x51, 0xD1, 0x52, 0xD2, 0xB8}},
        {"the leave key and its release", "\x1b[57442;5u\x1b[93;5u\x1b[93;5:3u", {0x1D, 0xF1}},
        {"a paste comes as plain text", "hi", {0x23, 0xA3, 0x17, 0x97}},
        {"a release of a key never pressed", "\x1b[98;1:3u", {}},
    };
    for (const Case& c : cases) {
        KeyDecoder d;
        // The mode has to be on before the input arrives. In it a key stays down until its release
        // is reported: the case that ends with a press of F1 expects 3B and no BB, even after the
        // timeout.
        d.set_key_events(true);
        EXPECT_EQ(strokes(d, c.input), c.scan) << c.what;
    }
}

TEST(KeyDecoder, TheTerminalsAnswerToTheKeyboardQuery) {
    KeyDecoder d;
    // The query's answer gives one event, the x after it is an ordinary key, and the device
    // attributes ending in c leave no trace.
    EXPECT_EQ(strokes(d, "\x1b[?0ux\x1b[?62;22c"), (Bytes{0xF4, 0x2D, 0xAD}));
    const std::vector<InputEvent> e = d.feed("\x1b[?5u");
    // Stops the test here if the count is wrong, since the next line indexes the vector.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(std::get<KeyboardProtocol>(e[0]).flags, 5);
}

TEST(KeyDecoder, SequencesCutBetweenReadsAreJoined) {
    KeyDecoder d;
    // The steps below share one decoder, and each relies on what the one before left pending.
    EXPECT_EQ(strokes(d, "\x1b[1;", false), Bytes{});
    EXPECT_TRUE(d.pending());
    // The rest completes ESC [1;5A, Ctrl+Up, and it comes out at once, without waiting for a
    // timeout.
    EXPECT_EQ(strokes(d, "5A", false), (Bytes{0x1D, 0xE0, 0x48, 0xE0, 0xC8, 0x9D}));
    // The letters are delivered immediately; only the Esc is held back, as it may begin a
    // sequence.
    EXPECT_EQ(strokes(d, "ab\x1b", false), (Bytes{0x1E, 0x9E, 0x30, 0xB0}));
    EXPECT_EQ(strokes(d, "x", false), (Bytes{0x38, 0x2D, 0xAD, 0xB8})) << "Esc then x is Alt+x";
    // C3 is the first of two UTF-8 bytes, so nothing can be typed until A9 follows.
    EXPECT_EQ(strokes(d, "\xC3", false), Bytes{});
    // Eight bytes are Alt down, three keypad digits at two bytes each, and Alt up.
    EXPECT_EQ(strokes(d, "\xA9", false).size(), 8u);
    EXPECT_EQ(strokes(d, "\x1b", false), Bytes{});
    // The input is empty, so the Esc key comes from the timeout alone.
    EXPECT_EQ(strokes(d, ""), (Bytes{0x01, 0x81})) << "the pause after Esc makes it the Esc key";
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, ConfiguredLeaveAndScreenshotKeys) {
    KeyDecoder d(parse_key_name("Ctrl+Q"), parse_key_name("f12"));
    // Byte 11 is Ctrl+Q and now leaves. Byte 1D, the leave key of a default decoder, becomes an
    // ordinary Ctrl+] (1D 1B 9B 9D), and F12 takes the screenshot without Ctrl.
    EXPECT_EQ(strokes(d, "\x11\x1d\x1b[24~"), (Bytes{0xF1, 0x1D, 0x1B, 0x9B, 0x9D, 0xF2}));
}

TEST(KeyDecoder, SgrMouseReportsTrackTheButtons) {
    KeyDecoder d;
    using K = MouseReport::Kind;
    // Reports count columns and rows from 1 and give the column first; the events count from 0 and
    // give the row first, so 10;5 becomes 4, 9. The last number is the set of buttons down after
    // the event (left 1, right 2, middle 4): 1, 1, then 3 with the right button added, 2 once the
    // left is up, and 0. The old protocol adds 32 to each value, so # is 3, a release that names
    // no button, and it clears the middle one.
    std::vector<InputEvent> e = d.feed(
        "\x1b[<0;10;5M"     // left press at column 10, row 5
        "\x1b[<32;11;5M"    // drag
        "\x1b[<2;11;6M"     // right press
        "\x1b[<0;11;6m"     // left release
        "\x1b[<2;11;6m"     // right release
        "\x1b[<65;1;1M"     // wheel down
        "\x1b[<1;3;3M"      // middle press
        "\x1b[M#!!");       // old protocol: release at column 1, row 1
    const MouseReport want[] = {{K::kPress, 4, 9, 1},    {K::kMove, 4, 10, 1},  {K::kPress, 5, 10, 3},
                                {K::kRelease, 5, 10, 2}, {K::kRelease, 5, 10, 0}, {K::kWheelDown, 0, 0, 0},
                                {K::kPress, 2, 2, 4},    {K::kRelease, 0, 0, 0}};
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(e.size(), std::size(want));
    for (std::size_t i = 0; i < e.size(); ++i) EXPECT_EQ(std::get<MouseReport>(e[i]), want[i]) << i;
}

TEST(KeyDecoder, KeyNames) {
    struct Case {
        const char* name;
        // The fields are the scan code, whether it is a grey key with the E0 prefix, and the
        // modifiers. In "ctrl++" the last plus is the key itself, which needs Shift on the US
        // layout, so Shift is added to Ctrl.
        KeyStroke key;
    } cases[] = {{"ctrl+]", {0x1B, false, modifier::kCtrl}},
                 {"Ctrl+F12", {0x58, false, modifier::kCtrl}},
                 {"alt+shift+f1", {0x3B, false, modifier::kAlt | modifier::kShift}},
                 {"ctrl++", {0x0D, false, modifier::kCtrl | modifier::kShift}},
                 {"del", {0x53, true, 0}},
                 {"A", {0x1E, false, 0}}};  // case does not matter
    for (const Case& c : cases) EXPECT_EQ(parse_key_name(c.name), c.key) << c.name;
    // Refused are an empty name, an unknown modifier, a function key past F12, a modifier without
    // a key, extra characters after a valid name, and a character that is not ASCII.
    for (const char* bad : {"", "hyper+x", "f13", "ctrl+", "f1x", "\xC3\xA9"})
        EXPECT_THROW(parse_key_name(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace keel::front
