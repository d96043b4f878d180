// The tour run for real: keel in a tmux pane, keys sent with send-keys, the
// pane read with capture-pane and compared with the screen the machine
// itself reports (keel run --dump-screen of the same program, headless).
// Skipped until this build has a `keel run` and when tmux is missing.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/tmux.hpp"

namespace {

using keel::testing::quote;
using Result = keel::testing::ShellResult;

Result run(const std::string& command) {
    return keel::testing::shell(command);
}

std::vector<std::string> trimmed_lines(const std::string& text, std::size_t count) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (lines.size() < count && std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    while (lines.size() < count) lines.emplace_back();
    return lines;
}

class TourInTmux : public keel::testing::TmuxTest {
  protected:
    void SetUp() override {
        TmuxTest::SetUp();
        if (IsSkipped()) return;
        const Result help = run(quote(keel) + " run --help");
        if (help.out.find("unknown command") != std::string::npos)
            GTEST_SKIP() << "this build has no `keel run` yet";
    }
    // Starts the tour in an 80 x 25 pane; after keel ends, the pane shows
    // its exit status and whether the terminal is back in cooked mode.
    void start_tour() {
        start("cd " + quote(source) + " && " + quote(keel) +
              " run examples/tour.bas; echo \"exit=$?\"; stty -a | tr ' ' '\\n' | grep -x -- '-\\?icanon'");
    }
};

TEST_F(TourInTmux, ShowsTheMachinesScreenAndEndsOnAKey) {
    // Headless and without keys, the tour ends waiting for its key; the
    // screen at that moment is what the live display shows while it waits.
    const Result waiting = run("cd " + quote(source) + " && { timeout 60 " + quote(keel) +
                               " run --dump-screen examples/tour.bas </dev/null 2>/dev/null; }");
    ASSERT_EQ(waiting.status, 5) << waiting.out;
    // Given its key, it puts back what the window covered and ends.
    const Result ended = run("cd " + quote(source) + " && timeout 60 " + quote(keel) +
                             " run --dump-screen --keys x examples/tour.bas </dev/null");
    ASSERT_EQ(ended.status, 0) << ended.out;
    EXPECT_NE(ended.out.find("You pressed character 120"), std::string::npos) << ended.out;
    EXPECT_EQ(ended.out.find("GETSCREEN saved"), std::string::npos) << ended.out;
    const Result headless = waiting;

    start_tour();
    ASSERT_TRUE(wait_for("Press a key")) << pane();
    const std::vector<std::string> live = trimmed_lines(pane(), 25);
    const std::vector<std::string> machine = trimmed_lines(headless.out, 25);
    for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(live[i], machine[i]) << "row " << i + 1;
    EXPECT_NE(live[1].find("keel: QuickBASIC library services"), std::string::npos);
    EXPECT_NE(pane().find("CRC1 (CRC-16/XMODEM) of 123456789 is 31C3h"), std::string::npos);

    ASSERT_EQ(run(tmux("send-keys -t t x")).status, 0);
    ASSERT_TRUE(wait_for_end()) << pane();
    const std::string after = history();
    EXPECT_NE(after.find("exit=0"), std::string::npos) << after;
    EXPECT_NE(after.find("\nicanon"), std::string::npos) << "the terminal is back in cooked mode\n" << after;
}

TEST_F(TourInTmux, TheLeaveKeyEndsAtOnceAndRestoresTheTerminal) {
    start_tour();
    ASSERT_TRUE(wait_for("Press a key")) << pane();
    ASSERT_EQ(run(tmux("send-keys -t t C-]")).status, 0);
    ASSERT_TRUE(wait_for_end()) << pane();
    const std::string after = history();
    EXPECT_NE(after.find("exit="), std::string::npos) << after;
    EXPECT_EQ(after.find("Press a key"), std::string::npos) << "the display's screen is gone\n" << after;
    EXPECT_NE(after.find("\nicanon"), std::string::npos) << after;
}

}  // namespace
