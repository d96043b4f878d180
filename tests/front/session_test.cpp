/*
 * Runs a TerminalSession between a pseudo-terminal and a Machine and checks both ends: typed bytes
 * come out as scan codes or mouse input, and cells in video memory come out as drawn text. Input
 * is taken when the machine polls or waits, and later frames are drawn while it idles, so a test
 * types or writes first and then turns the machine. Host time is faked and stands still unless a
 * test moves it. Several tests also read the terminal modes, since a session that ends must give
 * them back.
 */
#include "front/session.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>

#include "platform/bios/data_area.hpp"
#include "platform/layout.hpp"
#include "support/machine_fixture.hpp"
#include "support/pty.hpp"

namespace keel::front {
namespace {

// Host time that moves only when a test says so (or by a fixed step on
// every reading).
class FakeHostTime : public HostTime {
public:
    std::uint64_t now = 1'000'000'000, step = 0;
    std::uint64_t monotonic_ns() override { return now += step; }
    // A sleep returns at once by moving the clock to its deadline; std::max keeps a deadline
    // already past from turning the clock back.
    void sleep_until_ns(std::uint64_t t) override { now = std::max(now, t); }
    CivilTime local_time() override { return {}; }
};

// True only when echo, line editing and signal keys are all off. With ISIG off, Ctrl-C arrives as
// byte 3 instead of raising SIGINT.
bool raw(const termios& t) { return !(t.c_lflag & (ECHO | ICANON | ISIG)); }

class Session : public ::testing::Test {
protected:
    testing::PseudoTerminal pty;
    Machine m{testing::test_config()};
    FakeHostTime host;
    std::vector<std::uint8_t> keyboard;
    std::vector<MouseInput> mice;
    TerminalCapabilities caps{true, "", "xterm", ColourDepth::k16, 8};

