/*
 * Maps the emulated address space page by page onto host bytes, a device or nothing, and moves
 * blocks across that map. The map_* calls fill the page table through set_pages(). Block reads,
 * writes and fills walk a segment:offset range in runs from chunk(), none of which crosses a page
 * or the segment's end, and treat each run by its page. copy() and copy_rows() first ask
 * contiguous() for plain host pointers and fall back to such runs when a wrap, a device or a
 * read-only target prevents that.
 */
#include "platform/memory.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace keel {

// The store comes from calloc, so it must go back through free; delete would not match.
void Memory::FreeDeleter::operator()(std::uint8_t* p) const { std::free(p); }

// The store starts zeroed and the whole space is writable RAM, so later map_* calls need to name
// just the ranges that differ.
Memory::Memory()
    : store_(static_cast<std::uint8_t*>(std::calloc(kAddressSpace, 1))),
      staging_(std::make_unique<std::array<std::uint8_t, 0x10000>>()) {
    if (!store_) throw std::bad_alloc();
    map_ram(0, kAddressSpace, store_.get());
}

// With 16 KiB pages, address A0000h and size 10000h fill entries 40 to 43. With advance set, the
// host pointer moves on a page each time, so neighbouring pages stay neighbours in host memory,
// which contiguous() looks for.
void Memory::set_pages(std::uint32_t address, std::uint32_t size, const Page& first, bool advance) {
    if (address % kPageSize != 0 || size % kPageSize != 0 || address + size > kAddressSpace)
        throw std::invalid_argument("memory map changes must cover whole 16 KiB pages");
    Page p = first;
    for (std::uint32_t i = address >> kPageShift; i < (address + size) >> kPageShift; ++i) {
        pages_[i] = p;
        if (advance && p.data) p.data += kPageSize;
    }
}

// The table keeps the bare pointer and does not own it: storage must hold size bytes and outlive
// the mapping.
void Memory::map_ram(std::uint32_t address, std::uint32_t size, std::uint8_t* storage) {
    set_pages(address, size, Page{storage, nullptr, true}, true);
}
void Memory::map_rom(std::uint32_t address, std::uint32_t size, std::uint8_t* storage) {
    set_pages(address, size, Page{storage, nullptr, false}, true);
}
// Each page holds the same device pointer; block calls pass the device the full machine address,
// not an offset into its window.
void Memory::map_device(std::uint32_t address, std::uint32_t size, MemoryDevice* device) {
    set_pages(address, size, Page{nullptr, device, false}, false);
}
void Memory::map_empty(std::uint32_t address, std::uint32_t size) {
    set_pages(address, size, Page{}, false);
}

// The second word's offset wraps on its own: at FFFEh, the high word comes from 0000h of the same
// segment.
std::uint32_t Memory::read32(std::uint16_t seg, std::uint16_t off) {
    return read16(seg, off) |
           (static_cast<std::uint32_t>(read16(seg, static_cast<std::uint16_t>(off + 2))) << 16);
}
void Memory::write32(std::uint16_t seg, std::uint16_t off, std::uint32_t value) {
    write16(seg, off, static_cast<std::uint16_t>(value));
    write16(seg, static_cast<std::uint16_t>(off + 2), static_cast<std::uint16_t>(value >> 16));
}
FarAddress Memory::read_far_in_pieces(std::uint16_t seg, std::uint16_t off) {
    return FarAddress{read16(seg, off), read16(seg, static_cast<std::uint16_t>(off + 2))};
}
void Memory::write_far(std::uint16_t seg, std::uint16_t off, FarAddress value) {
    write16(seg, off, value.offset);
    write16(seg, static_cast<std::uint16_t>(off + 2), value.segment);
}

