// keel: the command-line program.
//
//   keel routines                    lists the public routines
//   keel machine --print-default     prints the default machine configuration
//   keel machine [--machine FILE] [--set KEY=VALUE]... --print
//   keel run [options] FILE | keel run [options] -e 'SOURCE'

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frame/registry.hpp"
#include "front/keys.hpp"
#include "front/terminfo.hpp"
#include "host/library.hpp"
#include "platform/config.hpp"
#include "platform/dos_settings.hpp"
#include "run/runner.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: keel routines\n"
    "       keel machine --print-default\n"
    "       keel machine [--machine FILE.toml] [--set KEY=VALUE]... --print\n"
    "       keel run [--print=screen|stdout] [--headless] [--dump-screen[=cells]] [--keys TEXT]\n"
    "                [--mouse SCRIPT] [--machine FILE.toml] [--set KEY=VALUE]... [--drive C=DIR]...\n"
    "                [--stdout FILE] [--printer FILE] [--screenshot FILE.png] [--log FILE]\n"
    "                [--leave-key KEY] [--screenshot-key KEY] FILE | -e SOURCE\n";

int list_routines() {
    for (std::span<const keel::Routine> table : keel::all_routines()) {
        for (const keel::Routine& r : table) {
            std::string line(r.name);
            line.resize(14, ' ');
            line += keel::module_name(r.module);
            line.resize(22, ' ');
            if (r.is_function) line += "FUNCTION ";
            std::string args;
            for (keel::ArgKind k : r.args)
                args += (args.empty() ? "" : ", ") + std::string(keel::kind_name(k));
            line += "(" + args + ")";
            std::cout << line << "\n";
        }
    }
    return 0;
}

keel::MachineConfig read_machine_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return keel::load_config(text.str(), path);
}

int machine(const std::vector<std::string>& args) {
    keel::MachineConfig config;
    bool print = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--print-default") {
            std::cout << keel::print_config(keel::MachineConfig{});
            return 0;
        } else if (a == "--print") {
            print = true;
        } else if ((a == "--machine" || a == "--set") && i + 1 < args.size()) {
            if (a == "--machine")
                config = read_machine_file(args[++i]);
            else
                keel::apply_setting(config, args[++i]);
        } else if (a.rfind("--machine=", 0) == 0) {
            config = read_machine_file(a.substr(10));
        } else if (a.rfind("--set=", 0) == 0) {
            keel::apply_setting(config, a.substr(6));
        } else {
            std::cerr << "keel machine: unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (!print) {
        std::cerr << kUsage;
        return 2;
    }
    std::cout << keel::print_config(config);
    return 0;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int run(const std::vector<std::string>& args) {
    keel::RunOptions o;
    bool headless = false;
    bool have_program = false;
    std::vector<std::string> drives;
    std::string stdout_file;
    bool clock_given = false;
    keel::front::TerminalSession::Options live;
    // An option's value follows it, or comes after "=".
    auto value = [&](std::size_t& i, const std::string& a, std::string_view name, std::string& out) {
        if (a == name && i + 1 < args.size()) {
            out = args[++i];
            return true;
        }
        const std::string prefix = std::string(name) + "=";
        if (a.rfind(prefix, 0) == 0) {
            out = a.substr(prefix.size());
            return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--print=screen") {
            o.print = keel::PrintTarget::kScreen;
        } else if (a == "--print=stdout") {
            o.print = keel::PrintTarget::kStdout;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--dump-screen") {
            o.dump = keel::ScreenDump::kText;
        } else if (a == "--dump-screen=cells") {
            o.dump = keel::ScreenDump::kCells;
        } else if (value(i, a, "--keys", v)) {
            o.keys = v;
        } else if (value(i, a, "--mouse", v)) {
            o.mouse_script = v;
        } else if (value(i, a, "--machine", v)) {
            o.config = read_machine_file(v);
        } else if (value(i, a, "--set", v)) {
            keel::apply_setting(o.config, v);
            if (v.rfind("clock.mode", 0) == 0) clock_given = true;
        } else if (value(i, a, "--drive", v)) {
            drives.push_back(v);
        } else if (value(i, a, "--stdout", v)) {
            stdout_file = v;
        } else if (value(i, a, "--printer", v)) {
            o.printer_file = v;
        } else if (value(i, a, "--screenshot", v)) {
            o.screenshot = v;
            live.screenshot_base = v;
        } else if (value(i, a, "--log", v)) {
            live.log_file = v;
        } else if (value(i, a, "--leave-key", v) || value(i, a, "--screenshot-key", v)) {
            try {
                (void)keel::front::parse_key_name(v);
            } catch (const std::invalid_argument& e) {
                std::cerr << "keel run: " << e.what() << "\n";
                return 2;
            }
            (a.rfind("--leave-key", 0) == 0 ? live.leave_key : live.screenshot_key) = v;
        } else if (a == "-e" && i + 1 < args.size() && !have_program) {
            o.source = args[++i];
            o.file = "-e";
            have_program = true;
        } else if (!a.empty() && a[0] != '-' && !have_program) {
            o.source = read_file(a);
            o.file = a;
            have_program = true;
        } else {
            std::cerr << "keel run: unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (!have_program) {
        std::cerr << "keel run: no program given\n" << kUsage;
        return 2;
    }
    // Drives and redirection apply over whatever --machine and --set gave.
    for (const std::string& d : drives) {
        try {
            keel::dos::apply_drive_option(o.config, d);
        } catch (const std::invalid_argument& e) {
            std::cerr << "keel run: " << e.what() << "\n";
            return 2;
        }
    }
    if (!stdout_file.empty()) o.config.dos.stdout_file = stdout_file;
    if (o.file != "-e") o.config.dos.program = keel::dos_program_path(o.config, o.file);
    keel::validate(o.config);

    // The live display needs a terminal on both sides that terminfo knows.
    o.headless = true;
    if (!headless && o.print == keel::PrintTarget::kScreen && isatty(STDOUT_FILENO)) {
        keel::RunOptions::Live terminal;
        terminal.caps = keel::front::detect_terminal(std::getenv("TERM"), std::getenv("COLORTERM"));
        terminal.options = live;
        if (!isatty(STDIN_FILENO)) {
            std::cerr << "keel run: standard input is not a terminal; running without the live display\n";
        } else if (!terminal.caps.usable) {
            std::cerr << "keel run: " << terminal.caps.reason << "; running without the live display\n";
        } else {
            o.live = terminal;
            o.headless = false;
            // Someone watching expects SLEEP and TIMER in their own time.
            if (!clock_given) o.config.clock.mode = keel::ClockMode::kReal;
        }
    }
    return keel::run_program(o, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        (args.empty() ? std::cerr : std::cout) << kUsage;
        return args.empty() ? 2 : 0;
    }
    try {
        const std::string command = args[0];
        args.erase(args.begin());
        if (command == "routines") return list_routines();
        if (command == "machine") return machine(args);
        if (command == "run") return run(args);
        std::cerr << "keel: unknown command " << command << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "keel: " << e.what() << "\n";
        return 1;
    }
}
