// keel: the command-line program.
//
//   keel routines                    lists the public routines
//   keel machine --print-default     prints the default machine configuration
//   keel machine [--machine FILE] [--set KEY=VALUE]... --print
//   keel run [options] FILE | keel run [options] -e 'SOURCE'
//   keel help [COMMAND], keel COMMAND --help, keel --version

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frame/registry.hpp"
#include "front/keys.hpp"
#include "front/terminfo.hpp"
#include "front/window.hpp"
#include "host/library.hpp"
#include "options.hpp"
#include "platform/config.hpp"
#include "platform/dos_settings.hpp"
#include "run/runner.hpp"

#ifndef KEEL_VERSION
// A build can define KEEL_VERSION itself; without that, keel --version prints "keel unknown".
#define KEEL_VERSION "unknown"
#endif

namespace {

using keel::cli::Command;
using keel::cli::Option;
using keel::cli::UsageError;

// Returns the whole file as bytes, for both program texts and machine files. Failures are
// UsageErrors, so they end with status 2 and not with the status 1 that main() gives other
// exceptions.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("cannot read " + path);
    // On Unix a folder can be opened and fails only when read, which would pass for an empty file,
    // so it is refused by name. The error_code form does not throw; if the check itself fails, the
    // path counts as no folder.
    if (std::error_code ec; std::filesystem::is_directory(path, ec)) throw UsageError(path + " is a folder");
    std::stringstream text;
    // An empty file inserts nothing and sets the failbit of text, but str() still returns the
    // empty string, so an empty file is not an error here.
    text << in.rdbuf();
    return text.str();
}

// Turns whatever load_config reports into a UsageError with the same text. dispatch() catches only
// that type, so another exception would reach main() and end with status 1 instead of 2.
keel::MachineConfig read_machine_file(const std::string& path) {
    try {
        return keel::load_config(read_file(path), path);
    } catch (const UsageError&) {
        // UsageError is itself a std::exception, so this clause must stand first for the errors of
        // read_file to pass through as they are.
        throw;
    } catch (const std::exception& e) {
        throw UsageError(e.what());
    }
}

// Applies one KEY=VALUE to the configuration in place, and turns a refusal into a UsageError for
// the same reason as read_machine_file.
void apply_setting(keel::MachineConfig& config, const std::string& setting) {
    try {
        keel::apply_setting(config, setting);
    } catch (const std::exception& e) {
        throw UsageError(e.what());
    }
}

// ---- keel routines ---------------------------------------------------------

Command routines_command() {
    return Command{"routines", "",
                   "Lists every public routine, one a line: its name, its module and its arguments in order\n"
                   "(INTEGER, LONG, STRING, ARRAY, ANY for any variable by reference, BYVAL INTEGER for an\n"
                   "argument passed by value).",
                   {},
                   nullptr};
}

// Builds each line in fixed columns: the name from column 0, the module from 14, the arguments
// from 22. A ten-letter name is followed by four blanks.
int list_routines() {
    for (std::span<const keel::Routine> table : keel::all_routines()) {
        for (const keel::Routine& r : table) {
            std::string line(r.name);
            // resize pads a short name but also cuts a longer one: a name of 14 characters would
            // touch the module, and anything beyond that would be lost. Widen the column if such a
            // name is added.
            line.resize(14, ' ');
            line += keel::module_name(r.module);
            line.resize(22, ' ');
            if (r.is_function) line += "FUNCTION ";
            std::string args;
            // The separator is left out while args is still empty, so two integers give "INTEGER,
            // INTEGER" and a routine without arguments ends up as "()".
            for (keel::ArgKind k : r.args) args += (args.empty() ? "" : ", ") + std::string(keel::kind_name(k));
            line += "(" + args + ")";
            std::cout << line << "\n";
        }
    }
    return keel::cli::kOk;
}

// ---- keel machine ----------------------------------------------------------

struct MachineRequest {
    // Starts as the defaults, so --print with no other option shows the same configuration as
    // --print-default.
    keel::MachineConfig config;
    bool print = false;
    bool print_default = false;
};

