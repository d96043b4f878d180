// LOPEN, LPUT, LGET and LCLOSE: blocks of 16-bit words in expanded memory,
// filled from far memory and copied back to it as a whole, a logical page
// at a time through physical page 0. The library keeps no table of them:
// the program holds the handle.

#include <algorithm>

#include "mem/emm.hpp"
#include "mem/far_copy.hpp"
#include "mem/routines.hpp"

namespace keel {
namespace mem {
namespace {

// LOPEN's status for a size of 0, and without a manager: -1, the
// sign-extended FFh, which is none of the manager's statuses (80h to A4h).
constexpr std::int16_t kNoWords = 1;
constexpr std::int16_t kNoManager = -1;

enum class Towards : std::uint8_t { kBlock, kFarMemory };

// The block copy: for logical pages 0, 1, 2 ..., at most 8192 words each,
// the page is mapped into physical page 0 and copied between offset 0 of
// the frame and the far buffer, whose offset runs on inside its segment.
// The copy stops at the first page the manager does not map (a count past
// the pages the handle owns), so nothing goes through whatever page the
// frame then shows.
void block_copy(Machine& m, IntegerRef handle, IntegerRef segment, IntegerRef offset, IntegerRef words,
                Towards towards) {
    const std::uint16_t h = handle.word(m);
    FarAddress far{offset.word(m), segment.word(m)};
    std::uint32_t left = words.word(m);
    if (left == 0 || !manager_reachable(m)) return;
    const std::optional<std::uint16_t> frame = page_frame(m);
    if (!frame) return;
    const FarAddress page_zero{0, *frame};
    for (std::uint16_t logical = 0; left > 0; ++logical) {
        const std::uint32_t n = std::min<std::uint32_t>(left, kEmsPageWords);
        if (!map_page_zero(m, h, logical)) return;
        if (towards == Towards::kBlock)
            copy_upward(m, page_zero, far, 2 * n);
        else
            copy_upward(m, far, page_zero, 2 * n);
        far = advance(far, 2 * n);
        left -= n;
    }
}

}  // namespace
}  // namespace mem

// The handle on failure is kNoHandle, which the manager never hands out;
// the status is the manager's AH sign-extended (88h comes back as -120), 1
// for a size of 0, -1 without a manager.
void LOPEN(Machine& m, IntegerRef words, IntegerRef handle, IntegerRef status) {
    const std::uint16_t n = words.word(m);
    const auto fail = [&](std::int16_t why) {
        handle.set_word(m, mem::kNoHandle);
        status.set(m, why);
    };
    if (n == 0) return fail(mem::kNoWords);
    if (!mem::manager_reachable(m)) return fail(mem::kNoManager);
    const auto pages = static_cast<std::uint16_t>(n / mem::kEmsPageWords + (n % mem::kEmsPageWords != 0));
    const Registers r = mem::emm_call(m, mem::emm::kAllocate, 0, pages);
    if (r.ah() != mem::emm::kOk) return fail(static_cast<std::int8_t>(r.ah()));
    handle.set_word(m, r.dx);
    status.set(m, 0);
}

void LPUT(Machine& m, IntegerRef handle, IntegerRef segment, IntegerRef offset, IntegerRef words) {
    mem::block_copy(m, handle, segment, offset, words, mem::Towards::kBlock);
}

void LGET(Machine& m, IntegerRef handle, IntegerRef segment, IntegerRef offset, IntegerRef words) {
    mem::block_copy(m, handle, segment, offset, words, mem::Towards::kFarMemory);
}

void LCLOSE(Machine& m, IntegerRef handle) {
    const std::uint16_t h = handle.word(m);
    if (mem::manager_reachable(m)) mem::emm_call(m, mem::emm::kRelease, 0, 0, h);
}

}  // namespace keel
