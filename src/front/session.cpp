/*
 * Shows the machine's screen on a terminal and feeds it the terminal's input. start() saves the
 * terminal's settings, redirects stderr, publishes a record for the signal handler and becomes the
 * machine's input source. From then on a frame event that reschedules itself, and the machine's
 * own waits and polls, lead into pump_input(), which passes mouse events on at once and queues
 * keys to go out one per check. draw() remembers the last screen and its geometry, by which
 * handle() places mouse reports. stop() undoes start(); when a signal comes first, the handler
 * gives the terminal back from the record.
 */
#include "front/session.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "front/screenshot.hpp"
#include "platform/devices/keyboard.hpp"

namespace keel::front {
namespace {

// A signal's position here is also its index in SignalRestore::previous, so start(), stop() and
// on_signal() all depend on this one order.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTSTP};
constexpr int kSignalCount = static_cast<int>(std::size(kSignals));
constexpr std::uint64_t kPollIntervalNs = 1'000'000;  // input checks from a polling program

}  // namespace

// What a signal handler needs to give the terminal back.
struct SignalRestore {
    // The handler reaches this record and not the session, so the descriptors and both terminal
    // settings are copied in; raw serves to take the terminal again after a stop.
    int in_fd = 0, out_fd = 1;
    termios saved{}, raw{};
    int saved_stderr = -1;
    int log_fd = -1;
    bool log_is_temporary = false;
    // Set once the terminal reports key events: they are switched off
    // with the display, and on again after a stop.
    volatile std::sig_atomic_t keyboard_pushed = 0;
    struct sigaction previous[kSignalCount] {};
};

namespace {

// Signals are process-wide, so the one session that holds the terminal
// publishes its record here; this pointer is the one piece of process
// state the live display keeps, and it is set only while a session runs.
std::atomic<SignalRestore*> g_active{nullptr};

// Writes all the bytes, going on after a short write. An interrupted write is retried, a full
// non-blocking descriptor is waited for in steps of 100 ms, and another error drops the rest
// without telling the caller.
void write_fd(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: write, tcsetattr, dup2, lseek, read only.
void leave_display(const SignalRestore& r) {
    // Popped while the alternate screen is still showing, because terminals with this protocol
    // keep separate keyboard flags for the main and the alternate screen. Entering works the other
    // way round: display first, then push.
    if (r.keyboard_pushed) write_fd(r.out_fd, kPopKeyboard.data(), kPopKeyboard.size());
    write_fd(r.out_fd, kLeaveDisplay.data(), kLeaveDisplay.size());
}

void give_back_terminal(const SignalRestore& r) {
    leave_display(r);
    ::tcsetattr(r.in_fd, TCSAFLUSH, &r.saved);
    // stderr must point at the terminal again before the held-back log is copied, or the text
    // would go back into the log.
    if (r.saved_stderr >= 0) ::dup2(r.saved_stderr, STDERR_FILENO);
    if (r.log_is_temporary && r.log_fd >= 0 && ::lseek(r.log_fd, 0, SEEK_SET) == 0) {
        char buf[1024];
        ssize_t n;
        while ((n = ::read(r.log_fd, buf, sizeof buf)) > 0) write_fd(STDERR_FILENO, buf, static_cast<std::size_t>(n));
    }
}

extern "C" void on_signal(int sig) {
    // The signal may land between a failing call and the code that reads errno.
    const int saved_errno = errno;
    SignalRestore* r = g_active.load();
    if (r) {
        int index = 0;
        while (index < kSignalCount && kSignals[index] != sig) ++index;
        if (sig == SIGTSTP) {
            // Stop with the terminal given back, and take it again on SIGCONT.
            leave_display(*r);
            ::tcsetattr(r->in_fd, TCSAFLUSH, &r->saved);
            ::raise(SIGSTOP);
            ::tcsetattr(r->in_fd, TCSAFLUSH, &r->raw);
            write_fd(r->out_fd, kEnterDisplay.data(), kEnterDisplay.size());
            if (r->keyboard_pushed) write_fd(r->out_fd, kPushKeyboard.data(), kPushKeyboard.size());
            errno = saved_errno;
            return;
        }
        // The exchange lets one caller do the restoring: a different signal that arrives meanwhile
        // finds null and takes the default action.
        if (g_active.exchange(nullptr) == r) give_back_terminal(*r);
        // Let the signal do what it did before: the previous handler, or
        // the default (ending the process with the signal's status).
        if (index < kSignalCount) ::sigaction(sig, &r->previous[index], nullptr);
    } else {
        ::signal(sig, SIG_DFL);
    }
    ::raise(sig);
    // sig is blocked while its own handler runs, so the raised signal takes effect only once this
    // function has returned.
    errno = saved_errno;
}

std::uint64_t cycles_per_frame(double fps) {
    // Written as a negation so that NaN, for which each comparison is false, also falls back to
    // 30.
    if (!(fps > 0)) fps = 30;
    // Clock::kHz is cycles per second, so 30 frames per second gives a thirtieth of it, rounded
    // down.
    return static_cast<std::uint64_t>(static_cast<double>(Clock::kHz) / fps);
}

}  // namespace

std::string key_label(std::string_view name) {
    // "ctrl+f12" is shown as "Ctrl+F12": each part capitalised, function
    // keys in capitals.
    std::string out;
    bool part_start = true;
    for (char c : name) {
        const bool fkey = part_start && (c == 'f' || c == 'F');
        // toupper() needs a value in the range of unsigned char; a negative char would be
        // undefined behaviour.
        out += static_cast<char>(part_start || fkey ? std::toupper(static_cast<unsigned char>(c)) : c);
        // A '+' makes the next character a part's first: in "ctrl+f12" the c and the f are raised,
        // the rest is copied as it stands.
        part_start = (c == '+');
    }
    return out;
}

// Members are initialised in the order of their declaration, so options_ and caps_ must stay
// declared above decoder_ and renderer_, which read them.
TerminalSession::TerminalSession(int in_fd, int out_fd, TerminalCapabilities caps, Options options, Hooks hooks,
                                 HostTime& host)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      caps_(std::move(caps)),
      options_(std::move(options)),
      hooks_(std::move(hooks)),
      host_(host),
      decoder_(parse_key_name(options_.leave_key), parse_key_name(options_.screenshot_key)),
      renderer_(caps_.depth) {
    frame_cycles_ = cycles_per_frame(options_.frames_per_second);
    renderer_.set_graphics_hint(key_label(options_.screenshot_key) + " saves a full screenshot");
}

TerminalSession::~TerminalSession() {
    try {
        stop();
    } catch (...) {
        // A destructor gives the terminal back as far as it can and no more.
    }
}

void TerminalSession::start(Machine& m) {
    if (running_) return;
    if (!caps_.usable) throw std::runtime_error("the live display cannot run: " + caps_.reason);
    if (!::isatty(in_fd_)) throw std::runtime_error("the live display cannot run: its input is not a terminal");
    if (::tcgetattr(in_fd_, &saved_termios_) != 0)
        throw std::runtime_error(std::string("the live display cannot run: ") + std::strerror(errno));
    // Raw mode: no echo, no line editing, no signals from keys (Ctrl-C
    // belongs to the program), no translation of input or output.
    termios raw = saved_termios_;
    raw.c_iflag &= static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF));
    raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    raw.c_cflag = static_cast<tcflag_t>((raw.c_cflag & ~(CSIZE | PARENB)) | CS8);
    // A read returns as soon as one byte is there, with no timer; the waiting is left to poll().
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    // An early look while nothing has been changed yet; the exchange below is what claims the
    // terminal.
    if (g_active.load() != nullptr)
        throw std::runtime_error("the live display cannot run: another session holds the terminal");
    if (::tcsetattr(in_fd_, TCSAFLUSH, &raw) != 0)
        throw std::runtime_error(std::string("the live display cannot run: ") + std::strerror(errno));
    // Must come before the record is filled, which copies the descriptors this call sets.
    redirect_diagnostics();
    // The record is complete before a handler can see it.
    auto record = std::make_unique<SignalRestore>();
    record->in_fd = in_fd_;
    record->out_fd = out_fd_;
    record->saved = saved_termios_;
    record->raw = raw;
    record->saved_stderr = saved_stderr_;
    record->log_fd = log_fd_;
    record->log_is_temporary = log_is_temporary_;
    SignalRestore* expected = nullptr;
    // If another session got in since the first look, both the terminal mode and stderr are put
    // back before the throw.
    if (!g_active.compare_exchange_strong(expected, record.get())) {
        ::tcsetattr(in_fd_, TCSAFLUSH, &saved_termios_);
        restore_diagnostics();
        throw std::runtime_error("the live display cannot run: another session holds the terminal");
    }
    struct sigaction action{};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART an interrupted call can return EINTR, which write_fd() answers by trying
    // again.
    action.sa_flags = 0;
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &action, &record->previous[i]);
    // The move hands over ownership but leaves the record at its address, so g_active stays valid.
    signal_record_ = std::move(record);

    // A new flag for each run: a frame left over from an earlier run holds the old one and does
    // nothing.
    alive_ = std::make_shared<bool>(true);
    write_all(std::string(kEnterDisplay));
    // A terminal with the keyboard enhancement answers; its answer comes
    // among the keys, and the display then asks for key events.
    write_all(std::string(kQueryKeyboard));
    keyboard_pushed_ = false;
    running_ = true;
    machine_ = &m;
    // The alternate screen starts out blank, so nothing remembered from an earlier run may hold
    // back the first frame.
    renderer_.invalidate();
    last_screen_.reset();
    m.set_input_source(this);
    last_input_ns_ = host_.monotonic_ns();
    draw(m);
    schedule_frame(m);
}

