/*
 * Turns TOML text and KEY=VALUE strings into a MachineConfig, prints one back as commented TOML,
 * and rejects settings that cannot go together. One list of Field entries, built by fields(),
 * drives all of this: each entry pairs a dotted key with a function that puts the value into a
 * TOML table and one that sets it from a TOML node. load_config parses the text, apply_table finds
 * the entry for each leaf and calls its setter, and validate runs last; apply_setting does the
 * same for a single key. Setters judge a value by itself and validate judges the whole, so
 * validate has to follow them.
 */
#include "platform/config.hpp"

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <toml++/toml.h>

#include "platform/dos_settings.hpp"

namespace keel {
namespace {

// Sits in the unnamed namespace, so callers cannot name it. They catch it as the
// std::runtime_error it derives from, which is also what the syntax and validate errors are thrown
// as.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One configuration key: where it lives, how it reads and prints.
struct Field {
    // The part before the first point is the section print_config groups the key under, and the
    // rest is the name it prints there. find compares the whole string, case included.
    std::string key;  // "section.name"
    // Printed after a single "# ", so it has to stay on one line: anything after a line break
    // would no longer be a TOML comment.
    std::string help;
    // Writes the field's value into its section under its name.
    std::function<void(const MachineConfig&, toml::table&, const std::string&)> put;
    // The setters built below test type and value first and write last, so one that throws
    // ConfigError leaves its setting as it was.
    std::function<void(MachineConfig&, const toml::node&)> set;
    // Its value is text: on the command line, whatever follows "=" is the
    // text itself (1999-12-31 23:59:59, 3.30), quoted or not.
    bool is_text = false;
};

// Both lo and hi are allowed values. ref maps a MachineConfig to a reference to the setting; the
// same accessor serves put and set, which is why put casts const away, though it only reads
// through the reference.
template <class Ref>
Field integer(std::string key, std::string help, std::int64_t lo, std::int64_t hi, Ref ref, bool hex = false) {
    return Field{key, help,
                 [ref, hex](const MachineConfig& c, toml::table& t, const std::string& name) {
                     toml::value<std::int64_t> v(ref(const_cast<MachineConfig&>(c)));
                     // Changes only how the number prints: 0xD000 rather than 53248. Input may use
                     // either form, as both parse to the same integer.
                     if (hex) v.flags(toml::value_flags::format_as_hexadecimal);
                     t.insert(name, std::move(v));
                 },
                 [key, lo, hi, ref](MachineConfig& c, const toml::node& n) {
                     // Only an integer node is read as one: toml++ converts a
                     // float to int64_t without a range check.
                     const auto v = n.is_integer() ? n.value<std::int64_t>() : std::nullopt;
                     // The comparison is made on the 64-bit value, before the cast below narrows
                     // it to int, so a huge number is refused rather than wrapped. The cast is
                     // exact as long as lo and hi themselves fit an int.
                     if (!v || *v < lo || *v > hi)
                         throw ConfigError(key + " must be a whole number from " + std::to_string(lo) + " to " +
                                           std::to_string(hi));
                     ref(c) = static_cast<int>(*v);
                 }};
}

// Without a check function any string is accepted. The trailing true sets is_text, which makes
// apply_setting pass unquoted text through without parsing it.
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
                 },
                 true};
}

// Names are matched exactly, case included. put searches the same pairs by value; if none has the
// current value it inserts nothing, and the printed configuration shows the help line without a
// setting.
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

// A choice whose names look like numbers ("80286", "4.0"): a value written
// without quotes is taken by its spelling.
template <class E, class Ref>
Field numbered_choice(std::string key, std::string help, std::vector<std::pair<std::string, E>> names, Ref ref) {
    // Printing and name matching stay those of choice. Only the setter is wrapped, so the value is
    // still printed as a quoted string.
    Field f = choice<E>(key, help, names, ref);
    auto by_name = f.set;
    f.set = [by_name](MachineConfig& c, const toml::node& n) {
        // An unquoted 80286 becomes the string "80286" and matches. A bare 4 for ems.version
        // becomes "4", which is not "4.0", and is refused.
        if (auto i = n.value_exact<std::int64_t>()) return by_name(c, toml::value<std::string>(std::to_string(*i)));
        if (auto d = n.value_exact<double>()) {
            // One decimal restores the spelling that parsing lost: 4.0 is held as the double 4,
            // and "%.1f" writes "4.0" again. snprintf cuts off what does not fit the buffer, and
            // text that long matches none of the names.
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", *d);
            return by_name(c, toml::value<std::string>(text));
        }
        // Strings arrive here unchanged. So do nodes of other types, which by_name refuses with
        // the list of names.
        by_name(c, n);
    };
    return f;
}

