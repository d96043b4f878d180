// The tour run for real: keel in a tmux pane, keys sent with send-keys, the
// pane read with capture-pane and compared with the screen the machine
// itself reports (keel run --dump-screen of the same program, headless).
// Skipped until this build has a `keel run` and when tmux is missing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Result {
    int status = -1;
    std::string out;
};

Result run(const std::string& command) {
    Result r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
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

class TourInTmux : public ::testing::Test {
  protected:
    std::string keel, socket, config;
    const std::string source = KEEL_SOURCE_DIR;

    void SetUp() override {
        const char* binary = std::getenv("KEEL_BINARY");
        if (!binary || !std::filesystem::exists(binary)) GTEST_SKIP() << "KEEL_BINARY is not set";
        keel = binary;
        const Result help = run(quote(keel) + " run --help");
        if (help.out.find("unknown command") != std::string::npos)
            GTEST_SKIP() << "this build has no `keel run` yet";
        if (run("command -v tmux").status != 0) GTEST_SKIP() << "tmux is not installed";
        socket = "keel-front-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        config = (std::filesystem::temp_directory_path() / (socket + ".conf")).string();
        std::ofstream(config) << "set -g remain-on-exit on\nset -g default-terminal tmux-256color\n"
                                 "set -g status off\n";
    }
    void TearDown() override {
        if (!socket.empty()) {
            run(tmux("kill-server"));
            std::filesystem::remove(config);
        }
    }
    std::string tmux(const std::string& args) const {
        return "tmux -L " + quote(socket) + " -f " + quote(config) + " " + args;
    }
    // Starts a program (the tour) in an 80 x 25 pane; after keel ends, the
    // pane shows its exit status and whether the terminal is back in cooked
    // mode.
    void start(const std::string& program = "examples/tour.bas") {
        const std::string command = "cd " + quote(source) + " && " + quote(keel) + " run " + quote(program) +
                                    "; echo \"exit=$?\"; stty -a | tr ' ' '\\n' | grep -x -- '-\\?icanon'";
        ASSERT_EQ(run(tmux("new-session -d -s tour -x 80 -y 25 " + quote("sh -c " + quote(command)))).status, 0);
    }
    void start_tour() { start(); }
    std::string pane() const { return run(tmux("capture-pane -p -t tour")).out; }
    // The pane with its history: what the shell printed after keel ended
    // (tmux's own "Pane is dead" line may have scrolled it off the screen).
    std::string history() const { return run(tmux("capture-pane -p -S - -t tour")).out; }
    bool dead() const { return run(tmux("display -p -t tour '#{pane_dead}'")).out.rfind("1", 0) == 0; }
    bool wait_for_end(int seconds = 30) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (dead()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Waits, for the real process in the pane, until the pane shows a text.
    bool wait_for(const std::string& needle, int seconds = 30) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (pane().find(needle) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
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

    ASSERT_EQ(run(tmux("send-keys -t tour x")).status, 0);
    ASSERT_TRUE(wait_for_end()) << pane();
    const std::string after = history();
    EXPECT_NE(after.find("exit=0"), std::string::npos) << after;
    EXPECT_NE(after.find("\nicanon"), std::string::npos) << "the terminal is back in cooked mode\n" << after;
}

TEST_F(TourInTmux, TheLeaveKeyEndsAtOnceAndRestoresTheTerminal) {
    start_tour();
    ASSERT_TRUE(wait_for("Press a key")) << pane();
    ASSERT_EQ(run(tmux("send-keys -t tour C-]")).status, 0);
    ASSERT_TRUE(wait_for_end()) << pane();
    const std::string after = history();
    EXPECT_NE(after.find("exit="), std::string::npos) << after;
    EXPECT_EQ(after.find("Press a key"), std::string::npos) << "the display's screen is gone\n" << after;
    EXPECT_NE(after.find("\nicanon"), std::string::npos) << after;
}

// FADEOUT under the real clock: the live display shows the screen between
// its sweeps, not only before and after. The program fills the screen with
// X and fades it out until a key; a frame in the middle of a fade has a
// blank between two X's in a row, which filling row by row never shows.
TEST_F(TourInTmux, ALiveFadeoutShowsItsSweeps) {
    const std::filesystem::path program = std::filesystem::temp_directory_path() / (socket + ".bas");
    std::ofstream(program) << "DO\n"
                              "    FOR R = 1 TO 25: LOCATE R, 1: PRINT STRING$(80, \"X\");: NEXT R\n"
                              "    CALL FADEOUT(7)\n"
                              "LOOP WHILE INKEY$ = \"\"\n";
    start(program.string());
    const bool seen = wait_for("X X", 30);
    std::filesystem::remove(program);
    EXPECT_TRUE(seen) << pane();
    ASSERT_EQ(run(tmux("send-keys -t tour x")).status, 0);
    ASSERT_TRUE(wait_for_end()) << pane();
    EXPECT_NE(history().find("exit=0"), std::string::npos) << history();
}

}  // namespace
