// The tour run for real: keel in a tmux pane, keys sent with send-keys, the
// pane read with capture-pane and compared with the screen the machine
// itself reports (keel run --dump-screen of the same program, headless).
// Skipped until this build has a `keel run` and when tmux is missing.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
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

// The on-screen clock's cells at the end of the tour's first row, and that
// row without them. Rows are UTF-8 (the box drawing characters), so the
// clock is counted from the row's end.
constexpr std::size_t kClockLength = 10;
std::string clock_text(const std::string& row) {
    return row.size() < kClockLength ? row : row.substr(row.size() - kClockLength);
}
std::string without_clock(const std::string& row) {
    std::string s = row.size() < kClockLength ? std::string() : row.substr(0, row.size() - kClockLength);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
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
    // The clock appears at the tick after the tour switches it on.
    const std::regex time_of_day("[ 1][0-9]:[0-5][0-9]:[0-5][0-9][ap]m");
    std::string screen = pane();
    for (int k = 0; k < 60 && !std::regex_match(clock_text(trimmed_lines(screen, 1)[0]), time_of_day); ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        screen = pane();
    }
    const std::vector<std::string> live = trimmed_lines(screen, 25);
    const std::vector<std::string> machine = trimmed_lines(headless.out, 25);
    // Row 1 ends in the on-screen clock (columns 70-79), which shows each
    // run's own time: the rest of the screen is the same.
    for (std::size_t i = 0; i < 25; ++i)
        EXPECT_EQ(i == 0 ? without_clock(live[i]) : live[i], i == 0 ? without_clock(machine[i]) : machine[i])
            << "row " << i + 1;
    // The clock ticks in real time while the tour waits for its key.
    const std::string first = clock_text(live[0]);
    EXPECT_TRUE(std::regex_match(first, time_of_day)) << live[0];
    EXPECT_TRUE(std::regex_match(clock_text(machine[0]), time_of_day)) << machine[0];
    std::string later = first;
    for (int k = 0; k < 60 && later == first; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        later = clock_text(trimmed_lines(pane(), 1)[0]);
    }
    EXPECT_NE(later, first) << "the clock did not move";
    EXPECT_TRUE(std::regex_match(later, time_of_day)) << later;
    EXPECT_NE(live[1].find("keel: QuickBASIC library services"), std::string::npos);
    EXPECT_NE(pane().find("CRC1 (CRC-16/XMODEM) of 123456789 is 31C3h"), std::string::npos);

    // Its last screen stays, under the display's own line, until a key.
    ASSERT_EQ(run(tmux("send-keys -t t x")).status, 0);
    ASSERT_TRUE(wait_for("You pressed character 120")) << pane();
    ASSERT_TRUE(leave_final_screen()) << pane();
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
    EXPECT_NE(after.find("exit=7"), std::string::npos) << after;  // the leave key's own status
    EXPECT_EQ(after.find("Press a key"), std::string::npos) << "the display's screen is gone\n" << after;
    EXPECT_NE(after.find("\nicanon"), std::string::npos) << after;
}

}  // namespace
