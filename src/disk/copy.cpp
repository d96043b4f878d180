// COPYFILE: a whole file and its time stamp, in blocks of 2048 bytes
// through the copy buffer in the library's data area.
//
// A copy onto itself would truncate the source when the target is created,
// so names that stand for the same DOS path are refused with error 5 before
// anything is created; DOS itself refuses to empty a file that a handle is
// reading, which covers a target that is the source under another name (a
// link on the host).

#include <optional>
#include <string>
#include <vector>

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

constexpr std::uint16_t kBlockSize = 2048;
// Subfunctions in AL of DOS's file time stamp call.
constexpr std::uint8_t kGetStamp = 0, kSetStamp = 1;
constexpr std::size_t kNameBytes = 8, kExtensionBytes = 3;
constexpr std::uint16_t kCurrentDirectoryBytes = 64;

const std::uint16_t kTarget = KEEL_LIBDATA(copy_target);
const std::uint16_t kTime = KEEL_LIBDATA(copy_time);
const std::uint16_t kDate = KEEL_LIBDATA(copy_date);
// Besides the file's blocks, this buffer briefly takes the current directory in full_path, which
// is harmless only because same_file runs before the first read.
const std::uint16_t kBuffer = KEEL_LIBDATA(copy_buffer);

// Reads up to a zero byte or limit characters, whichever comes first, so text without a terminator
// still ends.
std::string asciz(Machine& m, std::uint16_t offset, std::uint16_t limit) {
    std::string s;
    for (std::uint16_t i = 0; i < limit; ++i) {
        const std::uint8_t c = m.memory().read8(data_segment(m), static_cast<std::uint16_t>(offset + i));
        if (c == 0) break;
        s += static_cast<char>(c);
    }
    return s;
}

bool separator(char c) { return c == '\\' || c == '/'; }

// One component as DOS reads it: upper case, the name cut to 8 characters
// and the extension to 3.
std::string dos_component(const std::string& raw) {
    std::string up;
    for (char c : raw) up += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const std::size_t dot = up.find('.');
    std::string name = up.substr(0, dot).substr(0, kNameBytes);
    if (dot == std::string::npos) return name;
    return name + "." + up.substr(dot + 1).substr(0, kExtensionBytes);
}

// The full path a name in the data segment stands for, from the current
// drive and directory (functions 19h and 47h); nullopt when DOS cannot tell.
std::optional<std::string> full_path(Machine& m, std::uint16_t offset) {
    std::string name = asciz(m, offset, kMaxNameLength + 1);
    std::uint8_t drive = 0;  // 0 = A
    if (name.size() >= 2 && name[1] == ':') {
        // The low five bits of a letter are the same in both cases: 'c' is 63h, AND 1Fh gives 3,
        // less 1 is drive 2.
        drive = static_cast<std::uint8_t>((name[0] & 0x1F) - 1);
        name.erase(0, 2);
    } else {
        Registers r = dos_registers(m, dos::fn::kCurrentDisk);
        call_dos(m, r);
        drive = r.al();
    }
    std::string path;
    // Only a name that does not start at the root needs the current directory in front of it.
    if (name.empty() || !separator(name[0])) {
        Registers r = dos_registers(m, dos::fn::kCurrentDirectory);
        // Function 47h counts drives from 1 for A, with 0 for the default, while drive counts from
        // 0.
        r.set_dl(static_cast<std::uint8_t>(drive + 1));
        r.si = kBuffer;
        call_dos(m, r);
        if (r.carry()) return std::nullopt;
        // DOS returns the directory without drive or leading backslash, and empty for the root;
        // the separator added here keeps it apart from the name.
        path = asciz(m, kBuffer, kCurrentDirectoryBytes) + "\\";
    }
    path += name;
    std::vector<std::string> parts;
    std::string cur;
    // Runs one step past the end so that the last component is handled too. With WORK\SUB current
    // on C, "..\a.txt" leaves the parts WORK and A.TXT, giving C:\WORK\A.TXT.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || separator(path[i])) {
            if (cur == "..") {
                // A ".." at the root has nothing to remove and is dropped.
                if (!parts.empty()) parts.pop_back();
            } else if (!cur.empty() && cur != ".") {
                parts.push_back(dos_component(cur));
            }
            cur.clear();
        } else {
            cur += path[i];
        }
    }
    std::string full(1, static_cast<char>('A' + drive));
    full += ':';
    for (const std::string& p : parts) full += "\\" + p;
    return full;
}

