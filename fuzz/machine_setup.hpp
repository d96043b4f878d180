#pragma once
// A machine for one fuzz input: its configuration chosen by the input from
// the configuration's own keys, drive C: on a folder of the target's, and
// input that runs out instead of being waited for.

#include <memory>
#include <string>
#include <vector>

#include "host/basic/keys.hpp"
#include "platform/config.hpp"
#include "platform/machine.hpp"
#include "support.hpp"

namespace keel::fuzz {

// Every key of the configuration ("video.adapter") with values worth
// trying: its default, the words its help quotes, and numeric edges.
struct ConfigKey {
    std::string key;
    std::vector<std::string> values;
};
std::vector<ConfigKey> config_keys();

// Settings the input picks, applied over the defaults; a configuration
// that does not validate gives the defaults. Keys that reach the host
// (drives, serial devices, redirection, the real clock) are left alone.
MachineConfig fuzzed_config(Bytes& in, const std::vector<ConfigKey>& keys, const std::string& drive_c);

// The machine's input: no keys, so that a wait ends the call.
struct NoInput {
    basic::KeyQueue queue{{}, [](Machine&, std::uint8_t) {}};
};

// Diagnostics are counted, not shown.
class QuietDiagnostics final : public Diagnostics {
  public:
    void report(std::string_view) override {}
};

}  // namespace keel::fuzz
