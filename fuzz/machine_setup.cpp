/*
 * Builds random but usable machine configurations for the fuzz targets. config_keys reads the text
 * print_config writes for a default configuration and makes a table of keys with candidate values,
 * leaving out those reaches_host names. fuzzed_config lets the input pick up to three settings
 * from such a table, then fixes the drives and validates the whole.
 */
#include "machine_setup.hpp"

#include <sstream>

namespace keel::fuzz {
namespace {

bool reaches_host(const std::string& key) {
    return key.rfind("drives.", 0) == 0 || key.rfind("serial.device", 0) == 0 || key == "dos.stdout_file" ||
           key == "clock.mode" || key == "clock.start";
}

}  // namespace

std::vector<ConfigKey> config_keys() {
    std::vector<ConfigKey> keys;
    std::istringstream text(print_config(MachineConfig{}));
    std::string line, section;
    std::vector<std::string> quoted;
    while (std::getline(text, line)) {
        if (line.empty()) continue;
        if (line[0] == '[') {
            // "[dos]" gives "dos": the length is the bracket's index, 4, less one.
            section = line.substr(1, line.find(']') - 1);
        } else if (line[0] == '#') {
            // The words a key's help quotes are the values it takes.
            for (std::size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at)) {
                const std::size_t end = line.find('"', at + 1);
                if (end == std::string::npos) break;
                quoted.push_back(line.substr(at + 1, end - at - 1));
                at = end + 1;
            }
        } else if (const std::size_t eq = line.find(" = "); eq != std::string::npos) {
            // The printed default comes first, so values is never empty and can be a divisor in
            // fuzzed_config.
            ConfigKey k{section + "." + line.substr(0, eq), {line.substr(eq + 3)}};
            for (const std::string& q : quoted) k.values.push_back("'" + q + "'");
            // Cleared even for a key left out below, or its words would pass to the next key.
            quoted.clear();
            if (!reaches_host(k.key)) keys.push_back(std::move(k));
        }
    }
    return keys;
}

MachineConfig fuzzed_config(Bytes& in, const std::vector<ConfigKey>& keys, const std::string& drive_c) {
    static constexpr const char* kValues[] = {"0",   "1",     "-1",    "2",          "16",          "64",
                                              "640", "65535", "65536", "2147483647", "true",        "false",
                                              "'x'", "''",    "0x0",   "0xFFFF",     "999999999999"};
    MachineConfig config;
    const int settings = in.u8() % 4;
    for (int i = 0; i < settings && !keys.empty(); ++i) {
        const ConfigKey& k = keys[in.below(static_cast<std::uint32_t>(keys.size()))];
        // Below 128 picks among the key's own values, otherwise from kValues: 130 % 17 is 11,
        // "false".
        const std::uint8_t pick = in.u8();
        const std::string value =
            pick < 128 ? k.values[pick % k.values.size()] : kValues[pick % std::size(kValues)];
        // A refused setting is skipped and the loop goes on.
        try {
            apply_setting(config, k.key + "=" + value);
        } catch (const std::exception&) {
        }
    }
    config.drives = MachineConfig::default_drives();
    config.drives[2] = drive_c;
    try {
        validate(config);
    } catch (const std::exception&) {
        // Settings accepted singly may still clash, so all are dropped; the reset also loses drive
        // C, set again here.
        config = MachineConfig{};
        config.drives[2] = drive_c;
    }
    return config;
}

}  // namespace keel::fuzz