void TerminalSession::stop() {
    // Makes a second call harmless, such as the destructor's after an explicit stop(), and keeps a
    // session that never started from touching the terminal.
    if (!running_) return;
    running_ = false;
    *alive_ = false;
    if (machine_) machine_->set_input_source(nullptr);
    // A copy, because a failed exchange overwrites its first argument. It fails when the handler
    // has already taken the record.
    SignalRestore* r = signal_record_.get();
    g_active.compare_exchange_strong(r, nullptr);
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &signal_record_->previous[i], nullptr);
    if (keyboard_pushed_) write_all(std::string(kPopKeyboard));
    keyboard_pushed_ = false;
    decoder_.set_key_events(false);
    write_all(std::string(kLeaveDisplay));
    ::tcsetattr(in_fd_, TCSAFLUSH, &saved_termios_);
    // Comes after the alternate screen is left, so that held-back text appears on the user's
    // normal screen and stays there.
    restore_diagnostics();
    // Freed only now, since the previous signal actions were read from it above.
    signal_record_.reset();
    machine_ = nullptr;
}

void TerminalSession::redirect_diagnostics() {
    // Text buffered before the display started still belongs on the old stderr.
    std::fflush(stderr);
    if (!options_.log_file.empty()) {
        log_fd_ = ::open(options_.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        log_is_temporary_ = false;
    }
    // Reached when no log file is named and also when the named one could not be opened.
    if (log_fd_ < 0) {
        std::string pattern = (std::filesystem::temp_directory_path() / "keel-log-XXXXXX").string();
        log_fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        // The open descriptor keeps the nameless file usable, and the system frees it on close,
        // even if the process is killed.
        if (log_fd_ >= 0) ::unlink(pattern.c_str());
        log_is_temporary_ = true;
    }
    if (log_fd_ < 0) return;  // nowhere to put them: diagnostics stay on stderr
    // Asks for a descriptor from 3 up so that the copy cannot take the place of a closed standard
    // stream, and closes it on exec.
    saved_stderr_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    ::dup2(log_fd_, STDERR_FILENO);
}

void TerminalSession::restore_diagnostics() {
    // Whatever is still buffered goes to the log first, after the text already there.
    std::fflush(stderr);
    if (saved_stderr_ >= 0) {
        ::dup2(saved_stderr_, STDERR_FILENO);
        ::close(saved_stderr_);
        saved_stderr_ = -1;
    }
    if (log_fd_ >= 0) {
        // The log shares its file offset with the stderr that wrote to it, so it stands at the end
        // and has to be rewound.
        if (log_is_temporary_ && ::lseek(log_fd_, 0, SEEK_SET) == 0) {
            char buf[4096];
            ssize_t n;
            while ((n = ::read(log_fd_, buf, sizeof buf)) > 0) write_fd(STDERR_FILENO, buf, static_cast<std::size_t>(n));
        }
        ::close(log_fd_);
        // redirect_diagnostics() takes a negative log_fd_ to mean that no log is open, so a later
        // start() relies on this.
        log_fd_ = -1;
    }
}

void TerminalSession::write_all(const std::string& bytes) const { write_fd(out_fd_, bytes.data(), bytes.size()); }

TerminalSize TerminalSession::terminal_size() const {
    winsize ws{};
    // Asked again for each frame, which is how a resized window is noticed. A failed call or a
    // size of zero gives 80 by 24.
    if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) return {ws.ws_col, ws.ws_row};
    return {80, 24};
}