template <class Ref>
Field boolean(std::string key, std::string help, Ref ref) {
    return Field{key, help,
                 [ref](const MachineConfig& c, toml::table& t, const std::string& name) {
                     t.insert(name, static_cast<bool>(ref(const_cast<MachineConfig&>(c))));
                 },
                 [key, ref](MachineConfig& c, const toml::node& n) {
                     // Only a TOML boolean will do: 1, 0 and a quoted "true" are refused, also in
                     // a command-line setting such as mouse.present=1.
                     if (!n.is_boolean()) throw ConfigError(key + " must be true or false");
                     ref(c) = *n.value<bool>();
                 }};
}

// "M.mm": a version of one or two digits, a point and two digits.
void check_version(const std::string& key, const std::string& v) {
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    auto point = v.find('.');
    // The length test fixes two characters after the point: "2.00" has the point at index 1 and 1
    // + 3 = 4 characters, "10.00" has it at index 2 and 5 characters, while "3.3" is one short.
    // Testing for npos first keeps it out of the addition.
    bool ok = point != std::string::npos && (point == 1 || point == 2) && v.size() == point + 3;
    // Every position except that of the first point must hold a digit, so a second point fails as
    // well.
    for (std::size_t i = 0; ok && i < v.size(); ++i) ok = i == point || digit(v[i]);
    if (!ok) throw ConfigError(key + " must be a version such as \"2.00\"");
}

// Checks that turn the DOS layer's own complaint into one that names the key.
std::function<void(const std::string&)> dos_check(std::string key, void (*check)(const std::string&)) {
    // The key and the function pointer are captured by value because the returned function
    // outlives this call. Only std::invalid_argument is reworded; any other exception passes
    // through unchanged.
    return [key, check](const std::string& v) {
        try {
            check(v);
        } catch (const std::invalid_argument& e) {
            throw ConfigError(key + ": " + e.what());
        }
    };
}

// Tests the length alone, not that the characters form a date. Eight bytes from F000:FFF5 end at
// F000:FFFC, so they stay below the model byte at F000:FFFE.
void check_bios_date(const std::string& v) {
    if (v.size() != 8) throw ConfigError("bios.date must be eight characters, such as \"06/10/92\"");
}

void check_start(const std::string& v) {
    // "host" is not a date, so it has to be let through before the parser sees it.
    if (v == "host") return;
    try {
        parse_civil_time(v);
    } catch (const std::invalid_argument& e) {
        throw ConfigError(std::string("clock.start: ") + e.what() + " or \"host\"");
    }
}

