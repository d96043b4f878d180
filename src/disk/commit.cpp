// FLUSHTODISK: a file's buffers and directory entry to disk while its handle
// stays open. DOS 3.30 and later commit the handle (function 68h); before
// that, closing a duplicate of the handle makes DOS do the same.

#include "disk/common.hpp"
#include "disk/routines.hpp"

namespace keel {
namespace {

using namespace disk;

constexpr std::uint16_t kFirstCommitDos = dos::version_word(3, 30);

}  // namespace

void FLUSHTODISK(Machine& m, IntegerRef handle, IntegerRef status) {
    CritBracket bracket(m);
    const std::uint16_t version = dos_version(m);
    if (version >= kFirstCommitDos) {
        Registers r = dos_registers(m, dos::fn::kCommit);
        r.bx = handle.word(m);
        call_dos_bracketed(m, r);
        status.set(m, status_of(r));
        return;
    }
    Registers d = dos_registers(m, dos::fn::kDuplicate);
    d.bx = handle.word(m);
    call_dos(m, d);
    if (d.carry()) {
        status.set_word(m, d.ax);  // as DOS gave it
        return;
    }
    status.set(m, status_of(close_file(m, d.ax)));
}

}  // namespace keel
