#include "run/runner.hpp"

#include <poll.h>
#include <signal.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "front/printer_pages.hpp"
#include "front/screenshot.hpp"
#include "front/sdl_audio.hpp"
#include "front/snapshot.hpp"
#include "front/wav.hpp"
#include "host/basic/interpreter.hpp"
#include "host/basic/parser.hpp"
#include "host/basic/text.hpp"
#include "host/host.hpp"
#include "platform/bios/data_area_access.hpp"
#include "platform/devices/keyboard.hpp"
#include "platform/devices/parallel.hpp"
#include "platform/devices/serial.hpp"
#include "platform/devices/timer.hpp"
#include "platform/devices/video.hpp"
#include "platform/dos/codes.hpp"
#include "platform/drivers/drivers.hpp"
#include "platform/layout.hpp"
#include "run/machine_video.hpp"
#include "run/sources.hpp"

namespace keel {
namespace {

constexpr int kDriveC = 2;
constexpr int kLpt1 = 0;
// The ROM font the printed pages are drawn with.
constexpr int kPrinterFontHeight = 16;
// The live display's line under a program that has ended.
constexpr std::string_view kHoldPrompt = "Press a key to leave";

// Ends the program through DOS with an exit code; what reaches DOS (after
// any hook on int 21h) is the status.
int terminate(Machine& m, std::uint8_t code) {
    Registers r = m.cpu();
    r.ax = static_cast<std::uint16_t>(0x4C00 | code);
    try {
        m.interrupt(0x21, r);
    } catch (const ProgramExit& e) {
        return e.code();
    }
    return code;
}

// "FILE:LINE: ", or "FILE: " before the program's first line has run.
std::string location(const basic::Program& p, int line) {
    return p.where(line) + ": ";
}

// The machine's diagnostics go where the run's messages go, at once: in a
// live run standard error is the display's log.
class StreamDiagnostics final : public Diagnostics {
  public:
    explicit StreamDiagnostics(std::ostream& out) : out_(out) {}
    void report(std::string_view line) override { out_ << line << '\n' << std::flush; }

  private:
    std::ostream& out_;
};

// Keys come from the --keys queue first; once it is used up, from the live
// display's terminal when there is one. Mouse events come from the --mouse
// script, scheduled on the machine, and from the terminal. Without a
// terminal a wait ends the run once the keys are used up and, for a wait
// that a click also ends, the mouse script too.
class RunInput final : public InputSource {
  public:
    // A program that polls the keyboard in a loop waits at most this long
    // for the terminal at each empty poll, so that it does not spin the host.
    static constexpr int kPollPauseMs = 1;
    // A program that has waited this recently is in a loop that waits
    // between its polls (a key-or-click wait): its polls need no pause.
    static constexpr std::uint64_t kWaitLoopCycles = Clock::kTickCycles;

    RunInput(basic::KeyQueue& queue, front::LiveDisplay* live, int in_fd, std::function<void()> check)
        : queue_(queue), live_(live), in_fd_(in_fd), check_(std::move(check)) {}
    // The machine time the mouse script ends at.
    void set_mouse_until(std::uint64_t at) { mouse_until_ = at; }

    bool waiting(Machine& m, InputWait what) override {
        if (check_) check_();
        if (live_ && queue_.exhausted()) {
            queue_.pump(m);
            const bool delivered = live_->waiting(m, what);
            waited_at_ = m.clock().now();
            return delivered;
        }
        if (!live_ && what == InputWait::kKeyOrMouse && mouse_coming(m)) {
            queue_.pump(m);
            return false;
        }
        return queue_.waiting(m, what);
    }
    void polled(Machine& m) override {
        if (check_ && ++polls_ % kPollsPerCheck == 0) check_();
        if (!live_) {
            if (mouse_coming(m)) queue_.more_to_come();
            return queue_.polled(m);
        }
        queue_.pump(m);
        if (queue_.exhausted() && buffer_empty(m) && m.clock().now() - waited_at_ >= kWaitLoopCycles) {
            pollfd p{in_fd_, POLLIN, 0};
            ::poll(&p, 1, kPollPauseMs);
        }
        live_->polled(m);
    }