// The option lambdas write into q through a reference, so the MachineRequest must outlive the
// returned Command. They run during parse(), in command-line order. --machine assigns the whole
// configuration, so it has to stand before the --set options that are meant to change it.
Command machine_command(MachineRequest& q) {
    return Command{
        "machine",
        "--print-default | [--machine FILE.toml] [--set KEY=VALUE]... --print",
        "Prints a machine configuration as TOML, with a comment on every key: the default one, or the\n"
        "one a file and settings give (the file is read over the defaults, each setting applied after).",
        {
            {"--print-default", "", "print the default configuration",
             [&](const std::string&) { q.print_default = true; }},
            {"--print", "", "print the configuration the other options give", [&](const std::string&) { q.print = true; }},
            {"--machine", "FILE.toml", "read a configuration file over the defaults",
             [&](const std::string& v) { q.config = read_machine_file(v); }},
            {"--set", "KEY=VALUE", "change one key (after the file)",
             [&](const std::string& v) { apply_setting(q.config, v); }},
        },
        nullptr};
}

// Runs after parse() has filled q. --print-default wins over --print and ignores q.config, though
// a --machine file named beside it has been read by then and can still fail.
int machine(const MachineRequest& q) {
    if (q.print_default) {
        std::cout << keel::print_config(keel::MachineConfig{});
        return keel::cli::kOk;
    }
    if (!q.print) throw UsageError("say --print or --print-default");
    std::cout << keel::print_config(q.config);
    return keel::cli::kOk;
}

// ---- keel run ----------------------------------------------------------------

enum class Display { kAuto, kTerminal, kWindow, kHeadless };

struct RunRequest {
    keel::RunOptions o;
    bool headless = false;
    Display display = Display::kAuto;
    bool have_program = false;
    // Set when --set names the clock mode; run() then keeps that mode even with a live display.
    bool clock_given = false;
    std::vector<std::string> drives;
    std::string stdout_file;
    // Kept apart from o because only run() can tell whether there will be a live display; it
    // copies these into the terminal's options then.
    keel::front::TerminalSession::Options live;

    // COM n on a host line; the BIOS then lists at least n ports.
    void serial(int com, const std::string& device) {
        // An empty device can arrive as "--com1=", which parse() accepts as a value.
        if (device.empty()) throw UsageError("--com" + std::to_string(com + 1) + " needs a device, or pty");
        // com counts from 0 while the option counts from 1: --com3 passes 2, fills device[2] and
        // raises ports to at least 3. A configuration that already has 4 ports keeps them, since
        // max never lowers the number.
        o.config.serial.device[com] = device;
        o.config.serial.ports = std::max(o.config.serial.ports, com + 1);
    }

    void program(std::string source, std::string file) {
        // Both -e and the file operand come through here, so two files, two -e options or one of
        // each are refused alike.
        if (have_program) throw UsageError("one program at a time (" + file + ")");
        o.source = std::move(source);
        o.file = std::move(file);
        have_program = true;
    }
};

