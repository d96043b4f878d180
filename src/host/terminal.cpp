/*
 * Drives the host's terminal through standard input and output. The factory reads the current
 * settings, the constructor switches to character input without echo, and the destructor puts the
 * saved settings back, so the object's lifetime bounds the change.
 */
#include "host/terminal.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace keel {
namespace {

class SystemTerminal : public Terminal {
public:
    explicit SystemTerminal(const termios& saved) : saved_(saved) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        // With both at 0 a read returns at once even when nothing is typed; the waiting is left to
        // poll.
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    ~SystemTerminal() override { tcsetattr(STDIN_FILENO, TCSANOW, &saved_); }

    void write(std::string_view text) override {
        while (!text.empty()) {
            const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
            // A failed write drops the rest of the text; a short one goes round again.
            if (n <= 0) return;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    std::string read(int timeout_ms) override {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        std::string out;
        // A timeout and an error both give an empty string.
        if (poll(&p, 1, timeout_ms) <= 0) return out;
        char buf[64];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) out.assign(buf, static_cast<std::size_t>(n));
        return out;
    }

    std::uint64_t now_ms() override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }

private:
    termios saved_;
};

}  // namespace

std::unique_ptr<Terminal> make_system_terminal() {
    termios saved;
    // Standard output must be a terminal too.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return nullptr;
    return std::make_unique<SystemTerminal>(saved);
}

}  // namespace keel