  private:
    static bool buffer_empty(Machine& m) {
        return bios::bda16(m, KEEL_BDA(kbd_head)) == bios::bda16(m, KEEL_BDA(kbd_tail));
    }
    bool mouse_coming(Machine& m) const { return m.clock().now() < mouse_until_; }

    basic::KeyQueue& queue_;
    front::LiveDisplay* live_;
    int in_fd_;
    std::uint64_t mouse_until_ = 0;
    std::uint64_t waited_at_ = 0;
    // The run's limits, checked while the program waits for input as well
    // as between its statements.
    static constexpr std::uint64_t kPollsPerCheck = 256;
    std::function<void()> check_;
    std::uint64_t polls_ = 0;
};

// What ends a run from outside the program: the time limit on the host's
// clock, and SIGINT when the caller has blocked it for the run to take
// (asked of the system no more often than every kSignalLookNs of the host's
// time, as a look at the clock costs far less than one at the signals).
class RunGuard {
  public:
    static constexpr std::uint64_t kSignalLookNs = 10000000;

    explicit RunGuard(const RunOptions& o) : o_(o) {
        if (o.time_limit > 0 || o.take_interrupt) {
            if (!o.limit_clock) own_clock_ = make_system_host_time();
            clock_ = o.limit_clock ? o.limit_clock : own_clock_.get();
        }
        if (o.time_limit > 0) {
            const double ns = o.time_limit * 1e9;
            deadline_ =
                clock_->monotonic_ns() + (ns >= 1.8e19 ? UINT64_MAX / 2 : static_cast<std::uint64_t>(ns));
        }
    }
    bool active() const { return clock_ != nullptr; }
    // Looks at the limits at every timer tick of machine time as well, at
    // the machine's safe points: a routine that takes long (a fade that
    // waits for thousands of retraces) is ended inside it.
    void watch(Machine& m) {
        m.schedule(m.clock().now() + Clock::kTickCycles, [this](Machine& mm) {
            check();
            watch(mm);
        });
    }
    void check() {
        const std::uint64_t now = clock_->monotonic_ns();
        if (o_.take_interrupt && now >= next_signal_look_) {
            next_signal_look_ = now + kSignalLookNs;
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGINT);
            const timespec now{0, 0};
            if (sigtimedwait(&set, nullptr, &now) == SIGINT)
                throw basic::RunStopped(basic::RunStopped::Reason::kInterrupt, "interrupted (Ctrl+C)");
        }
        if (o_.time_limit > 0 && now >= deadline_) {
            std::ostringstream text;
            text << "the time limit (" << o_.time_limit << " s) was reached";
            throw basic::RunStopped(basic::RunStopped::Reason::kLimit, text.str());
        }
    }

  private:
    const RunOptions& o_;
    std::unique_ptr<HostTime> own_clock_;
    HostTime* clock_ = nullptr;
    std::uint64_t deadline_ = 0;
    std::uint64_t next_signal_look_ = 0;
};

// The session's connections to this machine's keyboard, mouse driver,
// adapter and fonts.
front::TerminalSession::Hooks session_hooks(const basic::KeySink& sink, const MachineVideo& video) {
    front::TerminalSession::Hooks h;
    h.keyboard = [sink](Machine& m, std::span<const std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) sink(m, b);
    };
    h.mouse = [](Machine& m, const front::MouseInput& in) {
        drivers::mouse_move(m, in.x, in.y);
        const std::uint16_t before = drivers::mouse_pointer(m).buttons;
        for (int b = 0; b < 3; ++b) {
            const bool was = (before >> b) & 1, now = (in.report.buttons >> b) & 1;
            if (was != now) drivers::mouse_button(m, static_cast<drivers::MouseButton>(b), now);
        }
    };
    h.video = [&video](Machine&) -> const front::VideoHardware& { return video; };
    h.font = [](Machine&, int height) { return rom_font(height); };
    h.pointer_shown = [](Machine& m) {
        const drivers::MousePointer p = drivers::mouse_pointer(m);
        return p.present && p.shown;
    };
    return h;
}

// The live terminal's bell rings where the program beeps.
class TerminalBell final : public AudioSink {
  public:
    explicit TerminalBell(const front::TerminalSession& session) : session_(session) {}
    void speaker(std::uint64_t, const SpeakerDrive&) override {}
    void bell(std::uint64_t) override { session_.ring_bell(); }

  private:
    const front::TerminalSession& session_;
};