// The order of the entries is the order of the printed configuration. A new setting needs an entry
// here to be loaded, set and printed; a rule that involves other settings, or that a plain range
// cannot express, belongs in validate. Each call builds a new list, so a pointer to an entry lasts
// only as long as the caller's copy.
std::vector<Field> fields() {
    std::vector<Field> f;
    f.push_back(choice<ClockMode>(
        "clock.mode", "\"virtual\": deterministic machine time that never sleeps; \"real\": the host's clock",
        {{"virtual", ClockMode::kVirtual}, {"real", ClockMode::kReal}},
        [](MachineConfig& c) -> ClockMode& { return c.clock.mode; }));
    f.push_back(text("clock.start", "date and time at power-on, \"YYYY-MM-DD HH:MM:SS\", or \"host\" for now",
                     [](MachineConfig& c) -> std::string& { return c.clock.start; }, check_start));
    // The range alone would let 300 through; validate adds the rule that the size is a multiple of
    // 16.
    f.push_back(integer("memory.conventional_kib", "conventional memory in KiB", 256, 640,
                        [](MachineConfig& c) -> int& { return c.memory.conventional_kib; }));
    f.push_back(integer("memory.extended_kib", "extended memory above 1 MiB in KiB", 0, 65535,
                        [](MachineConfig& c) -> int& { return c.memory.extended_kib; }));
    f.push_back(integer(
        "bios.model", "model byte at F000:FFFE (FFh PC, FEh XT, FCh AT, F8h PS/2 model 80)", 0, 255,
        [](MachineConfig& c) -> int& { return c.bios.model; }, true));
    f.push_back(text("bios.date", "BIOS release date at F000:FFF5, eight characters",
                     [](MachineConfig& c) -> std::string& { return c.bios.date; }, check_bios_date));
    using Cpu = MachineConfig::CpuSettings;
    f.push_back(numbered_choice<Cpu::Processor>(
        "cpu.processor", "the processor, as PROCESSOR tells it by its flags, shifts and multiplication",
        {{"8088", Cpu::Processor::k8088},
         {"8086", Cpu::Processor::k8086},
         {"V20", Cpu::Processor::kV20},
         {"V30", Cpu::Processor::kV30},
         {"80188", Cpu::Processor::k80188},
         {"80186", Cpu::Processor::k80186},
         {"80286", Cpu::Processor::k80286},
         {"80386", Cpu::Processor::k80386},
         {"80486", Cpu::Processor::k80486},
         {"Pentium", Cpu::Processor::kPentium}},
        [](MachineConfig& c) -> Cpu::Processor& { return c.cpu.processor; }));
    f.push_back(numbered_choice<Cpu::Coprocessor>(
        "cpu.coprocessor",
        "the numeric coprocessor; \"auto\" the processor's own (8087, 80287, 80387, or the unit built into the "
        "80486DX and later, \"80487\")",
        {{"auto", Cpu::Coprocessor::kAuto},
         {"none", Cpu::Coprocessor::kNone},
         {"8087", Cpu::Coprocessor::k8087},
         {"80287", Cpu::Coprocessor::k80287},
         {"80387", Cpu::Coprocessor::k80387},
         {"80487", Cpu::Coprocessor::k80487}},
        [](MachineConfig& c) -> Cpu::Coprocessor& { return c.cpu.coprocessor; }));
    f.push_back(boolean("mouse.present", "a mouse driver on int 33h; false leaves the vector's segment 0",
                        [](MachineConfig& c) -> bool& { return c.mouse.present; }));
    f.push_back(integer("mouse.buttons", "buttons of the mouse", 2, 3,
                        [](MachineConfig& c) -> int& { return c.mouse.buttons; }));
    f.push_back(text("mouse.version", "driver version that int 33h function 24h reports",
                     [](MachineConfig& c) -> std::string& { return c.mouse.version; },
                     [](const std::string& v) { check_version("mouse.version", v); }));
    f.push_back(integer("mouse.type", "mouse type of function 24h: 1 bus, 2 serial, 3 InPort, 4 PS/2, 5 HP", 1, 5,
                        [](MachineConfig& c) -> int& { return c.mouse.type; }));
    f.push_back(integer("mouse.irq", "interrupt request line of function 24h (0 for PS/2)", 0, 15,
                        [](MachineConfig& c) -> int& { return c.mouse.irq; }));
    f.push_back(boolean("ems.present", "an expanded memory manager on int 67h (device EMMXXXX0)",
                        [](MachineConfig& c) -> bool& { return c.ems.present; }));
    // The number keeps the major version in the high four bits and the minor in the low four, so
    // 3.2 is stored as 0x32 and not as 32.
    f.push_back(numbered_choice<int>("ems.version", "version of the Expanded Memory Specification the manager follows",
                            {{"3.2", 0x32}, {"4.0", 0x40}},
                            [](MachineConfig& c) -> int& { return c.ems.version; }));
    // The range only bounds the segment: 0xD800 passes here and is refused by validate_drivers,
    // which accepts just the two ends.
    f.push_back(integer(
        "ems.frame", "page frame segment (D000h or E000h)", 0xD000, 0xE000,
        [](MachineConfig& c) -> int& { return c.ems.frame; }, true));
    f.push_back(integer("ems.size_kib", "expanded memory in KiB, a multiple of 16", 0, 32768,
                        [](MachineConfig& c) -> int& { return c.ems.size_kib; }));
    f.push_back(integer("ems.handles", "handles the manager has, its own handle 0 included", 2, 255,
                        [](MachineConfig& c) -> int& { return c.ems.handles; }));
    using Mt = MachineConfig::MultitaskerSettings;
    f.push_back(choice<Mt::Kind>(
        "multitasker.kind", "a multitasker the program runs under: none, DESQview (TopView-compatible) or TopView",
        {{"none", Mt::Kind::kNone}, {"desqview", Mt::Kind::kDesqview}, {"topview", Mt::Kind::kTopview}},
        [](MachineConfig& c) -> Mt::Kind& { return c.multitasker.kind; }));
    f.push_back(text("multitasker.version", "the multitasker's version (DESQview 2.00 answers BX = 0002h)",
                     [](MachineConfig& c) -> std::string& { return c.multitasker.version; },
                     [](const std::string& v) { check_version("multitasker.version", v); }));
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
    // Together with validate's multiple-of-64 rule, this range leaves exactly the four sizes the
    // help names.
    f.push_back(integer("video.memory_kib", "EGA/VGA display memory in KiB: 64, 128, 192 or 256", 64, 256,
                        [](MachineConfig& c) -> int& { return c.video.memory_kib; }));
    f.push_back(boolean("keyboard.enhanced", "enhanced 101-key keyboard (false: 84-key)",
                        [](MachineConfig& c) -> bool& { return c.keyboard.enhanced; }));
    f.push_back(integer("keyboard.delay", "typematic delay code: 0-3 for 250, 500, 750, 1000 ms", 0, 3,
                        [](MachineConfig& c) -> int& { return c.keyboard.delay; }));
    f.push_back(integer("keyboard.rate", "typematic rate code: 0 (30 a second) to 31 (2 a second)", 0, 31,
                        [](MachineConfig& c) -> int& { return c.keyboard.rate; }));
    // Keys count from 1 and the arrays from 0, so serial.com1 is com[0]. The accessors capture i
    // by value because they are called after the loop has ended.
    for (int i = 0; i < 4; ++i) {
        std::string n = std::to_string(i + 1);
        // 0xFFF8 is the highest base at which a UART's eight registers still fit the 16-bit port
        // space: 0xFFF8 + 7 = 0xFFFF.
        f.push_back(integer(
            "serial.com" + n, "COM" + n + " base port (0: absent)", 0, 0xFFF8,
            [i](MachineConfig& c) -> int& { return c.serial.com[i]; }, true));
        f.push_back(boolean("serial.carrier" + n,
                            "COM" + n + " carrier detect (MSR bit 7) where its line reports no modem status",
                            [i](MachineConfig& c) -> bool& { return c.serial.carrier[i]; }));
        f.push_back(text("serial.device" + n,
                         "host serial line behind COM" + n +
                             ": \"\" none, \"pty\" a new pseudo-terminal, or a terminal device path",
                         [i](MachineConfig& c) -> std::string& { return c.serial.device[i]; }));
    }
    // Counted from COM1 upwards, so 2 covers com1 and com2. validate refuses a host device on a
    // port beyond this count.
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
    // For example 0x42 is a 1.44M drive A (high nibble 4) with a 1.2M drive B (low nibble 2).
    f.push_back(integer(
        "rtc.diskette", "CMOS 10h diskette types: A high nibble, B low (1 360K, 2 1.2M, 3 720K, 4 1.44M)", 0, 0xFF,
        [](MachineConfig& c) -> int& { return c.rtc.diskette; }, true));
    f.push_back(text(
        "dos.version",
        "DOS version answered by function 30h: 1, 2.11, 3.00, 3.10, 3.20, 3.30, 4.00, 5.00, 6.22",
        [](MachineConfig& c) -> std::string& { return c.dos.version; },
        dos_check("dos.version", dos::check_version)));
    f.push_back(integer("dos.files", "FILES=: files open at once in the whole system", 8, 255,
                        [](MachineConfig& c) -> int& { return c.dos.files; }));
    f.push_back(boolean("dos.share", "SHARE loaded: sharing modes of open files are enforced",
                        [](MachineConfig& c) -> bool& { return c.dos.share; }));
    f.push_back(boolean("dos.ansi", "ANSI.SYS console driver: escape sequences on CON are interpreted",
                        [](MachineConfig& c) -> bool& { return c.dos.ansi; }));
    f.push_back(boolean("dos.multiplex",
                        "DOS handler on int 2Fh; false leaves the vector at 0000:0000 as under DOS 2",
                        [](MachineConfig& c) -> bool& { return c.dos.multiplex; }));
    f.push_back(boolean("dos.print_spooler", "PRINT resident (int 2Fh 0100h answers FFh)",
                        [](MachineConfig& c) -> bool& { return c.dos.print_spooler; }));
    f.push_back(boolean("dos.high", "DOS=HIGH: the kernel in the high memory area (3001h BH 10h, 3306h DH bit 4)",
                        [](MachineConfig& c) -> bool& { return c.dos.high; }));
    f.push_back(text(
        "dos.windows",
        "Windows in enhanced mode: \"none\", \"2.x\" (AL FFh), \"2.x-01\" (AL 01h) or \"3.10\"",
        [](MachineConfig& c) -> std::string& { return c.dos.windows; },
        dos_check("dos.windows", dos::check_windows)));
    f.push_back(text(
        "dos.fourdos", "4DOS shell version \"M.NN\", or \"none\"",
        [](MachineConfig& c) -> std::string& { return c.dos.fourdos; },
        dos_check("dos.fourdos", dos::check_product_version)));
    f.push_back(text(
        "dos.boot_drive", "drive DOS booted from (function 3305h)",
        [](MachineConfig& c) -> std::string& { return c.dos.boot_drive; },
        dos_check("dos.boot_drive", dos::check_drive_letter)));
    // Neither this setting nor dos.stdout_file has a check, so both take any string, the empty one
    // included.
    f.push_back(text("dos.program", "DOS path of the running program, after the environment strings",
                     [](MachineConfig& c) -> std::string& { return c.dos.program; }));
    f.push_back(text("dos.stdout_file", "host file that handle 1 is redirected to (\"\": the console)",
                     [](MachineConfig& c) -> std::string& { return c.dos.stdout_file; }));
    f.push_back(text(
        "dos.printer_fault",
        "fault of the printer: none, out_of_paper, not_ready, write_fault, general_failure",
        [](MachineConfig& c) -> std::string& { return c.dos.printer_fault; },
        dos_check("dos.printer_fault", dos::check_printer_fault)));
    // Makes the keys drives.a to drives.z. The accessor indexes the list directly, so it must
    // already hold 26 entries when a setter runs. Only drive A's help spells out the format; the
    // others refer to it.
    for (int d = 0; d < 26; ++d) {
        std::string key = std::string("drives.") + static_cast<char>('a' + d);
        f.push_back(text(
            key,
            std::string("drive ") + static_cast<char>('A' + d) +
                (d > 0 ? ": as drive A"
                       : ": \"\" absent, a host folder, or \"key=value;...\" of path, kind (fixed, "
                         "removable, remote, cdrom), empty, write_protected, capacity (bytes, K, M), label "
                         "and fault (none, not_ready, write_protected, general_failure, ...)"),
            [d](MachineConfig& c) -> std::string& { return c.drives[d]; },
            dos_check(key, dos::check_drive_spec)));
    }
    return f;
}

