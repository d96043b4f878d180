#pragma once
// `keel run`: a QuickBASIC program on a fresh machine, from source text to
// exit status. The program ends, normally or not, through DOS (int 21h
// function 4Ch), so a hook on int 21h sees the exit code as on a real PC.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "frame/registry.hpp"
#include "host/basic/keys.hpp"
#include "platform/config.hpp"
#include "platform/machine.hpp"

namespace keel {

class Host;
class Terminal;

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
    // The live display's terminal, used when the run is not headless and
    // PRINT goes to the screen.
    Terminal* terminal = nullptr;
    // Routines the program may CALL besides the library's (tests).
    std::span<const Routine> extra_routines;
};

// Exit statuses other than the program's own exit code.
namespace exit_status {
constexpr int kSyntaxError = 2;
constexpr int kRuntimeError = 3;
constexpr int kMachineFault = 4;
constexpr int kInputExhausted = 5;
}  // namespace exit_status

// Runs a program; PRINT with PrintTarget::kStdout and the screen dump go to
// out, error messages ("FILE:LINE: text") to err. Returns the exit status.
int run_program(const RunOptions& options, std::ostream& out, std::ostream& err);

// The active text page, one row a line: characters from code page 437 to
// Unicode with trailing blanks trimmed, or with cells as "cc:aa" hex pairs.
// Reads memory with peeks only.
std::string dump_screen(const Machine& m, bool cells);

}  // namespace keel