Screen TerminalSession::snapshot(Machine& m) const {
    // A named local, because video may refer to it until the snapshot is taken.
    const StandardVideo standard;
    const VideoHardware& video = hooks_.video ? hooks_.video(m) : standard;
    std::optional<CellPosition> pointer = hooks_.pointer ? hooks_.pointer(m) : std::nullopt;
    return take_snapshot(m.memory(), video, pointer);
}

void TerminalSession::draw(Machine& m) {
    if (!running_ && machine_ == nullptr) return;
    Screen screen = snapshot(m);
    const TerminalSize size = terminal_size();
    if (last_screen_ && size == last_size_ && screen == *last_screen_) {
        // Nothing changed: the terminal already shows this frame.
        ++frames_;
        // An unchanged frame also counts for the host's rate limit, since taking and comparing the
        // snapshot has its cost too.
        last_frame_ns_ = host_.monotonic_ns();
        return;
    }
    last_size_ = size;
    // Kept in step with what goes to the terminal next, so that a mouse report is placed on the
    // screen the user sees.
    if (const auto* text = std::get_if<TextScreen>(&screen)) {
        geometry_ = Geometry{true, text->columns, text->rows, {}, TextRenderer::first_row(*text, last_size_)};
    } else {
        const auto& p = std::get<PixelScreen>(screen);
        geometry_ = Geometry{false, p.width, p.height, TextRenderer::picture_cells(p, last_size_)};
    }
    write_all(renderer_.frame(screen, last_size_));
    last_screen_ = std::move(screen);
    ++frames_;
    last_frame_ns_ = host_.monotonic_ns();
}