// Feeds the sound card a little ahead of the machine's clock, every few
// milliseconds of machine time, for as long as it is open.
void keep_fed(Machine& m, const std::weak_ptr<front::SdlAudio>& audio) {
    constexpr std::uint64_t kEvery = Clock::kTickCycles / 4;
    m.schedule(m.clock().now() + kEvery, [audio](Machine& machine) {
        if (auto a = audio.lock()) {
            a->pump(machine.clock().now());
            keep_fed(machine, audio);
        }
    });
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

std::string dos_upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string dos_program_path(const MachineConfig& config, const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::weakly_canonical(fs::absolute(file, ec), ec);
    std::string path = "C:\\" + dos_upper(fs::path(file).filename().string());
    if (config.drives.size() <= kDriveC || config.drives[kDriveC].empty()) return path;
    const fs::path folder = fs::weakly_canonical(fs::absolute(drive_folder(config.drives[kDriveC]), ec), ec);
    const fs::path relative = program.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..") return path;
    path = "C:";
    for (const fs::path& part : relative) path += "\\" + dos_upper(part.string());
    return path;
}

std::string dump_screen(Machine& m, bool cells) {
    const MachineVideo video(m.video());
    const front::Screen screen = front::take_snapshot(m.memory(), video);
    const auto* text = std::get_if<front::TextScreen>(&screen);
    if (!cells || !text) return front::screen_text(screen);
    std::string out;
    for (int row = 0; row < text->rows; ++row) {
        for (int col = 0; col < text->columns; ++col) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%s%02x:%02x", col ? " " : "", text->at(row, col).ch,
                          text->at(row, col).attr);
            out += buf;
        }
        out += "\n";
    }
    return out;
}

