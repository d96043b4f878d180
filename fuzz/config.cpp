// The configuration target: the input's first byte chooses what the rest
// is — a TOML document for --machine, a --set assignment, --keys text, a
// --mouse script, a --drive option or a live-display key name. A bad text
// must end in std::invalid_argument or std::runtime_error with a message
// (what the command line reports as a bad option); a configuration that
// is accepted must build a machine that answers the BIOS and DOS.

#include "platform/config.hpp"

#include "front/keys.hpp"
#include "host/basic/keys.hpp"
#include "platform/dos_settings.hpp"
#include "platform/drivers/drivers.hpp"
#include "targets.hpp"

namespace keel::fuzz {
namespace {

// The configuration's keys that reach the host, put back to what the
// target may use.
void keep_off_host(MachineConfig& c, const std::string& drive_c) {
    c.drives = MachineConfig::default_drives();
    c.drives[2] = drive_c;
    for (std::string& d : c.serial.device) d.clear();
    c.dos.stdout_file.clear();
    c.clock.mode = ClockMode::kVirtual;
}

void boot(const MachineConfig& config) {
    Machine m(config);
    QuietDiagnostics quiet;
    m.set_diagnostics(&quiet);
    NoInput no_input;
    m.set_input_source(&no_input.queue);
    for (std::uint16_t ax : {0x3000, 0x1900, 0x4700}) {
        Registers r;
        r.ax = ax;
        r.ds = r.es = 0x2000;
        m.interrupt(0x21, r);
    }
    Registers r;
    r.ax = 0x0F00;
    m.interrupt(0x10, r);
}

}  // namespace

ConfigTarget::ConfigTarget() = default;

void ConfigTarget::run(std::span<const std::uint8_t> input) {
    Bytes in(input);
    const std::uint8_t what = in.u8() % 6;
    const std::string text(in.rest());
    try {
        switch (what) {
            case 0:
            case 1: {
                MachineConfig c;
                if (what == 0) {
                    c = load_config(text, "FUZZ.TOML");
                } else {
                    std::size_t at = 0;
                    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
                        apply_setting(c, text.substr(at, end - at));
                    apply_setting(c, text.substr(at));
                }
                (void)print_config(c);
                validate(c);
                keep_off_host(c, base_.path().string());
                boot(c);
                break;
            }
            case 2:
                (void)basic::parse_keys(text);
                break;
            case 3:
                (void)drivers::parse_mouse_script(text);
                break;
            case 4: {
                MachineConfig c;
                dos::apply_drive_option(c, text);
                break;
            }
            case 5:
                (void)front::parse_key_name(text);
                break;
        }
    } catch (const std::invalid_argument& e) {
        if (!*e.what()) throw Finding("a bad text was refused without a message");
    } catch (const std::logic_error& e) {
        // out_of_range from a number conversion, length_error and the like:
        // not a message a user can act on.
        throw Finding(std::string("refused with a library error: ") + e.what());
    } catch (const std::runtime_error& e) {
        if (!*e.what()) throw Finding("a bad text was refused without a message");
    }
}

}  // namespace keel::fuzz

#ifdef KEEL_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static keel::fuzz::ConfigTarget target;
    target.run({data, size});
    return 0;
}
#endif
