/*
 * Translates between host file names and DOS 8.3 names, and recognises names that mean a device. A
 * typed component is upper-cased and cut to 8.3 by normalise_component, laid out as eleven
 * blank-padded bytes by to_fcb and compared byte by byte in fcb_matches. In the other direction
 * dos_name_of_host accepts a host name that already fits DOS, and its nullopt marks one that needs
 * the numbered alias built by alias_of_host. Nothing is shared but constant tables.
 */
#include "platform/dos/names.hpp"

#include <array>
#include <cstring>

namespace keel::dos {
namespace {

// The position is the Device value: device_from_name casts the index to Device and device_name
// casts it back, so the order must follow that enumeration.
constexpr std::array<std::string_view, 12> kDeviceNames{"CON",  "AUX",  "PRN",  "NUL",  "CLOCK$", "COM1",
                                                        "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
// The first letters of kDeviceNames. A device with another initial must be added here too, or the
// early exit in device_from_name hides it.
constexpr std::string_view kDeviceInitials = "ACLNP";
// Characters MS-DOS refuses in file names, besides control characters.
constexpr std::string_view kInvalid = "\"*+,./:;<=>?[\\]| ";
constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtLength = 3;
// Six characters and "~1" fill the eight of a name.
constexpr int kAliasBase = 6;
// dos_name_of_host skips the device lookup for longer bases, so this must grow with the table.
constexpr std::size_t kDeviceNameLength = 6;  // CLOCK$ the longest

}  // namespace

// The extension and letter case don't count: "con.txt" is CON. Trailing blanks go before the
// colon, so "CON: " matches as well.
std::optional<Device> device_from_name(std::string_view component) {
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    // COM1: and LPT1: name the device too.
    if (!base.empty() && base.back() == ':') base.remove_suffix(1);
    // Most names are told apart by their first letter.
    if (base.empty() || kDeviceInitials.find(static_cast<char>(
                            upper_name_char(static_cast<std::uint8_t>(base[0])))) == std::string_view::npos)
        return std::nullopt;
    for (std::size_t i = 0; i < kDeviceNames.size(); ++i) {
        const std::string_view device = kDeviceNames[i];
        if (base.size() != device.size()) continue;
        std::size_t k = 0;
        while (k < base.size() && upper_name_char(static_cast<std::uint8_t>(base[k])) == device[k]) ++k;
        if (k == base.size()) return static_cast<Device>(i);
    }
    return std::nullopt;
}

std::string_view device_name(Device d) {
    return kDeviceNames[static_cast<std::size_t>(d)];
}

namespace {

// Control characters stay false from the initialiser, and bytes from 80h up are valid. The dot and
// the wildcards are invalid here, so callers that accept them test for them first.
constexpr std::array<bool, 256> valid_name_chars() {
    std::array<bool, 256> valid{};
    for (int c = 0x20; c < 0x100; ++c) valid[static_cast<std::size_t>(c)] = c != 0x7F;
    for (char c : kInvalid) valid[static_cast<std::uint8_t>(c)] = false;
    return valid;
}
constexpr std::array<bool, 256> kValidNameChars = valid_name_chars();

}  // namespace

bool valid_name_char(std::uint8_t c) {
    return kValidNameChars[c];
}

// Only ASCII letters change; bytes from 80h up keep their value.
std::uint8_t upper_name_char(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c;
}

// Overlong parts are cut rather than refused: "longfilename.text" gives "LONGFILE.TEX", and "a."
// gives "A". has_wildcard may be null and is written only on success.
std::optional<std::string> normalise_component(std::string_view raw, bool allow_wildcards,
                                               bool* has_wildcard) {
    std::string name, ext;
    bool in_ext = false, wild = false;
    for (char ch : raw) {
        std::uint8_t c = static_cast<std::uint8_t>(ch);
        if (c == '.') {
            // This also refuses "." and "..", which the caller must handle itself.
            if (in_ext || name.empty()) return std::nullopt;
            in_ext = true;
            continue;
        }
        if (c == '*' || c == '?') {
            if (!allow_wildcards) return std::nullopt;
            wild = true;
        } else if (!valid_name_char(c)) {
            return std::nullopt;
        }
        std::string& part = in_ext ? ext : name;
        // Characters past the limit are dropped, but only after passing the checks above.
        if (part.size() < (in_ext ? kExtLength : kNameLength)) part += static_cast<char>(upper_name_char(c));
    }
    if (name.empty()) return std::nullopt;
    if (has_wildcard) *has_wildcard = wild;
    return ext.empty() ? name : name + "." + ext;
}

Fcb11 to_fcb(std::string_view name) {
    Fcb11 f;
    f.fill(' ');
    // Taken as separators, these dots would leave the field entirely blank.
    if (name == "." || name == "..") {
        for (std::size_t i = 0; i < name.size(); ++i) f[i] = '.';
        return f;
    }
    std::size_t i = 0, field = 0, end = kNameLength;
    for (char c : name) {
        if (c == '.') {
            i = kNameLength;
            field = kNameLength;
            end = 11;
            continue;
        }
        if (c == '*') {
            while (i < end) f[i++] = '?';
            continue;
        }
        if (i < end) f[i++] = c;
    }
    (void)field;
    return f;
}

std::string from_fcb(const Fcb11& f) {
    std::string name(f.data(), kNameLength), ext(f.data() + kNameLength, kExtLength);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    return ext.empty() ? name : name + "." + ext;
}

bool fcb_matches(const Fcb11& pattern, const Fcb11& name) {
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && upper_name_char(static_cast<std::uint8_t>(pattern[i])) != name[i])
            return false;
    return true;
}

namespace {

// Whether a name with bytes of 80h and above is UTF-8 text (a host name
// made on the host side) rather than code page 437 bytes written by DOS.
bool is_utf8_text(std::string_view s) {
    bool high = false;
    for (std::size_t i = 0; i < s.size();) {
        std::uint8_t c = static_cast<std::uint8_t>(s[i]);
        std::size_t n = c < 0x80           ? 0
                        : (c >> 5) == 0x06 ? 1
                        : (c >> 4) == 0x0E ? 2
                        : (c >> 3) == 0x1E ? 3
                                           : 99;
        // A stray continuation byte or a sequence cut off by the end means code page text; the
        // test also keeps s[i + k] in range.
        if (n == 99 || i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<std::uint8_t>(s[i + k]) >> 6) != 0x02) return false;
        high = high || n > 0;
        i += n + 1;
    }
    // Pure ASCII gives false.
    return high;
}

}  // namespace