// The result points into the given list, which must stay alive and unchanged while it is used.
// Null means an unknown key, and both callers turn that into an error.
const Field* find(const std::vector<Field>& all, std::string_view key) {
    for (const Field& f : all)
        if (f.key == key) return &f;
    return nullptr;
}

// Descends through sub-tables, joining names with a point until it reaches a leaf: processor under
// [cpu] becomes "cpu.processor". The first bad key or value throws and leaves the settings applied
// so far in config; load_config fills a local object, so its caller does not see a half-read one.
void apply_table(MachineConfig& config, const std::vector<Field>& all, const toml::table& table,
                 const std::string& prefix) {
    for (auto& [k, node] : table) {
        std::string key = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
        if (const toml::table* sub = node.as_table()) {
            apply_table(config, all, *sub, key);
            continue;
        }
        const Field* f = find(all, key);
        // A key written outside any section, such as a plain processor, ends here too, as the keys
        // in fields() all contain a point.
        if (!f) throw ConfigError("unknown configuration key " + key);
        f->set(config, node);
    }
}

// The processor and coprocessor must be parts that work together, and the
// expanded memory manager's settings must be ones it can have.
void validate_drivers(const MachineConfig& config) {
    using P = MachineConfig::CpuSettings::Processor;
    using C = MachineConfig::CpuSettings::Coprocessor;
    const P p = config.cpu.processor;
    // Relies on the order in which Processor declares its values: all up to k80186 count as
    // partners of the 8087, and the 80487 case below takes all from k80486 on.
    const bool x86_class = p <= P::k80186;
    bool fits = true;
    // "none" and "auto" go with any processor. An 80386 takes either an 80287 or an 80387, but an
    // 80286 with an 80387 leaves fits false and throws.
    switch (config.cpu.coprocessor) {
        case C::kNone:
        case C::kAuto: break;
        case C::k8087: fits = x86_class; break;
        case C::k80287: fits = p == P::k80286 || p == P::k80386; break;
        case C::k80387: fits = p == P::k80386; break;
        case C::k80487: fits = p >= P::k80486; break;
    }
    if (!fits) throw ConfigError("cpu.coprocessor does not work with that cpu.processor");
    if (config.ems.frame != 0xD000 && config.ems.frame != 0xE000)
        throw ConfigError("ems.frame must be 0xD000 or 0xE000");
    // Expanded memory is handed out in 16 KiB pages, so the size has to be a whole number of them;
    // 0 passes.
    if (config.ems.size_kib % 16 != 0) throw ConfigError("ems.size_kib must be a multiple of 16");
}

}  // namespace

