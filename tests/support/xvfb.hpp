#pragma once
// keel run for real, in a window on a private X server: the fixture starts
// Xvfb on a free display, runs keel in a folder of its own with DISPLAY
// pointing there, finds its window, sends keys and pointer events with the
// X test extension (xdotool) and grabs the window (ImageMagick's import).
// Skipped when this build has no keel binary (KEEL_BINARY), when the tools
// are missing, or when Xvfb cannot start.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/tmux.hpp"

namespace keel::testing {

class XvfbTest : public ::testing::Test {
  protected:
    std::string keel;
    std::string display;  // ":N"
    std::filesystem::path dir;
    pid_t server = -1, program = -1;

    void SetUp() override {
        const char* binary = std::getenv("KEEL_BINARY");
        if (!binary || !std::filesystem::exists(binary)) GTEST_SKIP() << "KEEL_BINARY is not set";
        keel = std::filesystem::absolute(binary).string();
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (shell(std::string("command -v ") + tool).status != 0)
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";
        if (!start_server()) GTEST_SKIP() << "Xvfb cannot start here";
        dir = std::filesystem::temp_directory_path() /
              ("keel-window-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (program > 0) {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
        }
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Xvfb picks a free display and writes its number to a pipe.
    bool start_server() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        server = ::fork();
        if (server < 0) return false;
        if (server == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0) {
            char c;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) return false;
        display = ":" + number;
        return true;
    }

    std::string x(const std::string& command) const { return "DISPLAY=" + display + " " + command; }

    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }

    // keel run ARGS in the fixture's folder (its drive C:), standard output
    // and error to out.txt and err.txt. The software renderer draws the same
    // pixels on every machine.
    void run_keel(const std::string& args) {
        const std::string suppressions = std::string(KEEL_SOURCE_DIR) + "/tests/support/lsan-window.supp";
        const std::string command =
            "cd " + quote(dir.string()) + " && DISPLAY=" + display +
            " SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software LSAN_OPTIONS=suppressions=" +
            quote(suppressions) + " exec " + quote(keel) + " run " + args + " >out.txt 2>err.txt";
        program = ::fork();
        if (program == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    // Waits for keel to end: its exit status, or nothing after the time.
    std::optional<int> wait_for_exit(int seconds = 30) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(program, &status, WNOHANG) == program) {
                program = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    bool wait_for_file(const std::string& name, int seconds = 30) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (std::filesystem::exists(dir / name)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The window keel opened (its title starts "keel: "), given the focus
    // and the pointer; empty when none came.
    std::string window(int seconds = 30) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            ShellResult r = shell(x("xdotool search --onlyvisible --name '^keel: '"));
            if (r.status == 0 && !r.out.empty()) {
                const std::string id = r.out.substr(0, r.out.find('\n'));
                shell(x("xdotool windowfocus " + id + " mousemove --window " + id + " 1 1"));
                return id;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    // xdotool's commands, as its command line takes them. (A button after a
    // move --window in the same command line goes to the window as a sent
    // event, which the window does not always get: one command a call.)
    void xdotool(const std::string& commands) const {
        ASSERT_EQ(shell(x("xdotool " + commands)).status, 0) << commands;
    }

    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace keel::testing