    void SetUp() override {
        Memory& mem = m.memory();
        mem.write8(layout::kBiosDataSegment, KEEL_BDA(video_mode), 3);
        mem.write16(layout::kBiosDataSegment, KEEL_BDA(video_columns), 80);
        mem.write16(layout::kBiosDataSegment, KEEL_BDA(crt_port), 0x3D4);
        mem.write8(layout::kBiosDataSegment, KEEL_BDA(crt_mode_control), 0x29);
        // 80 x 25 is 2000 cells of two bytes. The low byte goes first, so the even byte gets the
        // blank 20h and the odd byte attribute 07h; HELLO is written to even bytes only and keeps
        // that attribute.
        for (int i = 0; i < 2000; ++i) mem.write16(layout::kColourTextSegment, static_cast<std::uint16_t>(2 * i), 0x0720);
        const char* hello = "HELLO";
        for (int i = 0; hello[i]; ++i)
            mem.write8(layout::kColourTextSegment, static_cast<std::uint16_t>(2 * i), static_cast<std::uint8_t>(hello[i]));
    }
    // The lambdas hold `this`, so a session made with them must end before the fixture does.
    TerminalSession::Hooks hooks() {
        TerminalSession::Hooks h;
        h.keyboard = [this](Machine&, std::span<const std::uint8_t> b) { keyboard.insert(keyboard.end(), b.begin(), b.end()); };
        h.mouse = [this](Machine&, const MouseInput& in) { mice.push_back(in); };
        return h;
    }
    std::unique_ptr<TerminalSession> session(TerminalSession::Options o = {}) {
        return std::make_unique<TerminalSession>(pty.terminal(), pty.terminal(), caps, o, hooks(), host);
    }
};

TEST_F(Session, TakesTheTerminalAndGivesItBack) {
    const termios before = pty.modes();
    ASSERT_FALSE(raw(before));
    auto s = session();
    s->start(m);
    EXPECT_TRUE(raw(pty.modes()));
    const std::string shown = pty.drawn();
    // rfind from position 0 can match only at the start: the entering sequence must come before
    // anything else drawn.
    EXPECT_EQ(shown.rfind(kEnterDisplay, 0), 0u);
    EXPECT_NE(shown.find("HELLO"), std::string::npos);
    s->stop();
    const termios after = pty.modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    const std::string end = pty.drawn();
    EXPECT_GE(end.size(), kLeaveDisplay.size());
    EXPECT_EQ(end.substr(end.size() - kLeaveDisplay.size()), kLeaveDisplay);
    s->stop();  // a second stop changes nothing
    EXPECT_EQ(pty.drawn(), "");
}

TEST_F(Session, StartsAgainAfterAStop) {
    auto s = session();
    s->start(m);
    s->stop();
    s->start(m);
    EXPECT_TRUE(raw(pty.modes()));
    host.step = 100'000'000;
    const std::uint64_t before = s->frames_drawn(), at = m.clock().now();
    while (m.clock().now() < at + Clock::kHz / 5) m.idle();
    // A fifth of a machine second at 30 frames a second is 6 frames; 5 leaves room for where the
    // first one falls.
    EXPECT_GE(s->frames_drawn() - before, 5u) << "the frame loop runs again";
    s->stop();
    EXPECT_FALSE(raw(pty.modes()));
}

TEST_F(Session, ErrorsAndFaultsUnwindingGiveTheTerminalBack) {
    try {
        // Nothing calls stop() here: s is destroyed as the exception leaves the block, and that
        // alone must restore the modes.
        auto s = session();
        s->start(m);
        throw MachineFault("a call into nowhere");
    } catch (const MachineFault&) {
    }
    EXPECT_FALSE(raw(pty.modes()));
}

TEST_F(Session, RefusesWhatCannotShowTheMachine) {
    TerminalCapabilities dumb{false, "the terminal 'dumb' cannot place the cursor", "dumb"};
    TerminalSession s(pty.terminal(), pty.terminal(), dumb, {}, hooks(), host);
    EXPECT_THROW(s.start(m), std::runtime_error);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // A pipe is no terminal and has no modes to switch, so start() must fail even with good
    // capabilities.
    TerminalSession p(pipe_fds[0], pipe_fds[1], caps, {}, hooks(), host);
    EXPECT_THROW(p.start(m), std::runtime_error);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    EXPECT_FALSE(raw(pty.modes()));
    TerminalSession::Options bad;
    // An unknown key name is refused earlier, by the constructor: session() does not call start().
    bad.leave_key = "hyper+q";
    EXPECT_THROW(session(bad), std::invalid_argument);
}

TEST_F(Session, KeysReachTheKeyboardOneStrokePerCheck) {
    auto s = session();
    s->start(m);
    host.step = 1'000'000;  // a millisecond between readings of the host clock
    pty.type("a\x1b[A\x03");
    m.input_polled();
    // Three strokes are waiting, but one check delivers one of them, as press and release: 0x1E,
    // then 0x1E + 0x80 = 0x9E.
    EXPECT_EQ(keyboard, (std::vector<std::uint8_t>{0x1E, 0x9E}));
    m.input_polled();
    m.input_polled();
    // Up is an extended key, so E0h precedes both of its codes. Ctrl-C becomes Ctrl down, C down,
    // C up, Ctrl up.
    EXPECT_EQ(keyboard, (std::vector<std::uint8_t>{0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8, 0x1D, 0x2E, 0xAE, 0x9D}))
        << "Ctrl-C is a key for the program";
    pty.type("\x1b");
    m.input_polled();
    EXPECT_EQ(keyboard.size(), 10u) << "a lone Esc waits for what may follow";
    // Nothing has followed the Esc by now, so it counts as the key itself: 10 codes plus a press
    // and a release make 12.
    host.now += 50'000'000;
    m.input_polled();
    EXPECT_EQ(keyboard.size(), 12u);
    pty.type("\x1b[<0;11;3M");
    m.input_polled();
    ASSERT_EQ(mice.size(), 1u);
    // The report counts cells from 1, and the hook gets 8 units a cell: (11 - 1) * 8 = 80 and (3 -
    // 1) * 8 = 16.
    EXPECT_EQ(mice[0].x, 80);
    EXPECT_EQ(mice[0].y, 16);
    EXPECT_EQ(mice[0].report.buttons, 1);
}

// A terminal with the keyboard enhancement answers the query; the display
// then asks it for key events, and the PC's keys are held as the user's
// are: the BIOS's shift bits stay true while Shift, Ctrl and Alt are down.
TEST_F(Session, KeyEventsOfTheEnhancedTerminalHoldThePcsKeys) {
    TerminalSession::Hooks h = hooks();
    h.keyboard = nullptr;  // the machine's own keyboard and BIOS
    TerminalSession s(pty.terminal(), pty.terminal(), caps, {}, h, host);
    s.start(m);
    EXPECT_NE(pty.drawn().find(kQueryKeyboard), std::string::npos);
    pty.type("\x1b[?0u");
    m.input_polled();
    EXPECT_NE(pty.drawn().find(kPushKeyboard), std::string::npos);
    host.step = 1'000'000;
    auto bda = [&](std::uint16_t at) { return m.memory().read8(layout::kBiosDataSegment, at); };
    pty.type("\x1b[57441;2u\x1b[57448;6u\x1b[57443;7u");  // left Shift, right Ctrl, left Alt
    for (int i = 0; i < 3; ++i) m.input_polled();
    // Bit 1 is left Shift, bit 2 Ctrl and bit 3 Alt: 2 + 4 + 8 = 0x0E. Bit 0, right Shift, stays
    // clear.
    EXPECT_EQ(bda(KEEL_BDA(shift_flags)) & 0x0F, 0x0E);
    EXPECT_EQ(bda(KEEL_BDA(shift_flags2)) & 0x03, 0x02);  // left Alt, not left Ctrl
    EXPECT_EQ(bda(KEEL_BDA(kbd_status)) & 0x04, 0x04);    // right Ctrl
    // The 3 after a colon marks a release. Right Ctrl and left Alt go up first, so that p is
    // struck with Shift alone.
    pty.type("\x1b[57448;7:3u\x1b[57443;3:3u\x1b[112;2;80u\x1b[112;2:3u\x1b[57441;1:3u");
    for (int i = 0; i < 5; ++i) m.input_polled();
    EXPECT_EQ(bda(KEEL_BDA(shift_flags)) & 0x0F, 0);
    // Scan code 19h, character 50h. It sits in the buffer's first slot because the modifier keys
    // before it put nothing there.
    EXPECT_EQ(m.memory().read16(layout::kBiosDataSegment, KEEL_BDA(kbd_buffer)), 0x1950);  // P
    s.stop();
    const std::string end = pty.drawn();
    EXPECT_EQ(end.substr(end.size() - kPopKeyboard.size() - kLeaveDisplay.size()),
              std::string(kPopKeyboard) + std::string(kLeaveDisplay));
}

TEST_F(Session, TheLeaveKeyEndsTheRun) {
    auto s = session();
    s->start(m);
    // Ctrl-] sends 5Dh & 1Fh = 1Dh; it is the leave key when the options name no other.
    pty.type("\x1d");
    EXPECT_THROW(m.wait_for_input(), DisplayLeft);
    s->stop();
    EXPECT_FALSE(raw(pty.modes()));
}

TEST_F(Session, FramesFollowTheMachineClockBoundedByTheHost) {
    auto s = session();
    s->start(m);
    const std::uint64_t first = s->frames_drawn();
    // Host time frozen: a machine second draws nothing more.
    const std::uint64_t second = Clock::kHz;
    while (m.clock().now() < second) m.idle();
    EXPECT_EQ(s->frames_drawn(), first);
    // The host's time runs fast: frames come at the machine's rate, 30 a
    // machine second.
    host.step = 100'000'000;
    const std::uint64_t before = s->frames_drawn();
    while (m.clock().now() < 2 * second) m.idle();
    EXPECT_NEAR(static_cast<double>(s->frames_drawn() - before), 30.0, 2.0);
    // A change on the screen reaches the terminal in the next frame, as a
    // diff.
    pty.drawn();
    // The drawn() above took what was already shown, so the diff holds only what follows this
    // write. J replaces the H in the first cell; redrawing all 2000 cells would take far more than
    // 40 bytes.
    m.memory().write8(layout::kColourTextSegment, 0, 'J');
    const std::uint64_t at = m.clock().now();
    while (m.clock().now() < at + Clock::kHz / 10) m.idle();
    const std::string diff = pty.drawn();
    EXPECT_NE(diff.find('J'), std::string::npos);
    EXPECT_LT(diff.size(), 40u);
}

TEST_F(Session, DiagnosticsWaitUntilTheDisplayHasEnded) {
    const std::string path = (std::filesystem::temp_directory_path() / ("keel-stderr-" + std::to_string(::getpid()))).string();
    // Keeps the test's own stderr so that it can be put back; otherwise later messages of the run
    // would go into the file.
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    {
        auto s = session();
        s->start(m);
        std::fprintf(stderr, "a diagnostic line\n");
        std::fflush(stderr);
        EXPECT_EQ(pty.drawn().find("diagnostic"), std::string::npos);
        s->stop();
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "a diagnostic line\n");
    std::filesystem::remove(path);
}

TEST_F(Session, ASignalGivesTheTerminalBackAndStillEndsTheProcess) {
    const termios before = pty.modes();
    // The signal must end a whole process, so the session runs in a child. The child inherits the
    // open pseudo-terminal, and the parent can see what it did to the modes and the output.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto s = session();
        s->start(m);
        ::raise(SIGTERM);
        ::_exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A handler that restored the terminal and then exited normally would fail here: the parent
    // must see a death by signal.
    EXPECT_TRUE(WIFSIGNALED(status));
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    }
    EXPECT_EQ(pty.modes().c_lflag, before.c_lflag);
    const std::string shown = pty.drawn();
    EXPECT_NE(shown.find(kLeaveDisplay), std::string::npos);
}

TEST_F(Session, ASignalAlsoEndsTheKeyEvents) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto s = session();
        s->start(m);
        // Answering the query turns the key events on, which gives the signal more to undo than in
        // the test before.
        pty.type("\x1b[?0u");
        m.input_polled();
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string shown = pty.drawn();
    EXPECT_NE(shown.find(std::string(kPopKeyboard) + std::string(kLeaveDisplay)), std::string::npos);
}

