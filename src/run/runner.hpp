#pragma once
// `keel run`: a QuickBASIC program on a fresh machine, from source text to
// exit status. The program ends, normally or not, through DOS (int 21h
// function 4Ch), so a hook on int 21h sees the exit code as on a real PC.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frame/registry.hpp"
#include "front/session.hpp"
#include "front/terminfo.hpp"
#include "front/window.hpp"
#include "host/basic/keys.hpp"
#include "platform/config.hpp"
#include "platform/machine.hpp"

namespace keel {

class Host;

enum class PrintTarget { kScreen, kStdout };
enum class ScreenDump { kNone, kText, kCells };

struct RunOptions {
    std::string file = "-e";  // the name errors are reported under
    std::string source;
    PrintTarget print = PrintTarget::kScreen;
    bool headless = true;
    ScreenDump dump = ScreenDump::kNone;
    std::string keys;
    MachineConfig config;
    // Where keyboard scan bytes go; the machine's keyboard unless replaced.
    basic::KeySink key_sink;
    // Runs after the machine and host exist, before the program starts
    // (tests put stand-in services in place here).
    std::function<void(Machine&, Host&)> prepare;
    // The live display, used when the run is not headless and PRINT goes
    // to the screen: the terminal's file descriptors, what it can do, and
    // the session's keys, log file and screenshot names.
    struct Live {
        int in_fd = 0, out_fd = 1;
        front::TerminalCapabilities caps;
        front::TerminalSession::Options options;
    };
    std::optional<Live> live;
    // The window display, used in place of the terminal's when set (and
    // PRINT goes to the screen).
    std::optional<front::WindowSession::Options> window;
    // Mouse events to feed from the start (`move X,Y; down left; ...`).
    std::string mouse_script;
    // A PNG of the final screen, written when the program has ended.
    std::string screenshot;
    // Where what the printer on LPT1 received is written when the run ends.
    std::string printer_file;
    // A call of a BIOS or DOS function the machine does not have is a
    // machine fault (status 4) rather than a line on standard error.
    bool strict = false;
    // A folder for the pages the printer on LPT1 put on paper, drawn when
    // the run ends (page-001.png, ...).
    std::string printer_pages;
    // Where what the PC speaker played is written as a WAV file when the
    // run ends.
    std::string audio_file;
    // Bounds on the run: statements (0: none) and seconds of host time
    // (0: none), measured on limit_clock (the system's clock when null).
    std::uint64_t statement_limit = 0;
    double time_limit = 0;
    HostTime* limit_clock = nullptr;
    // SIGINT (Ctrl+C at a terminal) ends the run cleanly; the caller has
    // blocked the signal, and the run takes it when it is pending.
    bool take_interrupt = false;
    // Routines the program may CALL besides the library's (tests).
    std::span<const Routine> extra_routines;
};

// Exit statuses other than the program's own exit code.
namespace exit_status {
constexpr int kSyntaxError = 2;
constexpr int kBadOption = 2;  // an option, the configuration or a file: the same status
constexpr int kRuntimeError = 3;
constexpr int kMachineFault = 4;
constexpr int kInputExhausted = 5;
constexpr int kMachineRestart = 6;
constexpr int kLeft = 7;           // the user left the live display with its leave key
constexpr int kLimitReached = 8;   // --time-limit or --statement-limit
constexpr int kInterrupted = 130;  // SIGINT, as shells report a program it ended
}  // namespace exit_status

// Runs a program; PRINT with PrintTarget::kStdout and the screen dump go to
// out, error messages ("FILE:LINE: text") to err. Returns the exit status.
int run_program(const RunOptions& options, std::ostream& out, std::ostream& err);

// The active text page, one row a line: characters from code page 437 to
// Unicode with trailing blanks trimmed, or with cells as "cc:aa" hex pairs
// (a graphics screen as one line naming its mode). Reads with peeks only.
std::string dump_screen(Machine& m, bool cells);

// The DOS path of a program file on the machine's drive C: (its folder is
// the configured one): "C:\DIR\PROG.BAS" for a file beneath that folder,
// "C:\PROG.BAS" for one elsewhere (upper case, as DOS shows names).
std::string dos_program_path(const MachineConfig& config, const std::string& file);

}  // namespace keel
