// FOPEN1, FCREATE, FCLOSE1 and HANDLEINFO: DOS file handles by name, their
// closing, and whether a handle is a device.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

constexpr std::uint8_t kGetDeviceInformation = 0x00;
constexpr std::uint16_t kCharacterDevice = 0x0080;

// The name into FILENAME; an empty one is no file: handle 0, status 2, and
// false.
bool name_given(Machine& m, StringRef name, IntegerRef handle, IntegerRef status) {
    const TextBlock text = name.text(m);
    if (text.length == 0) {
        handle.set(m, 0);
        status.set(m, dos::error::kFileNotFound);
        return false;
    }
    parse_file_name(m, text);
    return true;
}

// Opens or creates the file named in FILENAME; the handle or 0, and the
// status.
void by_name(Machine& m, Registers& r, IntegerRef handle, IntegerRef status) {
    r.dx = kFilenameOffset;
    call_dos_bracketed(m, r);
    handle.set_word(m, r.carry() ? 0 : r.ax);
    status.set(m, status_of(r));
}

}  // namespace

void FOPEN1(Machine& m, StringRef name, IntegerRef access, IntegerRef share, IntegerRef handle, IntegerRef status) {
    CritBracket bracket(m);
    if (!name_given(m, name, handle, status)) return;
    std::uint8_t mode = access.byte(m);
    if (dos_version(m) >= dos::open_mode::kFirstSharingDos)
        mode = static_cast<std::uint8_t>(share.byte(m) << dos::open_mode::kShareShift | mode);
    Registers r = dos_registers(m, dos::fn::kOpen, mode);
    by_name(m, r, handle, status);
}

void FCREATE(Machine& m, StringRef name, IntegerRef attribute, IntegerRef handle, IntegerRef status) {
    CritBracket bracket(m);
    if (!name_given(m, name, handle, status)) return;
    Registers r = dos_registers(m, dos::fn::kCreate);
    r.cx = attribute.word(m);
    by_name(m, r, handle, status);
}

void FCLOSE1(Machine& m, IntegerRef handle) {
    CritBracket bracket(m);
    Registers r = dos_registers(m, dos::fn::kClose);
    r.bx = handle.word(m);
    call_dos(m, r);
}

void HANDLEINFO(Machine& m, IntegerRef handle, IntegerRef device, IntegerRef status) {
    Registers r = dos_registers(m, dos::fn::kIoctl, kGetDeviceInformation);
    r.bx = handle.word(m);
    call_dos(m, r);
    if (r.carry()) {
        status.set_word(m, r.ax);
        return;
    }
    device.set(m, (r.dx & kCharacterDevice) ? -1 : 0);
    status.set(m, 0);
}

}  // namespace keel