void TerminalSession::schedule_frame(Machine& m) {
    // The callback may run after the session is gone, so it looks at this flag before it touches
    // the session.
    std::weak_ptr<bool> alive = alive_;
    m.schedule(m.clock().now() + frame_cycles_, [this, alive](Machine& mm) {
        const auto a = alive.lock();
        if (a && *a) frame_tick(mm);
    });
}

void TerminalSession::frame_tick(Machine& m) {
    schedule_frame(m);
    pump_input(m);
    // Ticks follow machine time, which may run far ahead of the host's. Input is read on each
    // tick, but a tick that comes too soon after the last frame draws nothing.
    if (host_.monotonic_ns() - last_frame_ns_ >= options_.min_host_frame_ns) draw(m);
}

std::filesystem::path TerminalSession::screenshot(Machine& m) {
    FontSource fonts;
    if (hooks_.font) fonts = [&](int height) { return hooks_.font(m, height); };
    const Image image = screen_image(snapshot(m), fonts);
    // The counter goes up before the write, so a failed write uses up its number.
    const std::filesystem::path path = numbered_screenshot(options_.screenshot_base, ++screenshots_);
    write_png(path, image);
    return path;
}

bool TerminalSession::handle(Machine& m, const InputEvent& e) {
    if (const auto* k = std::get_if<KeyStroke>(&e)) {
        // Not yet delivered, hence false: deliver_one_key() sends it on.
        keys_.push_back(*k);
        return false;
    }
    if (const auto* mouse = std::get_if<MouseReport>(&e)) {
        if (!hooks_.mouse || !geometry_) return false;
        MouseInput in{*mouse, 0, 0};
        const Geometry& g = *geometry_;
        if (g.text) {
            // A terminal larger than the page reports cells outside it; they count as the last
            // column or row.
            const int column = std::min(mouse->column, g.width - 1);
            const int row = std::min(mouse->row + g.first_row, g.height - 1);
            // With 80 columns a cell is 640 / 80 = 8 units wide, so column 10 gives 80; with 40
            // columns it is 16 and gives 160.
            in.x = column * (640 / std::max(g.width, 1));
            in.y = row * 8;
        } else {
            const int column = std::min(mouse->column, g.cells.columns - 1);
            const int row = std::min(mouse->row, g.cells.rows - 1);
            // Takes the middle of the cell. For a 320-pixel picture across 80 cells, column 0
            // gives 320 / 160 = 2 and column 79 gives 159 * 320 / 160 = 318, doubled below to 4
            // and 636.
            in.x = (2 * column + 1) * g.width / (2 * g.cells.columns);
            in.y = (2 * row + 1) * g.height / (2 * g.cells.rows);
            if (g.width == 320) in.x *= 2;
        }
        hooks_.mouse(m, in);
        return true;
    }
    if (std::holds_alternative<KeyboardProtocol>(e)) {
        // stop() pops once, so a second answer from the terminal must not push again.
        if (!keyboard_pushed_) {
            write_all(std::string(kPushKeyboard));
            keyboard_pushed_ = true;
            // Tells the handler that it too has flags to pop.
            if (signal_record_) signal_record_->keyboard_pushed = 1;
            decoder_.set_key_events(true);
        }
        return false;
    }
    if (std::get<Command>(e) == Command::kLeave) {
        // Only noted here; pump_input() throws once the whole batch of events has been handled.
        leave_ = true;
        return false;
    }
    // The remaining command is the screenshot. A failure goes to the diagnostics and the program
    // runs on.
    try {
        const std::filesystem::path path = screenshot(m);
        std::fprintf(stderr, "keel: screenshot %s\n", path.c_str());
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "keel: no screenshot: %s\n", ex.what());
    }
    return false;
}