// A path that could not be worked out counts as different.
bool same_file(Machine& m) {
    const auto source = full_path(m, kFilenameOffset);
    const auto target = full_path(m, kTarget);
    return source && target && *source == *target;
}

// Expects the source name in FILENAME, the target name in copy_target and the critical-error
// bracket open. From the open on, every return closes the handles held by then. A target cut short
// by an error is closed but not deleted.
std::int16_t copy(Machine& m) {
    const Registers o = open_to_read(m);
    if (o.carry()) return status_of(o);
    const std::uint16_t source = o.ax;

    Registers g = dos_registers(m, dos::fn::kTimestamp, kGetStamp);
    g.bx = source;
    call_dos_bracketed(m, g);
    if (g.carry()) {
        close_file(m, source);
        return status_of(g);
    }
    m.memory().write16(data_segment(m), kTime, g.cx);
    m.memory().write16(data_segment(m), kDate, g.dx);

    // Comes after the open, so that a missing source reports its own error, and before the create,
    // which would empty the file.
    if (same_file(m)) {
        close_file(m, source);
        return dos::error::kAccessDenied;
    }

    Registers c = dos_registers(m, dos::fn::kCreate);
    // No attribute bits: the target is created as a normal file.
    c.cx = 0;
    c.dx = kTarget;
    call_dos_bracketed(m, c);
    if (c.carry()) {
        close_file(m, source);
        return status_of(c);
    }
    const std::uint16_t target = c.ax;

    // A file of 5000 bytes takes reads of 2048, 2048 and 904, and the short one ends the loop; one
    // of 4096 needs a third read, which returns 0.
    for (;;) {
        Registers r = dos_registers(m, dos::fn::kRead);
        r.bx = source;
        r.cx = kBlockSize;
        r.dx = kBuffer;
        call_dos_bracketed(m, r);
        if (r.carry()) {
            close_file(m, target);
            close_file(m, source);
            return status_of(r);
        }
        const std::uint16_t got = r.ax;
        if (got == 0) break;
        Registers w = dos_registers(m, dos::fn::kWrite);
        w.bx = target;
        w.cx = got;
        w.dx = kBuffer;
        call_dos_bracketed(m, w);
        // On a full disk DOS leaves carry clear and reports fewer bytes written, so the count has
        // to be compared as well.
        if (w.carry() || w.ax != got) {
            close_file(m, target);
            close_file(m, source);
            return w.carry() ? status_of(w) : kShortTransfer;
        }
        if (got != kBlockSize) break;
    }

    close_file(m, source);
    // The stamp is set after the last write, since writing would give the file the current time,
    // and while the handle is still open.
    Registers s = dos_registers(m, dos::fn::kTimestamp, kSetStamp);
    s.bx = target;
    s.cx = m.memory().read16(data_segment(m), kTime);
    s.dx = m.memory().read16(data_segment(m), kDate);
    // The result is not looked at here, but a critical error stays noted in the bracket, so the
    // close below still reports it.
    call_dos(m, s);
    return status_of(close_file(m, target));
}

}  // namespace

// The bracket's destructor puts the int 24h vector back on each return. An empty name on either
// side gives the file-not-found status without a DOS call.
void COPYFILE(Machine& m, StringRef source, StringRef target, IntegerRef status) {
    CritBracket bracket(m);
    const TextBlock from = source.text(m);
    const TextBlock to = target.text(m);
    if (from.length == 0) {
        status.set(m, dos::error::kFileNotFound);
        return;
    }
    parse_file_name(m, from);
    if (to.length == 0) {
        status.set(m, dos::error::kFileNotFound);
        return;
    }
    copy_name(m, to, kTarget);
    status.set(m, copy(m));
}

}  // namespace keel
