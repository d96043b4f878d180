#include "mem/far_copy.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <span>
#include <vector>

#include "platform/layout.hpp"

namespace keel::mem {
namespace {

// Up to this many bytes, a move is cheaper made byte by byte than sized up.
constexpr std::uint32_t kFewBytes = 8;

// A stretch of linear addresses.
struct Run {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
};

// The stretches a block of at most 64 KiB covers, in offset order: a new one
// begins where the offset wraps at FFFFh and where the address wraps at
// 1 MiB, each of which happens at most once in one segment window.
struct Runs {
    std::array<Run, 3> run{};
    int n = 0;

    bool single() const { return n == 1; }
    std::uint32_t start() const { return run[0].start; }
};

Runs runs_of(FarAddress a, std::uint32_t count) {
    Runs r;
    std::uint16_t offset = a.offset;
    while (count > 0) {
        assert(r.n < 3);
        const std::uint32_t start = linear(a.segment, offset);
        const std::uint32_t size = std::min({count, 0x10000u - offset, kAddressSpace - start});
        r.run[r.n++] = Run{start, size};
        offset = static_cast<std::uint16_t>(offset + size);
        count -= size;
    }
    return r;
}

bool overlap(Run a, Run b) {
    return a.start < b.start + b.size && b.start < a.start + a.size;
}

bool disjoint(const Runs& a, const Runs& b) {
    for (int i = 0; i < a.n; ++i)
        for (int j = 0; j < b.n; ++j)
            if (overlap(a.run[i], b.run[j])) return false;
    return true;
}

// Video memory is the adapter's: its reads may load latches that its
// writes then use, so a move there keeps the processor's order of accesses.
bool reaches_video(const Runs& r) {
    constexpr Run kVideo{layout::kVideoStart, layout::kVideoSize};
    for (int i = 0; i < r.n; ++i)
        if (overlap(r.run[i], kVideo)) return true;
    return false;
}

// Where a bulk move (as if through a buffer) leaves the same bytes as the
// instruction sequence: plain memory, and blocks that do not overlap.
bool bulk_is_exact(const Runs& to, const Runs& from) {
    return !reaches_video(to) && !reaches_video(from) && disjoint(to, from);
}
bool plain_single_runs(const Runs& to, const Runs& from) {
    return !reaches_video(to) && !reaches_video(from) && to.single() && from.single();
}

std::uint8_t read_at(Memory& mem, FarAddress a, std::uint32_t i) {
    const FarAddress at = advance(a, i);
    return mem.read8(at.segment, at.offset);
}
void write_at(Memory& mem, FarAddress a, std::uint32_t i, std::uint8_t value) {
    const FarAddress at = advance(a, i);
    mem.write8(at.segment, at.offset, value);
}

void bulk(Memory& mem, FarAddress to, FarAddress from, std::uint32_t count) {
    mem.copy(to.segment, to.offset, from.segment, from.offset, count);
}

// An ascending copy onto a destination period bytes above its source, in
// one stretch of plain memory, repeats the source's first period bytes:
// every byte it reads past them is one it wrote a moment before. So the
// first period bytes are copied, and then the copy doubles itself.
void repeat_pattern(Memory& mem, FarAddress to, FarAddress from, std::uint32_t count, std::uint32_t period) {
    bulk(mem, to, from, period);
    for (std::uint32_t done = period; done < count;) {
        const std::uint32_t n = std::min(done, count - done);
        bulk(mem, advance(to, done), to, n);
        done += n;
    }
}

// The two blocks MEMSWAP exchanges in bulk, read out before either is
// written.
struct SwapBuffers {
    std::vector<std::uint8_t> a, b;
};

}  // namespace

void copy_upward(Machine& m, FarAddress to, FarAddress from, std::uint32_t count) {
    Memory& mem = m.memory();
    // A few bytes (an element, a variable) go one at a time, which is
    // exact wherever they lie.
    if (count <= kFewBytes) {
        for (std::uint32_t i = 0; i < count; ++i) write_at(mem, to, i, read_at(mem, from, i));
        return;
    }
    const Runs d = runs_of(to, count), s = runs_of(from, count);
    if (bulk_is_exact(d, s)) return bulk(mem, to, from, count);
    if (plain_single_runs(d, s)) {
        // At or below its source, an ascending copy never reads a byte it
        // has written.
        if (d.start() <= s.start()) return bulk(mem, to, from, count);
        return repeat_pattern(mem, to, from, count, d.start() - s.start());
    }
    for (std::uint32_t i = 0; i < count; ++i) write_at(mem, to, i, read_at(mem, from, i));
}

void copy_downward(Machine& m, FarAddress to_low, FarAddress from_low, std::uint32_t count, Unit unit) {
    if (count == 0) return;
    Memory& mem = m.memory();
    const Runs d = runs_of(to_low, count), s = runs_of(from_low, count);
    if (bulk_is_exact(d, s)) return bulk(mem, to_low, from_low, count);
    // At or above its source, a descending copy never reads a byte it has
    // written: each word's two bytes are read before either is stored, and
    // what is stored lies above what is still to be read.
    if (plain_single_runs(d, s) && d.start() >= s.start()) return bulk(mem, to_low, from_low, count);
    std::uint32_t i = count;
    if (unit == Unit::kWords) {
        for (; i >= 2; i -= 2) {
            const std::uint8_t lo = read_at(mem, from_low, i - 2);
            const std::uint8_t hi = read_at(mem, from_low, i - 1);
            write_at(mem, to_low, i - 2, lo);
            write_at(mem, to_low, i - 1, hi);
        }
    }
    while (i > 0) {
        --i;
        write_at(mem, to_low, i, read_at(mem, from_low, i));
    }
}

void swap_blocks(Machine& m, FarAddress a, FarAddress b, std::uint32_t count) {
    if (count == 0) return;
    Memory& mem = m.memory();
    if (bulk_is_exact(runs_of(a, count), runs_of(b, count))) {
        SwapBuffers& buffers = m.module_state<SwapBuffers>();
        buffers.a.resize(count);
        buffers.b.resize(count);
        mem.read_block(a.segment, a.offset, buffers.a);
        mem.read_block(b.segment, b.offset, buffers.b);
        mem.write_block(a.segment, a.offset, buffers.b);
        mem.write_block(b.segment, b.offset, buffers.a);
        return;
    }
    // As LODSB, XCHG with the other block's byte, then the exchanged byte
    // stored back.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t x = read_at(mem, a, i);
        const std::uint8_t y = read_at(mem, b, i);
        write_at(mem, b, i, x);
        write_at(mem, a, i, y);
    }
}

}  // namespace keel::mem