std::optional<std::string> dos_name_of_host(std::string_view host) {
    std::size_t dot = host.find('.');
    std::string_view base = host.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
    // These limits also bound the copy into out below: 8 + 1 + 3 characters at most.
    if (base.empty() || base.size() > kNameLength || ext.size() > kExtLength) return std::nullopt;
    if (dot != std::string_view::npos && ext.empty()) return std::nullopt;
    // One dot at most: "a.b.c", "ab.c." and "a..b" are no DOS names.
    if (ext.find('.') != std::string_view::npos) return std::nullopt;
    // NAME.EXT: at most 12 characters.
    std::array<char, kNameLength + 1 + kExtLength> out;
    std::size_t n = 0;
    bool high = false;
    for (char ch : host) {
        std::uint8_t c = static_cast<std::uint8_t>(ch);
        if (c != '.' && !kValidNameChars[c]) return std::nullopt;
        high = high || c >= 0x80;
        out[n++] = static_cast<char>(upper_name_char(c));
    }
    const std::string_view name(out.data(), n);
    // Code page 437 names that DOS created come back as they were; UTF-8
    // names from the host get a short alias.
    if (high && is_utf8_text(host)) return std::nullopt;
    // A host file such as "aux.c" would be unreachable under its own name, as DOS would open the
    // device.
    if (base.size() <= kDeviceNameLength && device_from_name(name)) return std::nullopt;
    return std::string(name);
}

// ".my long name.text" gives "MYLONG~1.TEX" for 1 and "MYLON~10.TEX" for 10. Uniqueness is up to
// the caller, who picks n.
std::string alias_of_host(std::string_view host, int n) {
    auto clean = [](std::string_view part, std::size_t limit) {
        std::string out;
        for (char ch : part) {
            std::uint8_t c = static_cast<std::uint8_t>(ch);
            if (out.size() >= limit) break;
            // Dropped characters don't count towards the limit; other invalid ones become '_', so
            // "a+b" yields "A_B".
            if (c == '.' || c == ' ' || c >= 0x80) continue;
            out += valid_name_char(c) ? static_cast<char>(upper_name_char(c)) : '_';
        }
        return out;
    };
    // Leading dots don't start an extension: ".profile" has the base PROFILE and none.
    std::size_t start = host.find_first_not_of('.');
    if (start == std::string_view::npos) start = 0;
    std::string_view rest = host.substr(start);
    std::size_t dot = rest.rfind('.');
    std::string base = clean(rest.substr(0, dot), 64);
    std::string ext = dot == std::string_view::npos ? std::string() : clean(rest.substr(dot + 1), kExtLength);
    // Spaces dropped, as Windows does for its short names.
    std::string tail = "~" + std::to_string(n);
    // The tail must fit in eight characters, or this unsigned subtraction wraps.
    std::size_t keep = kNameLength - tail.size();
    if (keep > static_cast<std::size_t>(kAliasBase)) keep = kAliasBase;
    // Reached when nothing survives cleaning, as with a name made only of bytes from 80h up:
    // "_~1".
    if (base.empty()) base = "_";
    if (base.size() > keep) base.resize(keep);
    std::string out = base + tail;
    return ext.empty() ? out : out + "." + ext;
}

}  // namespace keel::dos