// Settings the text does not mention keep the value a new MachineConfig has. source_name only
// labels error messages.
MachineConfig load_config(std::string_view toml_text, std::string_view source_name) {
    MachineConfig config;
    toml::table table;
    try {
        table = toml::parse(toml_text, source_name);
    } catch (const toml::parse_error& e) {
        std::ostringstream msg;
        // Gives the usual name:line: text form, such as "machine.toml:7: " followed by the
        // parser's description, and hides the TOML library's own exception type from callers.
        msg << source_name << ":" << e.source().begin.line << ": " << e.description();
        throw std::runtime_error(msg.str());
    }
    apply_table(config, fields(), table, "");
    // Has to wait until the whole table is applied, because related settings arrive one at a time:
    // halfway through, a new cpu.coprocessor may stand beside a cpu.processor that has not been
    // replaced yet.
    validate(config);
    return config;
}

// Changes one setting from a KEY=VALUE string. The value is brought into a one-entry TOML table
// first, so that it goes through the same setter, with the same checks, as a value from a file.
void apply_setting(MachineConfig& config, std::string_view assignment) {
    // Splits at the first "=", so a value may contain more of them: "drives.c=kind=fixed" gives
    // the key drives.c and the value "kind=fixed". Spaces are not trimmed from the key, and one
    // before the "=" makes it unknown.
    auto eq = assignment.find('=');
    if (eq == std::string_view::npos || eq == 0)
        throw std::runtime_error("a setting is KEY=VALUE, not \"" + std::string(assignment) + "\"");
    std::string key(assignment.substr(0, eq));
    std::string value(assignment.substr(eq + 1));
    auto all = fields();
    const Field* f = find(all, key);
    if (!f) throw std::runtime_error("unknown configuration key " + key);
    toml::table parsed;
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'');
    // Without this branch an unquoted 3.30 would parse as a number, and the text setter would
    // refuse it. Quoted text goes to the parser instead, which removes the quotes and resolves
    // escapes.
    if (f->is_text && !quoted) {
        parsed.insert("v", value);
    } else {
        try {
            parsed = toml::parse("v = " + value);
        } catch (const toml::parse_error&) {
            // A bare word is taken as a string.
            toml::table t;
            // cpu.processor=V20 comes this way, since V20 without quotes is not a TOML value. So
            // does an empty value, which becomes an empty string; the setter then decides whether
            // a string is acceptable.
            t.insert("v", value);
            parsed = std::move(t);
        }
    }
    // Each branch above leaves an entry "v", so get does not return null here.
    f->set(config, *parsed.get("v"));
    // Runs after every single setting, so the order of dependent ones matters: serial.device3 is
    // refused until serial.com3 has a base and serial.ports is at least 3. When this throws,
    // config already holds the new value.
    validate(config);
}