// Linear address 12340h lies 2340h into its page, so of 3000h bytes the first run takes 1CC0h and
// the next starts at 14000h with 1340h left. For a nonzero count the size is at least 1, which
// lets the callers' loops end.
Memory::Chunk Memory::chunk(std::uint16_t seg, std::uint16_t off, std::uint32_t count) {
    std::uint32_t address = linear(seg, off);
    std::uint32_t size = std::min<std::uint32_t>(count, 0x10000u - off);
    size = std::min(size, kPageSize - (address & (kPageSize - 1)));
    return Chunk{address, size};
}

void Memory::read_block(std::uint16_t seg, std::uint16_t off, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        Chunk c = chunk(seg, off, static_cast<std::uint32_t>(out.size() - done));
        const Page& p = pages_[c.address >> kPageShift];
        if (p.data) {
            std::memcpy(out.data() + done, p.data + (c.address & (kPageSize - 1)), c.size);
        } else if (p.device) {
            p.device->read_block(c.address, out.subspan(done, c.size));
        } else {
            std::memset(out.data() + done, kOpenBus, c.size);
        }
        done += c.size;
        // A run that ended at FFFFh brings the offset back to 0000h here.
        off = static_cast<std::uint16_t>(off + c.size);
    }
}

void Memory::peek_block(std::uint16_t seg, std::uint16_t off, std::span<std::uint8_t> out) const {
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = peek8(linear(seg, static_cast<std::uint16_t>(off + i)));
}

void Memory::write_block(std::uint16_t seg, std::uint16_t off, std::span<const std::uint8_t> in) {
    std::size_t done = 0;
    while (done < in.size()) {
        Chunk c = chunk(seg, off, static_cast<std::uint32_t>(in.size() - done));
        const Page& p = pages_[c.address >> kPageShift];
        if (p.data) {
            // Bytes for read-only or empty pages are dropped but still counted as done, so the
            // rest of the block lands in its right place.
            if (p.writable) std::memcpy(p.data + (c.address & (kPageSize - 1)), in.data() + done, c.size);
        } else if (p.device) {
            p.device->write_block(c.address, in.subspan(done, c.size));
        }
        done += c.size;
        off = static_cast<std::uint16_t>(off + c.size);
    }
}

void Memory::fill(std::uint16_t seg, std::uint16_t off, std::uint32_t count, std::uint8_t value) {
    while (count > 0) {
        Chunk c = chunk(seg, off, count);
        const Page& p = pages_[c.address >> kPageShift];
        if (p.data) {
            if (p.writable) std::memset(p.data + (c.address & (kPageSize - 1)), value, c.size);
        } else {
            for (std::uint32_t i = 0; i < c.size; ++i) write8(c.address + i, value);
        }
        count -= c.size;
        off = static_cast<std::uint16_t>(off + c.size);
    }
}

// Returns a host pointer when the whole range is one unbroken run of host bytes, otherwise null; a
// zero count gives null too. With for_write, a read-only page also gives null, which sends copy()
// to write_block(), where such bytes are dropped.
std::uint8_t* Memory::contiguous(std::uint16_t seg, std::uint16_t off, std::uint32_t count,
                                 bool for_write) const {
    std::uint32_t start = linear(seg, off);
    if (count == 0 || off + count > 0x10000u || start + count > kAddressSpace) return nullptr;
    // The last page is that of the final byte, so a range ending exactly on a page boundary does
    // not test the page after it.
    const std::uint32_t first = start >> kPageShift, last = (start + count - 1) >> kPageShift;
    std::uint8_t* base = pages_[first].data;
    for (std::uint32_t i = first; i <= last; ++i) {
        const Page& p = pages_[i];
        if (!p.data || (for_write && !p.writable) || p.data != base + (i - first) * kPageSize) return nullptr;
    }
    return base + (start & (kPageSize - 1));
}

// Several devices may share the range, but one page of memory or empty space makes the answer
// false.
bool Memory::on_devices(std::uint16_t seg, std::uint16_t off, std::uint32_t count) const {
    while (count > 0) {
        const Chunk c = chunk(seg, off, count);
        const Page& p = pages_[c.address >> kPageShift];
        if (p.data || !p.device) return false;
        off = static_cast<std::uint16_t>(off + c.size);
        count -= c.size;
    }
    return true;
}

