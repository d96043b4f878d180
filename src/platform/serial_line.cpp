// Host serial lines on POSIX terminals (termios(3), tty_ioctl(4)): the line
// settings become the terminal's speed, character size, parity and stop
// bits; DTR and RTS go out through TIOCMBIS and TIOCMBIC and the modem
// status comes in through TIOCMGET where the device has modem lines; a
// break is TIOCSBRK and TIOCCBRK.

#include "platform/serial_line.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace keel {
namespace {

// How much unsent output a line keeps while the host does not take it.
constexpr std::size_t kSendBacklog = 64 * 1024;

struct Speed {
    std::uint32_t baud;
    speed_t code;
};
constexpr std::array<Speed, 17> kSpeeds{{{50, B50},
                                         {75, B75},
                                         {110, B110},
                                         {134, B134},
                                         {150, B150},
                                         {200, B200},
                                         {300, B300},
                                         {600, B600},
                                         {1200, B1200},
                                         {1800, B1800},
                                         {2400, B2400},
                                         {4800, B4800},
                                         {9600, B9600},
                                         {19200, B19200},
                                         {38400, B38400},
                                         {57600, B57600},
                                         {115200, B115200}}};

// The standard speed nearest to a rate (by ratio): a divisor that gives no
// standard rate, such as 7 (16,457 bits a second), runs at the nearest one.
speed_t nearest_speed(std::uint32_t baud) {
    const Speed* best = &kSpeeds[0];
    double best_distance = INFINITY;
    for (const Speed& s : kSpeeds) {
        const double distance = std::fabs(std::log(static_cast<double>(baud) / s.baud));
        if (distance < best_distance) {
            best_distance = distance;
            best = &s;
        }
    }
    return best->code;
}

std::runtime_error failure(const std::string& device, const std::string& what) {
    return std::runtime_error("serial line " + device + ": " + what + " (" + std::strerror(errno) + ")");
}

void make_raw(int fd, const std::string& device) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) throw failure(device, "not a terminal device");
    ::cfmakeraw(&t);
    // The program watches the carrier itself: reads never wait for it.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) throw failure(device, "cannot set its modes");
}

class TerminalLine final : public SerialLine {
  public:
    // fd: the side keel reads and writes; modes_fd: where the settings go
    // (the far side of a pseudo-terminal, kept open so that the line stays
    // up while programs come and go on it).
    TerminalLine(int fd, int modes_fd, std::string name)
        : fd_(fd), modes_fd_(modes_fd), name_(std::move(name)) {
        make_raw(modes_fd_, name_);
        int bits = 0;
        modem_lines_ = ::ioctl(fd_, TIOCMGET, &bits) == 0;
        configure(LineSettings{});
    }
    ~TerminalLine() override {
        if (modes_fd_ != fd_) ::close(modes_fd_);
        ::close(fd_);
    }
    TerminalLine(const TerminalLine&) = delete;
    TerminalLine& operator=(const TerminalLine&) = delete;

    std::string name() const override { return name_; }

    void configure(const LineSettings& s) override {
        termios t{};
        if (::tcgetattr(modes_fd_, &t) != 0) return;
        to_termios(s, t);
        ::tcsetattr(modes_fd_, TCSANOW, &t);
        if (s.sending_break != breaking_) {
            breaking_ = s.sending_break;
            ::ioctl(fd_, breaking_ ? TIOCSBRK : TIOCCBRK);
        }
    }

    void set_outputs(bool dtr, bool rts) override {
        if (!modem_lines_) return;
        int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
        int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
        if (on) ::ioctl(fd_, TIOCMBIS, &on);
        if (off) ::ioctl(fd_, TIOCMBIC, &off);
    }

    std::optional<ModemInputs> inputs() override {
        int bits = 0;
        if (!modem_lines_ || ::ioctl(fd_, TIOCMGET, &bits) != 0) return std::nullopt;
        return ModemInputs{(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_RI) != 0,
                           (bits & TIOCM_CD) != 0};
    }

    void send(std::span<const std::uint8_t> bytes) override {
        for (std::uint8_t b : bytes)
            if (backlog_.size() < kSendBacklog) backlog_.push_back(b);
        flush();
    }

    std::size_t receive(std::span<std::uint8_t> buffer) override {
        flush();
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        // Nothing yet (EAGAIN), or no program on the far side of a
        // pseudo-terminal (EIO): no bytes.
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

  private:
    void flush() {
        while (!backlog_.empty()) {
            std::array<std::uint8_t, 512> chunk;
            std::size_t n = 0;
            for (auto it = backlog_.begin(); it != backlog_.end() && n < chunk.size(); ++it) chunk[n++] = *it;
            const ssize_t written = ::write(fd_, chunk.data(), n);
            if (written <= 0) return;
            backlog_.erase(backlog_.begin(), backlog_.begin() + written);
        }
    }

    int fd_;
    int modes_fd_;
    std::string name_;
    bool modem_lines_ = false;
    bool breaking_ = false;
    std::deque<std::uint8_t> backlog_;
};

std::unique_ptr<SerialLine> open_pseudo_terminal() {
    const std::string device = kPseudoTerminalDevice;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) throw failure(device, "cannot make a pseudo-terminal");
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ::close(master);
        throw failure(device, "cannot unlock the pseudo-terminal");
    }
    const char* far = ::ptsname(master);
    const std::string name = far ? far : "";
    const int slave = far ? ::open(far, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (slave < 0) {
        ::close(master);
        throw failure(device, "cannot open the pseudo-terminal's far side");
    }
    try {
        return std::make_unique<TerminalLine>(master, slave, name);
    } catch (...) {
        ::close(slave);
        ::close(master);
        throw;
    }
}

}  // namespace

void to_termios(const LineSettings& s, termios& t) {
    const speed_t speed = nearest_speed(s.baud);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    constexpr std::array<tcflag_t, 4> kSizes{CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[static_cast<std::size_t>(s.data_bits - 5) & 3];
    if (s.stop_bits > 1) t.c_cflag |= CSTOPB;
    switch (s.parity) {
        case LineSettings::Parity::kNone:
            break;
        case LineSettings::Parity::kOdd:
            t.c_cflag |= PARENB | PARODD;
            break;
        case LineSettings::Parity::kEven:
            t.c_cflag |= PARENB;
            break;
        // Stick parity: with CMSPAR, PARODD makes the bit always 1.
        case LineSettings::Parity::kMark:
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case LineSettings::Parity::kSpace:
            t.c_cflag |= PARENB | CMSPAR;
            break;
    }
}

std::unique_ptr<SerialLine> open_serial_line(const std::string& device) {
    if (device == kPseudoTerminalDevice) return open_pseudo_terminal();
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw failure(device, "cannot open it");
    if (!::isatty(fd)) {
        ::close(fd);
        errno = ENOTTY;
        throw failure(device, "not a terminal device");
    }
    try {
        return std::make_unique<TerminalLine>(fd, fd, device);
    } catch (...) {
        ::close(fd);
        throw;
    }
}

}  // namespace keel