// --time-limit: seconds, a positive decimal number.
double seconds_value(const std::string& v) {
    std::size_t used = 0;
    double s = 0;
    try {
        s = std::stod(v, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != v.size() || !(s > 0) || s > 1e9 ||
        v.find_first_of("xXpPnN") != std::string::npos)
        throw UsageError("--time-limit takes a number of seconds above 0, not " + v);
    return s;
}

// --statement-limit: a count from 1.
std::uint64_t count_value(const std::string& v) {
    std::uint64_t n = 0;
    if (v.empty() || v.size() > 18 || v.find_first_not_of("0123456789") != std::string::npos ||
        (n = std::stoull(v)) == 0)
        throw UsageError("--statement-limit takes a whole number above 0, not " + v);
    return n;
}

// Checks a key name while the options are parsed, so that a misspelt key is a usage error before
// the program starts. The parsed key is dropped, and the name is returned as it was written.
std::string key_name(const std::string& v) {
    try {
        (void)keel::front::parse_key_name(v);
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
    return v;
}

Command run_command(RunRequest& q) {
    return Command{
        "run",
        "[options] PROGRAM.BAS | [options] -e 'SOURCE'",
        "Runs a QuickBASIC program on a fresh machine; -e gives the program's text itself (statements\n"
        "separated by newlines or colons). Exit status: the exit code that reached DOS; 2 for a syntax\n"
        "error or a bad option, configuration or file, 3 for a run-time error, 4 for a machine fault, 5\n"
        "for waiting for input with none left, 6 when the program restarted the machine, 7 when the\n"
        "user left the live display with its leave key, 8 when --time-limit or --statement-limit\n"
        "ended it, 130 when Ctrl+C ended a headless run.",
        {
            {"-e", "SOURCE", "the program's text", [&](const std::string& v) { q.program(v, "-e"); }},
            {"--print", "screen|stdout",
             "PRINT to the emulated screen at the BIOS cursor (the default), or to standard output as UTF-8",
             [&](const std::string& v) {
                 if (v == "screen")
                     q.o.print = keel::PrintTarget::kScreen;
                 else if (v == "stdout")
                     q.o.print = keel::PrintTarget::kStdout;
                 else
                     throw UsageError("--print is screen or stdout, not " + v);
             }},
            {"--headless", "", "no live display (the default unless standard input and output are terminals)",
             [&](const std::string&) { q.headless = true; }},
            {"--display", "terminal|window|headless",
             "the live display: in the terminal (the default when it is one), in a window, or none",
             [&](const std::string& v) {
                 if (v == "terminal")
                     q.display = Display::kTerminal;
                 else if (v == "window")
                     q.display = Display::kWindow;
                 else if (v == "headless")
                     q.display = Display::kHeadless;
                 else
                     throw UsageError("--display is terminal, window or headless, not " + v);
             }},
            {"--dump-screen", "", "after the run, print the active text page, one row a line",
             [&](const std::string&) { q.o.dump = keel::ScreenDump::kText; }},
            {"--dump-screen=cells", "", "the same, as cc:aa hex pairs of character and attribute",
             [&](const std::string&) { q.o.dump = keel::ScreenDump::kCells; }},
            {"--keys", "TEXT", "keystrokes, before the terminal's: characters, {ENTER} {F1} {ALT+X} {WAIT n} ...",
             [&](const std::string& v) { q.o.keys = v; }},
            {"--mouse", "SCRIPT", "mouse events: move X,Y; down left; up left; click right; wait N",
             [&](const std::string& v) { q.o.mouse_script = v; }},
            {"--machine", "FILE.toml", "the machine configuration (see keel machine --print-default)",
             [&](const std::string& v) { q.o.config = read_machine_file(v); }},
            {"--set", "KEY=VALUE", "change one key of the machine configuration",
             [&](const std::string& v) {
                 apply_setting(q.o.config, v);
                 if (v.rfind("clock.mode", 0) == 0) q.clock_given = true;
             }},
            {"--drive", "C=DIR", "map a drive to a host folder (repeatable; C=path=DIR;kind=remote;... for more)",
             [&](const std::string& v) { q.drives.push_back(v); }},
            {"--stdout", "FILE", "DOS handle 1 goes to FILE, as DOS redirection does",
             [&](const std::string& v) { q.stdout_file = v; }},
            {"--printer", "FILE", "what the printer on LPT1 received, written when the run ends",
             [&](const std::string& v) { q.o.printer_file = v; }},
            {"--com1", "DEVICE", "COM1 on a host serial line: a terminal device path, or pty for a new pseudo-terminal",
             [&](const std::string& v) { q.serial(0, v); }},
            {"--com2", "DEVICE", "COM2 on a host serial line, as --com1",
             [&](const std::string& v) { q.serial(1, v); }},
            {"--com3", "DEVICE", "COM3 on a host serial line, as --com1",
             [&](const std::string& v) { q.serial(2, v); }},
            {"--com4", "DEVICE", "COM4 on a host serial line, as --com1",
             [&](const std::string& v) { q.serial(3, v); }},
            {"--printer-pages", "DIR",
             "what the printer on LPT1 put on paper, as pictures DIR/page-001.png, ... when the run ends",
             [&](const std::string& v) { q.o.printer_pages = v; }},
            {"--audio", "FILE.wav", "what the PC speaker played, written as a WAV file when the run ends",
             [&](const std::string& v) { q.o.audio_file = v; }},
            {"--screenshot", "FILE.png",
             "a PNG of the final screen; the live display's screenshot key writes numbered ones",
             [&](const std::string& v) {
                 q.o.screenshot = v;
                 q.live.screenshot_base = v;
             }},
            {"--leave-key", "KEY", "live display: the key that leaves at once, with status 7 (default ctrl+])",
             [&](const std::string& v) { q.live.leave_key = key_name(v); }},
            {"--screenshot-key", "KEY", "live display: the key that writes a screenshot (default ctrl+f12)",
             [&](const std::string& v) { q.live.screenshot_key = key_name(v); }},
            {"--log", "FILE", "live display: diagnostics go here while it runs (otherwise they are shown afterwards)",
             [&](const std::string& v) { q.live.log_file = v; }},
            {"--time-limit", "SECONDS", "end the run after this much host time (status 8)",
             [&](const std::string& v) { q.o.time_limit = seconds_value(v); }},
            {"--statement-limit", "N", "end the run when the program has run N statements (status 8)",
             [&](const std::string& v) { q.o.statement_limit = count_value(v); }},
            {"--strict", "", "a call of a BIOS or DOS function the machine does not have is a machine fault (status 4)",
             [&](const std::string&) { q.o.strict = true; }},
        },
        [&](const std::string& word) { q.program(read_file(word), word); }};
}

// Without the live display, Ctrl+C at the terminal ends the run between
// two statements (or while it waits for input), with its message and the
// output it has made; the live display reads Ctrl+C as the PC's key. A
// shell that started keel with SIGINT ignored (a background job) keeps it so.
int run_headless_or_live(keel::RunOptions& o) {
    struct sigaction action {};
    if (o.headless && sigaction(SIGINT, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        if (pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0) o.take_interrupt = true;
    }
    return keel::run_program(o, std::cout, std::cerr);
}

int run(RunRequest& q) {
    keel::RunOptions& o = q.o;
    if (!q.have_program) throw UsageError("no program given");
    // Drives and redirection apply over whatever --machine and --set gave.
    for (const std::string& d : q.drives) {
        try {
            keel::dos::apply_drive_option(o.config, d);
        } catch (const std::invalid_argument& e) {
            throw UsageError(e.what());
        }
    }
    if (!q.stdout_file.empty()) o.config.dos.stdout_file = q.stdout_file;
    if (o.file != "-e") o.config.dos.program = keel::dos_program_path(o.config, o.file);
    try {
        keel::validate(o.config);
    } catch (const std::exception& e) {
        throw UsageError(e.what());
    }

    o.headless = true;
    if (q.headless || q.display == Display::kHeadless) return run_headless_or_live(o);
    if (q.display == Display::kWindow) {
        const auto why = keel::front::window_unavailable(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
        if (why) {
            std::cerr << "keel run: --display=window: " << *why << "\n";
            return keel::cli::kBadUsage;
        }
        keel::front::WindowSession::Options window;
        window.leave_key = q.live.leave_key;
        window.screenshot_key = q.live.screenshot_key;
        window.screenshot_base = q.live.screenshot_base;
        const std::string name = o.file == "-e" ? o.file : std::filesystem::path(o.file).filename().string();
        window.title = "keel: " + name;
        o.window = window;
        o.headless = false;
        if (!q.clock_given) o.config.clock.mode = keel::ClockMode::kReal;
        return run_headless_or_live(o);
    }
    // The live display needs a terminal on both sides that terminfo knows.
    if (o.print == keel::PrintTarget::kScreen && isatty(STDOUT_FILENO)) {
        keel::RunOptions::Live terminal;
        terminal.caps = keel::front::detect_terminal(std::getenv("TERM"), std::getenv("COLORTERM"));
        terminal.options = q.live;
        if (!isatty(STDIN_FILENO)) {
            std::cerr << "keel run: standard input is not a terminal; running without the live display\n";
        } else if (!terminal.caps.usable) {
            std::cerr << "keel run: " << terminal.caps.reason << "; running without the live display\n";
        } else {
            o.live = terminal;
            o.headless = false;
            // Someone watching expects SLEEP and TIMER in their own time.
            if (!q.clock_given) o.config.clock.mode = keel::ClockMode::kReal;
        }
    }
    return run_headless_or_live(o);
}

// ---- the program -------------------------------------------------------------

constexpr std::string_view kCommands =
    "usage: keel COMMAND [options]\n"
    "\n"
    "commands:\n"
    "  run        run a QuickBASIC program on the emulated PC\n"
    "  routines   list the library's public routines\n"
    "  machine    print a machine configuration\n"
    "  help       this text, or keel help COMMAND for a command's options\n"
    "\n"
    "keel COMMAND --help lists a command's options; keel --version prints the version.\n";

// Takes the command name off args, which is a copy for that reason, and picks the command. A
// missing or unknown command prints the usage on standard error with status 2; help that was asked
// for goes to standard output with status 0.
int dispatch(std::vector<std::string> args) {
    if (args.empty()) {
        std::cerr << kCommands;
        return keel::cli::kBadUsage;
    }
    const std::string name = args[0];
    args.erase(args.begin());
    // help without a command is settled here, so the later use of args[0] for "help" has a word to
    // read.
    if (name == "--help" || name == "-h" || (name == "help" && args.empty())) {
        std::cout << kCommands;
        return keel::cli::kOk;
    }
    if (name == "--version") {
        std::cout << "keel " << KEEL_VERSION << "\n";
        return keel::cli::kOk;
    }
    // Both requests are declared before the table because its lambdas refer to them; they must
    // live until parse() and the command are done.
    MachineRequest machine_request;
    RunRequest run_request;
    const Command commands[] = {run_command(run_request), routines_command(), machine_command(machine_request)};
    auto find = [&](const std::string& n) -> const Command* {
        for (const Command& c : commands)
            if (c.name == n) return &c;
        return nullptr;
    };
    if (name == "help") {
        const Command* c = find(args[0]);
        // Thrown outside the try block below, so main() reports it, as "keel: no command ..." and
        // without the hint about --help.
        if (!c) throw UsageError("no command " + args[0]);
        keel::cli::print_help(*c, std::cout);
        return keel::cli::kOk;
    }
    const Command* c = find(name);
    if (!c) {
        std::cerr << "keel: unknown command " << name << "\n" << kCommands;
        return keel::cli::kBadUsage;
    }
    // Looked for among all the words before parse() runs, so --help works next to wrong options or
    // with no program given.
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        keel::cli::print_help(*c, std::cout);
        return keel::cli::kOk;
    }
    try {
        keel::cli::parse(*c, args);
        if (name == "run") return run(run_request);
        if (name == "machine") return machine(machine_request);
        // Only routines is left here, since find() has already refused unknown names. A command
        // added to the table needs its own test above this line.
        return list_routines();
    } catch (const UsageError& e) {
        std::cerr << "keel " << name << ": " << e.what() << "\n(keel " << name << " --help lists the options)\n";
        return keel::cli::kBadUsage;
    }
}

}  // namespace

// The last stop for exceptions: a UsageError gives status 2, any other std::exception status 1.
int main(int argc, char** argv) {
    try {
        return dispatch(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "keel: " << e.what() << "\n";
        return keel::cli::kBadUsage;
    } catch (const std::exception& e) {
        std::cerr << "keel: " << e.what() << "\n";
        return 1;
    }
}
