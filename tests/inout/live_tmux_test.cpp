// The keyboard routines in a live run: keel in a tmux pane, keys sent with
// send-keys. A program waiting for a key or a click sleeps in the host, and
// the terminal's modified keys reach the program as the PC's key words.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/dos_fixture.hpp"
#include "support/tmux.hpp"

namespace keel {
namespace {

using testing::quote;

// User and system time of a process, in seconds (/proc/PID/stat, fields 14
// and 15, counted after the command name in parentheses).
double cpu_seconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The share of a core a waiting program may take: 1%, and ten times that
// in a build with the sanitizers, whose checks make every wake-up slower (a
// program that spun would take all of it).
#if defined(__SANITIZE_ADDRESS__)
constexpr double kWaitShare = 0.10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kWaitShare = 0.10;
#else
constexpr double kWaitShare = 0.01;
#endif
#else
constexpr double kWaitShare = 0.01;
#endif

class LiveKeys : public testing::TmuxTest {
  protected:
    testing::TempDir dir;

    // Runs a program live in the pane; keel is the pane's own process.
    void run_live(const std::string& source) {
        dir.write("live.bas", source);
        start("cd " + quote(dir.path().string()) + " && exec " + quote(keel) + " run live.bas");
    }
};

TEST_F(LiveKeys, AWaitingGetkeySleepsInTheHost) {
    run_live(
        "DEFINT A-Z\nPRINT \"Waiting\"\nCALL GETKEY(1, a, s, l, r)\nPRINT \"Got\"; a; s\n"
        "CALL GETKEY(1, a, s, l, r)\n");
    ASSERT_TRUE(wait_for("Waiting")) << pane();
    const int pid = pane_pid();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpu_before = cpu_seconds(pid);
    const auto wall_before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const double cpu = cpu_seconds(pid) - cpu_before;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_before;
    EXPECT_LT(cpu, kWaitShare * wall.count()) << cpu << " s of CPU in " << wall.count() << " s";
    // and the wait still ends on a key at once
    send_keys("x");
    EXPECT_TRUE(wait_for("Got 120  45", 5)) << pane();
    send_keys("q");
    EXPECT_TRUE(leave_final_screen()) << pane();
}

TEST_F(LiveKeys, AClickInTheTerminalEndsAKeyOrClickWait) {
    run_live(
        "DEFINT A-Z\nCALL MMCHECK(b): CALL MMCURSORON\nPRINT \"Click\"\nCALL GETKEY(1, a, s, l, r)\n"
        "CALL GETMOUSELOC(row, col)\nPRINT \"Clicked\"; l; r; row; col\nCALL GETKEY(0, a, s, l, r)\n");
    ASSERT_TRUE(wait_for("Click")) << pane();
    send_keys("-l " + quote("\x1b[<0;30;10M"));  // an SGR report: left button down at row 10, column 30
    send_keys("-l " + quote("\x1b[<0;30;10m"));
    EXPECT_TRUE(wait_for("Clicked 1  0  10  30")) << pane();
    send_keys("q");
    EXPECT_TRUE(leave_final_screen()) << pane();
}

TEST_F(LiveKeys, ModifiedKeysGiveThePcsKeyWords) {
    run_live(
        "DEFINT A-Z\nPRINT \"Ready\"\nFOR i = 1 TO 3\nCALL GETKEY(0, a, s, l, r)\nPRINT \"Key\"; a; s\n"
        "NEXT\nCALL GETKEY(0, a, s, l, r)\n");
    ASSERT_TRUE(wait_for("Ready")) << pane();
    send_keys("S-F1");
    ASSERT_TRUE(wait_for("Key 0  84")) << pane();  // Shift+F1: 5400h
    send_keys("M-x");
    ASSERT_TRUE(wait_for("Key 0  45")) << pane();  // Alt+X: 2D00h
    send_keys("C-c");
    ASSERT_TRUE(wait_for("Key 3  46")) << pane();  // Ctrl+C: 2E03h, the program's key
    send_keys("q");
    EXPECT_TRUE(leave_final_screen()) << pane();
}

}  // namespace
}  // namespace keel
