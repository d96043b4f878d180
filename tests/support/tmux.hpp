#pragma once
// keel run for real, in a tmux pane: the fixture starts a private tmux
// server, runs a command in an 80 x 25 pane, sends keys with send-keys and
// reads the pane with capture-pane. Skipped when this build has no keel
// binary (KEEL_BINARY) or tmux is missing.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace keel::testing {

struct ShellResult {
    int status = -1;
    std::string out;
};

// A shell command with its output and error output.
inline ShellResult shell(const std::string& command) {
    ShellResult r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A word for the shell.
inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class TmuxTest : public ::testing::Test {
  protected:
    std::string keel, socket, config;
    const std::string source = KEEL_SOURCE_DIR;

    void SetUp() override {
        const char* binary = std::getenv("KEEL_BINARY");
        if (!binary || !std::filesystem::exists(binary)) GTEST_SKIP() << "KEEL_BINARY is not set";
        keel = binary;
        if (shell("command -v tmux").status != 0) GTEST_SKIP() << "tmux is not installed";
        socket = "keel-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        config = (std::filesystem::temp_directory_path() / (socket + ".conf")).string();
        std::ofstream(config) << "set -g remain-on-exit on\nset -g default-terminal tmux-256color\n"
                                 "set -g status off\n";
    }
    void TearDown() override {
        if (!socket.empty()) {
            shell(tmux("kill-server"));
            std::filesystem::remove(config);
        }
    }
    std::string tmux(const std::string& args) const {
        return "tmux -L " + quote(socket) + " -f " + quote(config) + " " + args;
    }
    // Runs a shell command in a new 80 x 25 pane named "t".
    void start(const std::string& command) {
        ASSERT_EQ(shell(tmux("new-session -d -s t -x 80 -y 25 " + quote("sh -c " + quote(command)))).status,
                  0);
    }
    // The process the pane runs (the command's own when it starts with exec).
    int pane_pid() const { return std::atoi(shell(tmux("display -p -t t '#{pane_pid}'")).out.c_str()); }
    void send_keys(const std::string& keys) const {
        ASSERT_EQ(shell(tmux("send-keys -t t " + keys)).status, 0);
    }
    std::string pane() const { return shell(tmux("capture-pane -p -t t")).out; }
    // The pane with its history: what the shell printed after keel ended
    // (tmux's own "Pane is dead" line may have scrolled it off the screen).
    std::string history() const { return shell(tmux("capture-pane -p -S - -t t")).out; }
    bool dead() const { return shell(tmux("display -p -t t '#{pane_dead}'")).out.rfind("1", 0) == 0; }
    bool wait_for_end(int seconds = 30) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (dead()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // A live run that has ended keeps its last screen under the display's
    // line on the pane's last row until a key: waits for the line, checks
    // it is on the last row, presses a key and waits for the end.
    bool leave_final_screen(int seconds = 30) const {
        if (!wait_for("Press a key to leave", seconds)) return false;
        const std::string shown = pane();
        const std::size_t last_row = shown.rfind('\n', shown.size() >= 2 ? shown.size() - 2 : 0);
        if (shown.find("Press a key to leave", last_row == std::string::npos ? 0 : last_row) == std::string::npos)
            return false;
        send_keys("Enter");
        return wait_for_end(seconds);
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

}  // namespace keel::testing