TEST_F(Session, TheScreenshotKeyWritesNumberedFiles) {
    const auto dir = std::filesystem::temp_directory_path() / ("keel-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TerminalSession::Options o;
    o.screenshot_base = dir / "keel.png";
    o.log_file = dir / "keel.log";
    // 256 glyphs of 8 rows, each with its left half set. The font hook refers to this vector, so
    // it is declared before s and outlives it.
    std::vector<std::uint8_t> glyphs(256 * 8, 0xF0);
    TerminalSession::Hooks h = hooks();
    h.font = [&](Machine&, int) { return std::optional<Font>(Font{8, glyphs}); };
    TerminalSession s(pty.terminal(), pty.terminal(), caps, o, h, host);
    s.start(m);
    // Ctrl+F12 twice. One check handles both, unlike strokes for the program, which come one a
    // check.
    pty.type("\x1b[24;5~\x1b[24;5~");
    m.input_polled();
    s.stop();
    EXPECT_TRUE(std::filesystem::exists(dir / "keel-001.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "keel-002.png"));
    EXPECT_TRUE(keyboard.empty());
    std::ifstream log(dir / "keel.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("keel-002.png"), std::string::npos);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(key_label("ctrl+f12"), "Ctrl+F12");
}

}  // namespace
}  // namespace keel::front