int run_program(const RunOptions& options, std::ostream& out, std::ostream& err) {
    basic::Program program;
    std::vector<basic::KeyEvent> keys;
    try {
        HostSources sources(options.config);
        program = basic::parse(basic::source_to_cp437(options.source), options.file, options.extra_routines,
                               &sources);
    } catch (const basic::SyntaxError& e) {
        err << (e.file().empty() ? options.file : e.file())
            << (e.line() > 0 ? ":" + std::to_string(e.line()) : "") << ": " << e.what() << "\n";
        return exit_status::kSyntaxError;
    }
    try {
        keys = basic::parse_keys(options.keys);
        if (!options.mouse_script.empty()) (void)drivers::parse_mouse_script(options.mouse_script);
    } catch (const std::invalid_argument& e) {
        err << "keel run: " << e.what() << "\n";
        return exit_status::kBadOption;
    }

    // A machine that cannot be built (a drive folder that is not there) is a
    // bad configuration, reported as a bad option is.
    std::unique_ptr<Machine> machine;
    try {
        machine = std::make_unique<Machine>(options.config);
    } catch (const std::exception& e) {
        err << "keel run: " << e.what() << "\n";
        return exit_status::kBadOption;
    }
    Machine& m = *machine;
    StreamDiagnostics diagnostics(err);
    m.set_diagnostics(&diagnostics);
    m.set_strict(options.strict);
    // A pseudo-terminal's far side, for the program that talks to the port.
    for (int com = 0; com < 4; ++com)
        if (options.config.serial.device[com] == kPseudoTerminalDevice)
            err << "keel run: COM" << com + 1 << " is " << m.serial_ports().line_name(com) << "\n"
                << std::flush;
    auto host = std::make_unique<Host>(m);
    if (options.prepare) options.prepare(m, *host);
    const basic::KeySink sink = options.key_sink ? options.key_sink : basic::KeySink(devices::keyboard_send);
    basic::KeyQueue queue(std::move(keys), sink);
    const MachineVideo video(m.video());
    std::unique_ptr<HostTime> host_time;
    std::unique_ptr<front::LiveDisplay> live;
    if (!options.headless && options.window && options.print == PrintTarget::kScreen) {
        host_time = make_system_host_time();
        live =
            std::make_unique<front::WindowSession>(*options.window, session_hooks(sink, video), *host_time);
    } else if (!options.headless && options.live && options.print == PrintTarget::kScreen) {
        host_time = make_system_host_time();
        live = std::make_unique<front::TerminalSession>(options.live->in_fd, options.live->out_fd,
                                                        options.live->caps, options.live->options,
                                                        session_hooks(sink, video), *host_time);
    }
    RunGuard guard(options);
    std::function<void()> check;
    if (guard.active()) {
        check = [&guard] { guard.check(); };
        guard.watch(m);
    }
    const bool terminal = live && !options.window;
    RunInput input(queue, live.get(), terminal && options.live ? options.live->in_fd : -1, check);
    // The WAV file is made at the start, so that a name that cannot be
    // written is a bad option before the program runs.
    std::unique_ptr<front::WavFile> wav;
    if (!options.audio_file.empty()) {
        try {
            wav = std::make_unique<front::WavFile>(options.audio_file);
        } catch (const std::exception& e) {
            err << "keel run: " << e.what() << "\n";
            return exit_status::kBadOption;
        }
        m.timer().add_audio_sink(wav.get());
    }
    std::unique_ptr<TerminalBell> bell;
    if (terminal) {
        bell = std::make_unique<TerminalBell>(static_cast<const front::TerminalSession&>(*live));
        m.timer().add_audio_sink(bell.get());
    }
    std::shared_ptr<front::SdlAudio> speaker;
    m.set_input_source(&input);
    if (!options.mouse_script.empty())
        input.set_mouse_until(drivers::feed_mouse_script(m, options.mouse_script));
    std::unique_ptr<basic::Console> console;
    if (options.print == PrintTarget::kStdout)
        console = std::make_unique<basic::StreamConsole>(out);
    else
        console = std::make_unique<basic::ScreenConsole>(m);
    // CHAIN and RUN name programs of the running program's folder: a plain
    // DOS name (".BAS" where it has no extension), found regardless of case.
    std::string program_file = options.file;
    auto finder = [&program_file](const std::string& name) -> std::optional<std::string> {
        if (name.find_first_of("\\/:") != std::string::npos || name == "." || name == "..")
            throw basic::RuntimeError(0, basic::ErrorCode::kBadFileName);
        const std::string dos = name.find('.') == std::string::npos ? name + ".BAS" : name;
        const std::filesystem::path folder = program_file == "-e"
                                                 ? std::filesystem::path(".")
                                                 : std::filesystem::path(program_file).parent_path();
        const std::optional<std::filesystem::path> found = HostSources::find(folder, dos);
        if (!found) return std::nullopt;
        return found->string();
    };
    // The run time's critical-error handler, for the whole run.
    basic::CriticalErrorHandler critical;
    m.set_vector(dos::kCriticalErrorVector,
                 m.install_native(layout::kHostCodeSegment, critical, "BASIC: int 24h critical error"));
    auto interpreter = std::make_unique<basic::Interpreter>(program, *host, *console);
    interpreter->set_program_finder(finder);
    interpreter->set_device_errors(&critical.last);
    interpreter->set_limits(basic::RunLimits{options.statement_limit, check});
    // The program CHAIN or RUN names, loaded on a fresh data segment with
    // the values COMMON passes; a syntax error in it ends the run.
    auto next_program = [&]() -> bool {
        const std::optional<basic::NextProgram> next = interpreter->next_program();
        if (!next) return false;
        std::vector<basic::CommonValue> values;
        if (next->chain) values = interpreter->common_values();
        interpreter.reset();
        host.reset();
        if (!next->file.empty()) {
            program_file = next->file;
            std::ifstream in(next->file, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            HostSources sources(options.config);
            program = basic::parse(basic::source_to_cp437(text.str()), next->file, options.extra_routines,
                                   &sources);
        }
        host = std::make_unique<Host>(m);
        interpreter = std::make_unique<basic::Interpreter>(program, *host, *console);
        interpreter->set_program_finder(finder);
        interpreter->set_device_errors(&critical.last);
        interpreter->set_limits(basic::RunLimits{options.statement_limit, check});
        interpreter->receive(std::move(values), next->start);
        return true;
    };

    // Messages wait until the live display has given the terminal back.
    std::string message;
    int status = 0;
    bool ended = false;  // the program came to its end (END, SYSTEM, its last line, int 21h 4Ch)
    try {
        if (live) {
            live->start(m);
            // In the window the speaker is heard through the sound card.
            if (options.window && (speaker = front::SdlAudio::open())) {
                m.timer().add_audio_sink(speaker.get());
                keep_fed(m, speaker);
            }
            m.set_input_source(&input);  // the session's input comes after the queue's
        }
        try {
            queue.pump(m);
            int code = interpreter->run();
            while (next_program()) code = interpreter->run();
            status = terminate(m, static_cast<std::uint8_t>(code));
            ended = true;
        } catch (const basic::SyntaxError& e) {
            out.flush();
            message = (e.file().empty() ? program_file : e.file()) +
                      (e.line() > 0 ? ":" + std::to_string(e.line()) : "") + ": " + e.what();
            status = terminate(m, exit_status::kSyntaxError);
        } catch (const basic::RuntimeError& e) {
            out.flush();
            message = location(program, e.line()) + e.what();
            status = terminate(m, exit_status::kRuntimeError);
        } catch (const basic::InputExhausted& e) {
            out.flush();
            message = location(program, (interpreter ? interpreter->line() : 0)) + e.what();
            status = terminate(m, exit_status::kInputExhausted);
        } catch (const ProgramExit& e) {
            status = e.code();
            ended = true;
        }
        // The last screen stays until the user has seen it.
        if (live && ended) live->hold_final_screen(m, kHoldPrompt);
    } catch (const basic::RunStopped& e) {
        out.flush();
        message = location(program, interpreter ? interpreter->line() : 0) + e.what();
        status = e.reason() == basic::RunStopped::Reason::kLimit ? exit_status::kLimitReached
                                                                 : exit_status::kInterrupted;
    } catch (const MachineRestart&) {
        message =
            location(program, (interpreter ? interpreter->line() : 0)) + "the program restarted the machine";
        status = exit_status::kMachineRestart;
    } catch (const front::DisplayLeft&) {
        // The user left with the leave key: the run ends at once, quietly,
        // with a status of its own.
        status = exit_status::kLeft;
    } catch (const MachineFault& e) {
        message = location(program, (interpreter ? interpreter->line() : 0)) + e.what();
        status = exit_status::kMachineFault;
    } catch (const basic::RuntimeError& e) {
        message = location(program, e.line()) + e.what();
        status = exit_status::kRuntimeError;
    } catch (const basic::InputExhausted& e) {
        message = location(program, (interpreter ? interpreter->line() : 0)) + e.what();
        status = exit_status::kInputExhausted;
    } catch (const front::WindowUnavailable& e) {
        message = std::string("keel run: ") + e.what();
        status = exit_status::kBadOption;
    } catch (const std::runtime_error& e) {
        // The live display could not take the terminal.
        message = std::string("keel run: ") + e.what();
        status = exit_status::kMachineFault;
    }
    m.set_input_source(nullptr);
    if (bell) m.timer().remove_audio_sink(bell.get());
    if (speaker) m.timer().remove_audio_sink(speaker.get());
    if (wav) m.timer().remove_audio_sink(wav.get());
    const bool live_used = live != nullptr;
    live.reset();
    out.flush();
    if (!message.empty()) err << message << "\n";
    try {
        const std::vector<std::uint8_t>* printed = m.parallel_ports().printer_output(kLpt1);
        const std::vector<std::uint8_t> nothing;
        if (!options.printer_file.empty()) write_file(options.printer_file, printed ? *printed : nothing);
        if (!options.printer_pages.empty())
            front::write_printer_pages(printed ? *printed : nothing, *rom_font(kPrinterFontHeight),
                                       options.printer_pages);
        if (wav) wav->finish(m.clock().now());
        if (!options.screenshot.empty())
            front::save_screenshot(
                m.memory(), video, [](int height) { return rom_font(height); }, std::nullopt,
                options.screenshot);
    } catch (const std::exception& e) {
        err << "keel run: " << e.what() << "\n";
        if (status == 0) status = 1;
    }
    if (options.dump != ScreenDump::kNone) {
        out << dump_screen(m, options.dump == ScreenDump::kCells);
    } else if (!live_used && options.print == PrintTarget::kScreen) {
        // A run without a display and without --print or --dump-screen:
        // the final screen's text, its blank rows at the bottom left out, so
        // that what the program showed is not lost.
        std::string text = dump_screen(m, false);
        while (text.size() >= 2 && text.ends_with("\n\n")) text.pop_back();
        if (text != "\n") out << text;
    }
    return status;
}

}  // namespace keel
