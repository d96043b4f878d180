#pragma once
// A pseudo-terminal pair for tests of the live display: the session gets
// the terminal side, the test reads what it draws and types on the other.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace keel::testing {

class PseudoTerminal {
public:
    explicit PseudoTerminal(int columns = 80, int rows = 25) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) throw std::runtime_error("cannot open the pseudo-terminal");
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(columns);
        ws.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(master_, TIOCSWINSZ, &ws);
    }
    ~PseudoTerminal() {
        ::close(slave_);
        ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int terminal() const { return slave_; }
    // Types bytes on the keyboard of the terminal.
    void type(std::string_view bytes) const {
        if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("cannot type on the pseudo-terminal");
        // Wait until the bytes can be read on the terminal side.
        pollfd p{slave_, POLLIN, 0};
        ::poll(&p, 1, 1000);
    }
    // Everything drawn so far that has not been read yet.
    std::string drawn() const {
        std::string out;
        char buf[65536];
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, out.empty() ? 200 : 20) <= 0 || !(p.revents & POLLIN)) break;
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // Exactly count bytes from the terminal side, or what came of them in
    // two seconds: for output that arrives a few bytes at a time.
    std::string drawn(std::size_t count) const {
        std::string out;
        char buf[4096];
        for (pollfd p{master_, POLLIN, 0}; out.size() < count && ::poll(&p, 1, 2000) == 1;) {
            const ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    termios modes() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }

private:
    int master_ = -1, slave_ = -1;
};

}  // namespace keel::testing
