// DELFILE, RENAME, GETFATTR and SETFATTR: files by name. MAKESUB, DELSUB
// and SETSUB share the one-name call with DELFILE.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

const std::uint16_t kNewName = KEEL_LIBDATA(rename_target);
constexpr std::uint8_t kGetAttributes = 0, kSetAttributes = 1;

}  // namespace

namespace disk {

// An empty name gives file-not-found without a call to DOS. Any other goes through FILENAME, so
// the function must be one that takes its name at DS:DX and needs no further register set.
void name_call(Machine& m, StringRef name, std::uint8_t function, IntegerRef status) {
    CritBracket bracket(m);
    const TextBlock text = name.text(m);
    if (text.length == 0) {
        status.set(m, dos::error::kFileNotFound);
        return;
    }
    parse_file_name(m, text);
    status.set(m, status_of(call_on_filename(m, function)));
}

}  // namespace disk

void DELFILE(Machine& m, StringRef name, IntegerRef status) {
    name_call(m, name, dos::fn::kDelete, status);
}

void RENAME(Machine& m, StringRef old_name, StringRef new_name, IntegerRef status) {
    CritBracket bracket(m);
    const TextBlock from = old_name.text(m), to = new_name.text(m);
    if (from.length == 0 || to.length == 0) {
        status.set(m, dos::error::kFileNotFound);
        return;
    }
    parse_file_name(m, from);
    // The rename call reads both names at once, the old at DS:DX and the new at ES:DI, so the new
    // one gets its own buffer instead of overwriting FILENAME.
    copy_name(m, to, kNewName);
    Registers r = dos_registers(m, dos::fn::kRename);
    r.dx = kFilenameOffset;
    r.es = data_segment(m);
    r.di = kNewName;
    call_dos_bracketed(m, r);
    status.set(m, status_of(r));
}

void GETFATTR(Machine& m, StringRef name, IntegerRef attribute) {
    CritBracket bracket(m);
    parse_file_name(m, name.text(m));
    const Registers r = call_on_filename(m, dos::fn::kAttributes, kGetAttributes);
    // A failed call and a file with no attribute bits set both give 0.
    attribute.set_word(m, r.carry() ? 0 : r.cx);
}

void SETFATTR(Machine& m, StringRef name, IntegerRef attribute) {
    CritBracket bracket(m);
    const TextBlock text = name.text(m);
    if (text.length == 0) return;
    parse_file_name(m, text);
    // call_on_filename builds its own registers and could not carry the new attributes in CX, so
    // the call is set up here.
    Registers r = dos_registers(m, dos::fn::kAttributes, kSetAttributes);
    r.cx = attribute.word(m);
    r.dx = kFilenameOffset;
    call_dos_bracketed(m, r);
}

}  // namespace keel