void Memory::copy(std::uint16_t dst_seg, std::uint16_t dst_off, std::uint16_t src_seg, std::uint16_t src_off,
                  std::uint32_t count) {
    if (count > 0x10000u) throw std::invalid_argument("a block copy covers at most 64 KiB");
    std::uint8_t* dst = contiguous(dst_seg, dst_off, count, true);
    const std::uint8_t* src = contiguous(src_seg, src_off, count, false);
    if (dst && src) {
        // The two ranges may overlap, which memmove allows and memcpy does not.
        std::memmove(dst, src, count);
        return;
    }
    // Between a device and plain memory nothing can overlap: the device's
    // run goes straight into or out of that memory.
    if (dst && on_devices(src_seg, src_off, count)) {
        read_block(src_seg, src_off, std::span<std::uint8_t>(dst, count));
        return;
    }
    if (src && on_devices(dst_seg, dst_off, count)) {
        write_block(dst_seg, dst_off, std::span<const std::uint8_t>(src, count));
        return;
    }
    // Slow path for wraps and device pages: through a buffer of our own, so
    // that the staging buffer of modify() and scan() stays untouched.
    auto buffer = std::make_unique<std::uint8_t[]>(count);
    std::span<std::uint8_t> tmp(buffer.get(), count);
    // The whole source is read before the first write, so overlapping ranges come out as with
    // memmove.
    read_block(src_seg, src_off, tmp);
    write_block(dst_seg, dst_off, tmp);
}

void Memory::copy_rows(std::uint16_t dst_seg, std::uint16_t dst_off, std::uint16_t dst_stride,
                       std::uint16_t src_seg, std::uint16_t src_off, std::uint16_t src_stride,
                       std::uint32_t row_bytes, std::uint32_t rows) {
    if (row_bytes > 0x10000u) throw std::invalid_argument("a block copy covers at most 64 KiB");
    if (rows == 0 || row_bytes == 0) return;
    // Where both sides lie in plain memory without a wrap, from the first
    // row to the end of the last, the rows are memmoves between host
    // pointers.
    const std::uint32_t dst_span = (rows - 1) * std::uint32_t{dst_stride} + row_bytes;
    // 25 rows of 80 bytes at a stride of 160 span 24 * 160 + 80 = 3920 bytes. The gaps between
    // rows are included, so a device page in a gap also rules out the pointer path.
    const std::uint32_t src_span = (rows - 1) * std::uint32_t{src_stride} + row_bytes;
    std::uint8_t* dst = dst_span <= 0x10000u ? contiguous(dst_seg, dst_off, dst_span, true) : nullptr;
    const std::uint8_t* src = src_span <= 0x10000u ? contiguous(src_seg, src_off, src_span, false) : nullptr;
    if (dst && src) {
        // Rows that follow one another on both sides are one block, unless
        // the block moves up over itself: then an early row's store would
        // reach a later row's source, and the rows must go one by one.
        const auto d = reinterpret_cast<std::uintptr_t>(dst), s = reinterpret_cast<std::uintptr_t>(src);
        if (dst_stride == row_bytes && src_stride == row_bytes && (d <= s || d >= s + src_span)) {
            std::memmove(dst, src, src_span);
            return;
        }
        // With 160-byte rows and dst one row after src, row 0 overwrites row 1 before row 1 is
        // read, so row 0 repeats down the block; a single memmove would shift the block unchanged.
        for (std::uint32_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride)
            std::memmove(dst, src, row_bytes);
        return;
    }
    // Goes top to bottom like the pointer path, with each row's start wrapping within its segment.
    for (std::uint32_t r = 0; r < rows; ++r) {
        copy(dst_seg, dst_off, src_seg, src_off, row_bytes);
        dst_off = static_cast<std::uint16_t>(dst_off + dst_stride);
        src_off = static_cast<std::uint16_t>(src_off + src_stride);
    }
}

}  // namespace keel