bool TerminalSession::deliver_one_key(Machine& m) {
    if (keys_.empty()) return false;
    const KeyStroke k = keys_.front();
    // Removed before delivery, so a hook that throws does not leave the stroke to be sent twice.
    keys_.erase(keys_.begin());
    const std::vector<std::uint8_t> bytes = scan_bytes(k);
    if (hooks_.keyboard) {
        hooks_.keyboard(m, bytes);
    } else {
        for (std::uint8_t b : bytes) devices::keyboard_send(m, b);
    }
    return true;
}

bool TerminalSession::pump_input(Machine& m) {
    if (!running_) return false;
    const std::uint64_t now = host_.monotonic_ns();
    std::vector<InputEvent> events;
    for (;;) {
        pollfd p{in_fd_, POLLIN, 0};
        // A timeout of 0 only looks, so this loop never waits for input.
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
        char buf[4096];
        const ssize_t n = ::read(in_fd_, buf, sizeof buf);
        if (n <= 0) break;
        last_input_ns_ = now;
        std::vector<InputEvent> got = decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
        events.insert(events.end(), got.begin(), got.end());
        // A read that did not fill the buffer has emptied the terminal's input, which saves
        // another poll.
        if (n < static_cast<ssize_t>(sizeof buf)) break;
    }
    // Esc alone is also the start of longer sequences. Bytes read in this call set last_input_ns_
    // to now, a difference of 0, so they are left for a later call, by default 30 ms on.
    if (decoder_.pending() && now - last_input_ns_ >= options_.esc_timeout_ns) {
        std::vector<InputEvent> got = decoder_.timeout();
        events.insert(events.end(), got.begin(), got.end());
    }
    bool delivered = false;
    // handle() stands on the left so that it runs for each event; the other way round, || would
    // skip the events after the first delivered one.
    for (const InputEvent& e : events) delivered = handle(m, e) || delivered;
    if (leave_) throw DisplayLeft();
    return deliver_one_key(m) || delivered;
}

