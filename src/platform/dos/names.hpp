#pragma once
// DOS file names: the 8.3 form, its characters, wildcard patterns in the
// file control block form, the character devices, and the short names that
// host names which are not valid DOS names get in the DOS view.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keel::dos {

// The character devices that DOS opens by name in any directory and with
// any extension (MS-DOS Programmer's Reference, "Device Names").
enum class Device : std::uint8_t {
    kCon,
    kAux,
    kPrn,
    kNul,
    kClock,
    kCom1,
    kCom2,
    kCom3,
    kCom4,
    kLpt1,
    kLpt2,
    kLpt3
};
std::optional<Device> device_from_name(std::string_view component);
std::string_view device_name(Device d);

// A character that may appear in a DOS name component (wildcards aside).
bool valid_name_char(std::uint8_t c);
std::uint8_t upper_name_char(std::uint8_t c);

// One path component as DOS reads it: upper-cased, name cut to 8 and
// extension to 3 characters, "NAME.EXT" or "NAME". nullopt when it holds
// an invalid character (or a wildcard and wildcards are not allowed).
std::optional<std::string> normalise_component(std::string_view raw, bool allow_wildcards,
                                               bool* has_wildcard = nullptr);

// The 11-byte blank-padded form; * fills the rest of its field with ?.
using Fcb11 = std::array<char, 11>;
Fcb11 to_fcb(std::string_view name);
std::string from_fcb(const Fcb11& f);
bool fcb_matches(const Fcb11& pattern, const Fcb11& name);

// The DOS name of a host name that is already a valid 8.3 name (compared
// without case), upper-cased; nullopt for any other host name.
std::optional<std::string> dos_name_of_host(std::string_view host);
// The short alias "BASENA~n.EXT" of a host name that is not valid 8.3.
std::string alias_of_host(std::string_view host, int n);

}  // namespace keel::dos
