/*
 * Runs a BASIC program on a simulated machine and turns the way it ends into an exit status. The
 * source and the key list are parsed before the machine exists, so errors in them end the run
 * early. Then the host, key queue, optional live display, console and interpreter are built on one
 * another, and the program runs until it ends or throws. Most endings pass through DOS by way of
 * terminate, and the screen can be dumped afterwards from the machine's video memory.
 */
#include "host/runner.hpp"

#include <memory>

#include "host/basic/interpreter.hpp"
#include "host/basic/parser.hpp"
#include "host/basic/text.hpp"
#include "host/host.hpp"
#include "host/live_display.hpp"
#include "platform/bios/data_area.hpp"
#include "platform/devices/keyboard.hpp"
#include "platform/layout.hpp"

namespace keel {
namespace {

constexpr std::uint16_t kMonochromeCrtPort = 0x3B4;
constexpr int kDefaultColumns = 80;
constexpr int kDefaultRows = 25;

// Ends the program through DOS with an exit code; what reaches DOS (after
// any hook on int 21h) is the status.
int terminate(Machine& m, std::uint8_t code) {
    // Works on a copy of the registers, so only AX differs from the state the program left.
    Registers r = m.cpu();
    r.ax = static_cast<std::uint16_t>(0x4C00 | code);
    try {
        m.interrupt(0x21, r);
    } catch (const ProgramExit& e) {
        // The code comes from the exception, not the parameter, because a hook may have changed it
        // on the way.
        return e.code();
    }
    // Reached when the interrupt comes back instead of ending the program.
    return code;
}

std::string location(const RunOptions& o, int line) { return o.file + ":" + std::to_string(line) + ": "; }

}  // namespace

// Reads the active page as the BIOS data area describes it. With cells set, each cell is printed
// as character and attribute in hex, such as 41:07; otherwise as UTF-8 text without colours.
std::string dump_screen(const Machine& m, bool cells) {
    const Memory& mem = m.memory();
    const auto bda8 = [&](std::uint16_t off) { return mem.peek8(linear(layout::kBiosDataSegment, off)); };
    const auto bda16 = [&](std::uint16_t off) { return mem.peek16(layout::kBiosDataSegment, off); };
    const int columns = bda16(KEEL_BDA(video_columns)) ? bda16(KEEL_BDA(video_columns)) : kDefaultColumns;
    const int rows = bda8(KEEL_BDA(video_rows)) ? bda8(KEEL_BDA(video_rows)) + 1 : kDefaultRows;
    const std::uint16_t segment =
        bda16(KEEL_BDA(crt_port)) == kMonochromeCrtPort ? layout::kMonoTextSegment : layout::kColourTextSegment;
    const std::uint16_t start = bda16(KEEL_BDA(video_page_start));
    std::string out;
    for (int row = 0; row < rows; ++row) {
        std::string line;
        for (int col = 0; col < columns; ++col) {
            const auto at = static_cast<std::uint16_t>(start + 2 * (row * columns + col));
            const std::uint8_t ch = mem.peek8(linear(segment, at));
            const std::uint8_t attr = mem.peek8(linear(segment, static_cast<std::uint16_t>(at + 1)));
            if (cells) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "%s%02x:%02x", col ? " " : "", ch, attr);
                line += buf;
            } else {
                basic::append_utf8(line, basic::cp437_to_unicode(ch));
            }
        }
        if (!cells) {
            // Trailing blanks are cut in text form only; a row of nothing but spaces becomes an
            // empty line.
            const std::size_t end = line.find_last_not_of(' ');
            line.resize(end == std::string::npos ? 0 : end + 1);
        }
        out += line + "\n";
    }
    return out;
}

int run_program(const RunOptions& options, std::ostream& out, std::ostream& err) {
    basic::Program program;
    std::vector<basic::KeyEvent> keys;
    try {
        program = basic::parse(basic::source_to_cp437(options.source), options.file, options.extra_routines);
    } catch (const basic::SyntaxError& e) {
        err << location(options, e.line()) << e.what() << "\n";
        return exit_status::kSyntaxError;
    }
    try {
        keys = basic::parse_keys(options.keys);
    } catch (const std::invalid_argument& e) {
        err << "keel run: " << e.what() << "\n";
        return exit_status::kSyntaxError;
    }

    Machine m(options.config);
    Host host(m);
    // Runs before the input source, display and interpreter exist, so it sees the machine and host
    // in their starting state.
    if (options.prepare) options.prepare(m, host);
    const basic::KeySink sink = options.key_sink ? options.key_sink : basic::KeySink(devices::keyboard_send);
    basic::KeyQueue queue(std::move(keys), sink);
    m.set_input_source(&queue);
    std::unique_ptr<LiveDisplay> live;
    if (!options.headless && options.terminal && options.print == PrintTarget::kScreen) {
        live = std::make_unique<LiveDisplay>(m, *options.terminal, queue, sink);
        // Replaces the queue as input source; the display holds a reference to the queue and
        // drains it first.
        m.set_input_source(live.get());
    }
    std::unique_ptr<basic::Console> console;
    if (options.print == PrintTarget::kStdout)
        console = std::make_unique<basic::StreamConsole>(out);
    else
        console = std::make_unique<basic::ScreenConsole>(m);
    basic::Interpreter interpreter(program, host, *console);

    int status = 0;
    try {
        // Two levels, because the inner handlers call terminate, which runs machine code again.
        // What that throws cannot be caught by a sibling handler, so the outer ones report it
        // without another trip through DOS.
        try {
            queue.pump(m);
            // DOS takes one byte, so a result of 256 becomes 0.
            status = terminate(m, static_cast<std::uint8_t>(interpreter.run()));
        } catch (const basic::RuntimeError& e) {
            // Flushed first so that the program's output comes before the message.
            out.flush();
            err << location(options, e.line()) << e.what() << "\n";
            status = terminate(m, exit_status::kRuntimeError);
        } catch (const basic::InputExhausted& e) {
            out.flush();
            err << location(options, interpreter.line()) << e.what() << "\n";
            status = terminate(m, exit_status::kInputExhausted);
        } catch (const ProgramExit& e) {
            status = e.code();
        } catch (const MachineRestart& e) {
            status = 0;
        }
    } catch (const MachineFault& e) {
        out.flush();
        err << location(options, interpreter.line()) << e.what() << "\n";
        // A machine fault sets the status directly; the machine is not asked to run the DOS exit.
        status = exit_status::kMachineFault;
    } catch (const basic::RuntimeError& e) {
        err << location(options, e.line()) << e.what() << "\n";
        status = exit_status::kRuntimeError;
    } catch (const basic::InputExhausted& e) {
        err << location(options, interpreter.line()) << e.what() << "\n";
        status = exit_status::kInputExhausted;
    }
    // Detached before the display is destroyed, so the machine keeps no pointer to it.
    m.set_input_source(nullptr);
    // Draws the last frame and resets the colours before the dump is written.
    live.reset();
    out.flush();
    if (options.dump != ScreenDump::kNone) out << dump_screen(m, options.dump == ScreenDump::kCells);
    return status;
}

}  // namespace keel