void TerminalSession::hold_final_screen(Machine& m, std::string_view prompt) {
    if (!running_) return;
    keys_.clear();
    renderer_.invalidate();
    last_screen_.reset();
    draw(m);
    const TerminalSize size = terminal_size();
    std::string line = "\x1b[" + std::to_string(size.rows) + ";1H\x1b[0m\x1b[7m";
    // Cut to the terminal's width, as a longer line could wrap on the last row and scroll the
    // picture.
    line.append(prompt.substr(0, static_cast<std::size_t>(size.columns)));
    line += "\x1b[0m\x1b[K";
    write_all(line);
    for (;;) {
        pollfd p{in_fd_, POLLIN, 0};
        // With an unfinished sequence pending it waits 30 ms by default; otherwise -1 blocks until
        // input comes.
        const int timeout = decoder_.pending() ? static_cast<int>(options_.esc_timeout_ns / 1'000'000) : -1;
        const int ready = ::poll(&p, 1, timeout);
        // A stop and continue also interrupts the poll, and does not mean that the terminal is
        // gone.
        if (ready < 0 && errno == EINTR) continue;
        std::vector<InputEvent> events;
        if (ready == 0) {
            events = decoder_.timeout();
        } else {
            if (ready < 0 || !(p.revents & POLLIN)) return;  // the terminal is gone
            char buf[256];
            const ssize_t n = ::read(in_fd_, buf, sizeof buf);
            if (n <= 0) return;
            events = decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
        }
        for (const InputEvent& e : events) {
            if (const auto* k = std::get_if<KeyStroke>(&e)) {
                // The key that ended the program may still be down, and its release must not
                // dismiss the screen.
                if (k->action != KeyStroke::Action::kRelease) return;
            } else if (const auto* mouse = std::get_if<MouseReport>(&e)) {
                if (mouse->kind == MouseReport::Kind::kPress) return;
            } else if (const auto* c = std::get_if<Command>(&e); c && *c == Command::kLeave) {
                return;
            }
        }
    }
}

int TerminalSession::wait_timeout_ms(Machine& m) const {
    // Under virtual time the wait is one frame, about 33.3 ms at 30 frames per second.
    std::uint64_t wait_ns = 1'000'000'000ull * frame_cycles_ / Clock::kHz;
    if (m.clock().mode() == ClockMode::kReal) {
        // Until the machine has something to do: its next tick or frame.
        const std::uint64_t now = m.clock().now(), next = m.next_event();
        // An event that is due or overdue gives 0, so the poll does not block.
        wait_ns = next > now ? (next - now) * 1'000'000'000ull / Clock::kHz : 0;
    }
    // The pause that makes a lone Esc the Esc key.
    if (decoder_.pending()) wait_ns = std::min(wait_ns, options_.esc_timeout_ns);
    // Rounded up, so 33.3 ms becomes 34. Rounding down would turn the last part of a millisecond
    // into 0 and have the caller spin until the event is due.
    return static_cast<int>((wait_ns + 999'999) / 1'000'000);
}

bool TerminalSession::waiting(Machine& m, InputWait) {
    if (!running_) return false;
    // With strokes still queued it neither draws nor blocks, and the next one goes out at once.
    if (keys_.empty()) {
        // The screen as the wait begins, unless a frame has just shown it.
        if (host_.monotonic_ns() - last_frame_ns_ >= options_.min_host_frame_ns) draw(m);
        // Block until the terminal sends something or the machine's next
        // event is due.
        pollfd p{in_fd_, POLLIN, 0};
        ::poll(&p, 1, wait_timeout_ms(m));
    }
    const bool delivered = pump_input(m);
    // Counts as a check, so a polled() right after it does not read the terminal again.
    last_poll_ns_ = host_.monotonic_ns();
    return delivered;
}

void TerminalSession::polled(Machine& m) {
    if (!running_) return;
    const std::uint64_t now = host_.monotonic_ns();
    // A program may look for keys in a tight loop; this spares it a system call each time. Queued
    // strokes are not held up by the limit.
    if (keys_.empty() && now - last_poll_ns_ < kPollIntervalNs) return;
    last_poll_ns_ = now;
    pump_input(m);
}

}  // namespace keel::front