// Prints every setting, not just those that differ from the defaults, each below its help text.
std::string print_config(const MachineConfig& config) {
    std::map<std::string, std::vector<const Field*>> sections;
    auto all = fields();
    // Collects the entries of each section even if they are not adjacent in the list. The pointers
    // refer to all, which must not change while they are in use.
    for (const Field& f : all) sections[f.key.substr(0, f.key.find('.'))].push_back(&f);
    std::ostringstream out;
    out << "# keel machine configuration\n";
    for (const Field& f : all) {
        std::string section = f.key.substr(0, f.key.find('.'));
        auto& list = sections[section];
        // The first entry of a section prints the whole section and empties its list, so later
        // entries of that section are skipped here. Sections thus follow the order of fields(),
        // not the map's alphabetical order.
        if (list.empty()) continue;
        out << "\n[" << section << "]\n";
        for (const Field* g : list) {
            out << "# " << g->help << "\n";
            // A table for each setting lets toml++ do the quoting and escaping, while the settings
            // keep the list's order; a single shared table would sort them by name.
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
    validate_drivers(config);
    if (config.video.memory_kib % 64 != 0) throw std::runtime_error("video.memory_kib must be 64, 128, 192 or 256");
    // The CGA has no monochrome display mode; the MDA and Hercules cards
    // have nothing else.
    if (config.video.monochrome && config.video.adapter == MachineConfig::VideoSettings::Adapter::kCga)
        throw std::runtime_error("video.monochrome is for an EGA or VGA with a monochrome monitor, not a CGA");
    // Compares each pair of ports once and names the later one: if com1 and com3 are both 0x3F8,
    // the message is about serial.com3. Base 0 means absent and may repeat.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < i; ++j)
            if (config.serial.com[i] != 0 && config.serial.com[i] == config.serial.com[j])
                throw std::runtime_error("serial.com" + std::to_string(i + 1) + " repeats another port's base");
    // A host line needs a port that exists and that the BIOS lists. With serial.ports = 2, a
    // device on COM3 has i = 2 and fails the count even if serial.com3 has a base.
    for (int i = 0; i < 4; ++i)
        if (!config.serial.device[i].empty() && (config.serial.com[i] == 0 || i >= config.serial.ports))
            throw std::runtime_error("serial.device" + std::to_string(i + 1) + " needs COM" + std::to_string(i + 1) +
                                     " (serial.com" + std::to_string(i + 1) + " and serial.ports)");
    // Must come before the last loop, which derives a letter from each index: only with 26 entries
    // do the names run from a to z.
    if (config.drives.size() != 26) throw std::runtime_error("drives must list the 26 drives A to Z");
    const MachineConfig::DosSettings& d = config.dos;
    // value is a reference into config, not a copy, so an entry must not outlive the configuration
    // being checked.
    struct Check {
        const char* key;
        const std::string& value;
        void (*check)(const std::string&);
    };
    // dos_check is built and called on the spot, so a failure here names the key in the same way
    // as one from a setter.
    for (const Check& c : {Check{"dos.version", d.version, dos::check_version},
                           Check{"dos.windows", d.windows, dos::check_windows},
                           Check{"dos.fourdos", d.fourdos, dos::check_product_version},
                           Check{"dos.boot_drive", d.boot_drive, dos::check_drive_letter},
                           Check{"dos.printer_fault", d.printer_fault, dos::check_printer_fault}})
        dos_check(c.key, c.check)(c.value);
    for (std::size_t i = 0; i < config.drives.size(); ++i)
        dos_check(std::string("drives.") + static_cast<char>('a' + i), dos::check_drive_spec)(config.drives[i]);
}

}  // namespace keel
