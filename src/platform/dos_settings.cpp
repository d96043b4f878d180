/*
 * Turns configuration text into DOS versions, critical-error faults and drive descriptions, and
 * throws on text it cannot accept. The parse functions return typed values; several of the check
 * functions run the same parsers and drop the result, so text that passes such a check also parses
 * later. Applying a drive option checks the text and then stores it unparsed in the machine
 * configuration, the only state changed here.
 */
#include "platform/dos_settings.hpp"

#include <array>
#include <cctype>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/config.hpp"

namespace keel::dos {
namespace {

constexpr std::array<std::pair<std::string_view, Version>, 9> kVersions{{
    {"1", {0, 0}},
    {"2.11", {2, 11}},
    {"3.00", {3, 0}},
    {"3.10", {3, 10}},
    {"3.20", {3, 20}},
    {"3.30", {3, 30}},
    {"4.00", {4, 0}},
    {"5.00", {5, 0}},
    {"6.22", {6, 22}},
}};

constexpr std::array<std::pair<std::string_view, Fault>, 10> kFaults{{
    {"write_protected", Fault::kWriteProtected},
    {"bad_unit", Fault::kBadUnit},
    {"not_ready", Fault::kNotReady},
    {"data_error", Fault::kDataError},
    {"seek_error", Fault::kSeekError},
    {"sector_not_found", Fault::kSectorNotFound},
    {"out_of_paper", Fault::kOutOfPaper},
    {"write_fault", Fault::kWriteFault},
    {"read_fault", Fault::kReadFault},
    {"general_failure", Fault::kGeneralFailure},
}};

bool parse_bool(const std::string& key, const std::string& v) {
    if (v == "true" || v == "1" || v == "yes") return true;
    if (v == "false" || v == "0" || v == "no") return false;
    throw std::invalid_argument(key + " must be true or false");
}

// The suffix is whatever std::stoull leaves unread: "360K" gives 360 with "K" left over, so 368640
// bytes.
std::uint64_t parse_capacity(const std::string& v) {
    std::size_t used = 0;
    std::uint64_t n = 0;
    try {
        n = std::stoull(v, &used);
    } catch (const std::exception&) {
        throw std::invalid_argument("capacity must be a number of bytes, with K or M for KiB or MiB");
    }
    std::string rest = v.substr(used);
    if (rest == "K" || rest == "k") return n * 1024;
    if (rest == "M" || rest == "m") return n * 1024 * 1024;
    if (!rest.empty())
        throw std::invalid_argument("capacity must be a number of bytes, with K or M for KiB or MiB");
    return n;
}

}  // namespace

Version parse_version(const std::string& text) {
    for (auto& [name, v] : kVersions)
        if (name == text) return v;
    throw std::invalid_argument(
        "the DOS version must be one of 1, 2.11, 3.00, 3.10, 3.20, 3.30, 4.00, 5.00, 6.22");
}

std::optional<Fault> parse_fault(const std::string& text) {
    if (text == "none" || text.empty()) return std::nullopt;
    for (auto& [name, f] : kFaults)
        if (name == text) return f;
    // The message is built from the table, so a fault added there is listed here too.
    std::string all = "none";
    for (auto& [name, f] : kFaults) all += ", " + std::string(name);
    throw std::invalid_argument("a fault is one of " + all);
}

DriveSpec parse_drive_spec(const std::string& text) {
    DriveSpec d;
    // Text without '=' is a path as a whole, semicolons included, and returns before the checks at
    // the end. A folder with '=' in its name needs the path= form.
    if (text.find('=') == std::string::npos) {
        d.path = text;
        return d;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        // Stepping past the end stops the loop: in "path=a;kind=remote" (18 characters) start goes
        // 0, 7, 19. A trailing semicolon only yields an empty item, which is skipped.
        start = end + 1;
        if (item.empty()) continue;
        // Only the first '=' splits, so a value may contain more of them. A key given twice keeps
        // its last value.
        std::size_t eq = item.find('=');
        if (eq == std::string::npos) throw std::invalid_argument("\"" + item + "\" is not key=value");
        std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        if (key == "path") {
            d.path = value;
        } else if (key == "kind") {
            if (value == "fixed")
                d.kind = DriveKind::kFixed;
            else if (value == "removable")
                d.kind = DriveKind::kRemovable;
            else if (value == "remote")
                d.kind = DriveKind::kRemote;
            else if (value == "cdrom")
                d.kind = DriveKind::kCdrom;
            else
                throw std::invalid_argument("kind must be fixed, removable, remote or cdrom");
        } else if (key == "empty") {
            d.empty = parse_bool(key, value);
        } else if (key == "write_protected") {
            d.write_protected = parse_bool(key, value);
        } else if (key == "capacity") {
            d.capacity = parse_capacity(value);
        } else if (key == "label") {
            if (value.size() > 11) throw std::invalid_argument("a volume label has at most 11 characters");
            d.label = value;
        } else if (key == "fault") {
            d.fault = parse_fault(value);
        } else {
            throw std::invalid_argument("unknown drive setting " + key);
        }
    }
    // Checked after the loop so that the order of keys does not matter. The kind defaults to
    // fixed, so "empty=true" alone is refused.
    if (d.empty && d.kind != DriveKind::kRemovable)
        throw std::invalid_argument("only a removable drive can be empty");
    if (!d.empty && d.path.empty()) throw std::invalid_argument("a drive needs a path unless it is empty");
    return d;
}

void check_version(const std::string& text) {
    parse_version(text);
}

void check_product_version(const std::string& text) {
    if (text == "none") return;
    std::size_t dot = text.find('.');
    // The npos test must come first, since the later terms do arithmetic on dot. "3.10" has 4 - 1
    // - 1 = 2 minor digits and passes; "3.100" has 3 and fails.
    bool ok = dot != std::string::npos && dot > 0 && dot + 1 < text.size() && text.size() - dot - 1 <= 2;
    // Only the first point is exempt from the digit test, so "3.1.0" fails at its second one.
    for (std::size_t i = 0; ok && i < text.size(); ++i)
        if (i != dot && !std::isdigit(static_cast<unsigned char>(text[i]))) ok = false;
    if (ok && std::stoi(text.substr(0, dot)) > 255) ok = false;
    if (!ok) throw std::invalid_argument("a version is \"none\" or major.minor, such as \"3.10\"");
}

void check_windows(const std::string& text) {
    // These two have a letter or a dash and would fail the digit test, so they are accepted
    // beforehand.
    if (text == "2.x" || text == "2.x-01") return;
    check_product_version(text);
}

void check_drive_letter(const std::string& text) {
    if (text.size() != 1 || !std::isalpha(static_cast<unsigned char>(text[0])))
        throw std::invalid_argument("a drive is one letter from A to Z");
}

void check_printer_fault(const std::string& text) {
    parse_fault(text);
}

void check_drive_spec(const std::string& text) {
    // Empty text means no drive and is valid.
    if (!text.empty()) parse_drive_spec(text);
}

void apply_drive_option(MachineConfig& config, std::string_view option) {
    if (option.size() < 2 || option[1] != '=' || !std::isalpha(static_cast<unsigned char>(option[0])))
        throw std::invalid_argument("a drive is given as LETTER=FOLDER, such as C=. or D=/data");
    std::string folder_text(option.substr(2));
    check_drive_spec(folder_text);
    // The low five bits number the letters alike in both cases: 'C' (43h) and 'c' (63h) both give
    // 3, so index 2. The check above throws first, so a bad option leaves the old entry in place.
    config.drives[static_cast<std::size_t>((option[0] & 0x1F) - 1)] = folder_text;
}

}  // namespace keel::dos
