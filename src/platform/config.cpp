#include "platform/config.hpp"

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <toml++/toml.h>

namespace keel {
namespace {

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One configuration key: where it lives, how it reads and prints.
struct Field {
    std::string key;  // "section.name"
    std::string help;
    // Writes the field's value into its section under its name.
    std::function<void(const MachineConfig&, toml::table&, const std::string&)> put;
    std::function<void(MachineConfig&, const toml::node&)> set;
};

template <class Ref>
Field integer(std::string key, std::string help, std::int64_t lo, std::int64_t hi, Ref ref, bool hex = false) {
    return Field{key, help,
                 [ref, hex](const MachineConfig& c, toml::table& t, const std::string& name) {
                     toml::value<std::int64_t> v(ref(const_cast<MachineConfig&>(c)));
                     if (hex) v.flags(toml::value_flags::format_as_hexadecimal);
                     t.insert(name, std::move(v));
                 },
                 [key, lo, hi, ref](MachineConfig& c, const toml::node& n) {
                     auto v = n.value<std::int64_t>();
                     if (!v || !n.is_integer() || *v < lo || *v > hi)
                         throw ConfigError(key + " must be a whole number from " + std::to_string(lo) + " to " +
                                           std::to_string(hi));
                     ref(c) = static_cast<int>(*v);
                 }};
}

template <class Ref>
Field text(std::string key, std::string help, Ref ref, std::function<void(const std::string&)> check = {}) {
    return Field{key, help,
                 [ref](const MachineConfig& c, toml::table& t, const std::string& name) {
                     t.insert(name, ref(const_cast<MachineConfig&>(c)));
                 },
                 [key, ref, check](MachineConfig& c, const toml::node& n) {
                     if (!n.is_string()) throw ConfigError(key + " must be a string");
                     std::string v = *n.value<std::string>();
                     if (check) check(v);
                     ref(c) = v;
                 }};
}

template <class E, class Ref>
Field choice(std::string key, std::string help, std::vector<std::pair<std::string, E>> names, Ref ref) {
    return Field{key, help,
                 [ref, names](const MachineConfig& c, toml::table& t, const std::string& key_name) {
                     E e = ref(const_cast<MachineConfig&>(c));
                     for (auto& [name, value] : names)
                         if (value == e) t.insert(key_name, name);
                 },
                 [key, ref, names](MachineConfig& c, const toml::node& n) {
                     std::string v = n.value<std::string>().value_or("");
                     std::string all;
                     for (auto& [name, value] : names) {
                         if (n.is_string() && name == v) {
                             ref(c) = value;
                             return;
                         }
                         all += (all.empty() ? "" : ", ") + name;
                     }
                     throw ConfigError(key + " must be one of " + all);
                 }};
}

template <class Ref>
Field boolean(std::string key, std::string help, Ref ref) {
    return Field{key, help,
                 [ref](const MachineConfig& c, toml::table& t, const std::string& name) {
                     t.insert(name, static_cast<bool>(ref(const_cast<MachineConfig&>(c))));
                 },
                 [key, ref](MachineConfig& c, const toml::node& n) {
                     if (!n.is_boolean()) throw ConfigError(key + " must be true or false");
                     ref(c) = *n.value<bool>();
                 }};
}

void check_bios_date(const std::string& v) {
    if (v.size() != 8) throw ConfigError("bios.date must be eight characters, such as \"06/10/92\"");
}

void check_start(const std::string& v) {
    if (v == "host") return;
    try {
        parse_civil_time(v);
    } catch (const std::invalid_argument& e) {
        throw ConfigError(std::string("clock.start: ") + e.what() + " or \"host\"");
    }
}

std::vector<Field> fields() {
    std::vector<Field> f;
    f.push_back(choice<ClockMode>(
        "clock.mode", "\"virtual\": deterministic machine time that never sleeps; \"real\": the host's clock",
        {{"virtual", ClockMode::kVirtual}, {"real", ClockMode::kReal}},
        [](MachineConfig& c) -> ClockMode& { return c.clock.mode; }));
    f.push_back(text("clock.start", "date and time at power-on, \"YYYY-MM-DD HH:MM:SS\", or \"host\" for now",
                     [](MachineConfig& c) -> std::string& { return c.clock.start; }, check_start));
    f.push_back(integer("memory.conventional_kib", "conventional memory in KiB", 256, 640,
                        [](MachineConfig& c) -> int& { return c.memory.conventional_kib; }));
    f.push_back(integer("memory.extended_kib", "extended memory above 1 MiB in KiB", 0, 65535,
                        [](MachineConfig& c) -> int& { return c.memory.extended_kib; }));
    f.push_back(integer(
        "bios.model", "model byte at F000:FFFE (FFh PC, FEh XT, FCh AT, F8h PS/2 model 80)", 0, 255,
        [](MachineConfig& c) -> int& { return c.bios.model; }, true));
    f.push_back(text("bios.date", "BIOS release date at F000:FFF5, eight characters",
                     [](MachineConfig& c) -> std::string& { return c.bios.date; }, check_bios_date));
    using Adapter = MachineConfig::VideoSettings::Adapter;
    f.push_back(choice<Adapter>("video.adapter", "display adapter: \"mda\", \"cga\", \"hercules\", \"ega\", \"vga\"",
                                {{"mda", Adapter::kMda},
                                 {"cga", Adapter::kCga},
                                 {"hercules", Adapter::kHercules},
                                 {"ega", Adapter::kEga},
                                 {"vga", Adapter::kVga}},
                                [](MachineConfig& c) -> Adapter& { return c.video.adapter; }));
    f.push_back(boolean("video.monochrome", "EGA/VGA with a monochrome monitor: starts in mode 7 at B000h",
                        [](MachineConfig& c) -> bool& { return c.video.monochrome; }));
    f.push_back(integer("video.memory_kib", "EGA/VGA display memory in KiB: 64, 128, 192 or 256", 64, 256,
                        [](MachineConfig& c) -> int& { return c.video.memory_kib; }));
    f.push_back(boolean("keyboard.enhanced", "enhanced 101-key keyboard (false: 84-key)",
                        [](MachineConfig& c) -> bool& { return c.keyboard.enhanced; }));
    f.push_back(integer("keyboard.delay", "typematic delay code: 0-3 for 250, 500, 750, 1000 ms", 0, 3,
                        [](MachineConfig& c) -> int& { return c.keyboard.delay; }));
    f.push_back(integer("keyboard.rate", "typematic rate code: 0 (30 a second) to 31 (2 a second)", 0, 31,
                        [](MachineConfig& c) -> int& { return c.keyboard.rate; }));
    for (int i = 0; i < 4; ++i) {
        std::string n = std::to_string(i + 1);
        f.push_back(integer(
            "serial.com" + n, "COM" + n + " base port (0: absent)", 0, 0xFFF8,
            [i](MachineConfig& c) -> int& { return c.serial.com[i]; }, true));
        f.push_back(boolean("serial.carrier" + n, "COM" + n + " carrier detect (MSR bit 7)",
                            [i](MachineConfig& c) -> bool& { return c.serial.carrier[i]; }));
    }
    f.push_back(integer("serial.ports", "how many of com1-com4 the BIOS lists at 0040:0000 (the rest read 0)", 0, 4,
                        [](MachineConfig& c) -> int& { return c.serial.ports; }));
    f.push_back(boolean("serial.uart_16550", "16550A UARTs with FIFOs (false: 8250)",
                        [](MachineConfig& c) -> bool& { return c.serial.uart_16550; }));
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i + 1);
        f.push_back(integer(
            "parallel.lpt" + n, "LPT" + n + " base port (0: absent)", 0, 0xFFF8,
            [i](MachineConfig& c) -> int& { return c.parallel.lpt[i]; }, true));
    }
    f.push_back(boolean("rtc.running", "the real-time clock runs (false: int 1Ah 02h-05h set carry)",
                        [](MachineConfig& c) -> bool& { return c.rtc.running; }));
    f.push_back(integer(
        "rtc.diskette", "CMOS 10h diskette types: A high nibble, B low (1 360K, 2 1.2M, 3 720K, 4 1.44M)", 0, 0xFF,
        [](MachineConfig& c) -> int& { return c.rtc.diskette; }, true));
    return f;
}

const Field* find(const std::vector<Field>& all, std::string_view key) {
    for (const Field& f : all)
        if (f.key == key) return &f;
    return nullptr;
}

void apply_table(MachineConfig& config, const std::vector<Field>& all, const toml::table& table,
                 const std::string& prefix) {
    for (auto& [k, node] : table) {
        std::string key = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
        if (const toml::table* sub = node.as_table()) {
            apply_table(config, all, *sub, key);
            continue;
        }
        const Field* f = find(all, key);
        if (!f) throw ConfigError("unknown configuration key " + key);
        f->set(config, node);
    }
}

}  // namespace

MachineConfig load_config(std::string_view toml_text, std::string_view source_name) {
    MachineConfig config;
    toml::table table;
    try {
        table = toml::parse(toml_text, source_name);
    } catch (const toml::parse_error& e) {
        std::ostringstream msg;
        msg << source_name << ":" << e.source().begin.line << ": " << e.description();
        throw std::runtime_error(msg.str());
    }
    apply_table(config, fields(), table, "");
    validate(config);
    return config;
}

void apply_setting(MachineConfig& config, std::string_view assignment) {
    auto eq = assignment.find('=');
    if (eq == std::string_view::npos || eq == 0)
        throw std::runtime_error("a setting is KEY=VALUE, not \"" + std::string(assignment) + "\"");
    std::string key(assignment.substr(0, eq));
    std::string value(assignment.substr(eq + 1));
    auto all = fields();
    const Field* f = find(all, key);
    if (!f) throw std::runtime_error("unknown configuration key " + key);
    toml::table parsed;
    try {
        parsed = toml::parse("v = " + value);
    } catch (const toml::parse_error&) {
        // A bare word is taken as a string.
        toml::table t;
        t.insert("v", value);
        parsed = std::move(t);
    }
    f->set(config, *parsed.get("v"));
    validate(config);
}

std::string print_config(const MachineConfig& config) {
    std::map<std::string, std::vector<const Field*>> sections;
    auto all = fields();
    for (const Field& f : all) sections[f.key.substr(0, f.key.find('.'))].push_back(&f);
    std::ostringstream out;
    out << "# keel machine configuration\n";
    for (const Field& f : all) {
        std::string section = f.key.substr(0, f.key.find('.'));
        auto& list = sections[section];
        if (list.empty()) continue;
        out << "\n[" << section << "]\n";
        for (const Field* g : list) {
            out << "# " << g->help << "\n";
            toml::table t;
            g->put(config, t, g->key.substr(g->key.find('.') + 1));
            out << t << "\n";
        }
        list.clear();
    }
    return out.str();
}

void validate(const MachineConfig& config) {
    if (config.memory.conventional_kib % 16 != 0)
        throw std::runtime_error("memory.conventional_kib must be a multiple of 16");
    if (config.video.memory_kib % 64 != 0) throw std::runtime_error("video.memory_kib must be 64, 128, 192 or 256");
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < i; ++j)
            if (config.serial.com[i] != 0 && config.serial.com[i] == config.serial.com[j])
                throw std::runtime_error("serial.com" + std::to_string(i + 1) + " repeats another port's base");
}

}  // namespace keel
