#pragma once
// The first mebibyte of the machine, behind a page map. Each 16 KiB page is
// plain storage (RAM, or ROM that ignores writes), a device window whose every
// access goes through a handler (EGA/VGA planes), or empty bus that reads FFh.
// Remapping a page (the expanded-memory page frame) swaps the storage behind
// it; nothing is copied.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "frame/address.hpp"

namespace keel {

// A memory-mapped device. read() may have side effects (latches); peek()
// never does and is what inspection (screen dumps, debuggers) uses.
class MemoryDevice {
public:
    virtual ~MemoryDevice() = default;
    virtual std::uint8_t read(std::uint32_t address) = 0;
    virtual void write(std::uint32_t address, std::uint8_t value) = 0;
    virtual std::uint8_t peek(std::uint32_t address) const = 0;
    // A run of accesses from a linear address up, inside one page: what as
    // many read()s or write()s in address order would do, side effects
    // included. A device overrides them where it can make the run faster.
    virtual void read_block(std::uint32_t address, std::span<std::uint8_t> out) {
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = read(address + static_cast<std::uint32_t>(i));
    }
    virtual void write_block(std::uint32_t address, std::span<const std::uint8_t> in) {
        for (std::size_t i = 0; i < in.size(); ++i) write(address + static_cast<std::uint32_t>(i), in[i]);
    }
};

class Memory {
public:
    static constexpr std::uint32_t kPageShift = 14;
    static constexpr std::uint32_t kPageSize = 1u << kPageShift;  // 16 KiB
    static constexpr std::uint32_t kPageCount = kAddressSpace / kPageSize;
    static constexpr std::uint8_t kOpenBus = 0xFF;

    // Power-on: the whole space is backed by zeroed storage mapped as RAM.
    Memory();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // Page-map changes; address and size are multiples of kPageSize.
    // Storage passed in must outlive its mapping.
    void map_ram(std::uint32_t address, std::uint32_t size, std::uint8_t* storage);
    void map_rom(std::uint32_t address, std::uint32_t size, std::uint8_t* storage);
    void map_device(std::uint32_t address, std::uint32_t size, MemoryDevice* device);
    void map_empty(std::uint32_t address, std::uint32_t size);
    // The machine's own storage behind a linear address (for mapping its own
    // RAM back, and for filling ROM at power-on).
    std::uint8_t* storage(std::uint32_t address) { return store_.get() + address; }

    // Single accesses by linear address.
    std::uint8_t read8(std::uint32_t address) {
        const Page& p = pages_[address >> kPageShift];
        if (p.data) return p.data[address & (kPageSize - 1)];
        return p.device ? p.device->read(address) : kOpenBus;
    }
    void write8(std::uint32_t address, std::uint8_t value) {
        const Page& p = pages_[address >> kPageShift];
        if (p.data) {
            if (p.writable) p.data[address & (kPageSize - 1)] = value;
        } else if (p.device) {
            p.device->write(address, value);
        }
    }
    std::uint8_t peek8(std::uint32_t address) const {
        const Page& p = pages_[address >> kPageShift];
        if (p.data) return p.data[address & (kPageSize - 1)];
        return p.device ? p.device->peek(address) : kOpenBus;
    }

    // Accesses by segment:offset. Words and doublewords are little-endian and
    // their bytes wrap inside the segment (offset FFFFh is followed by 0000h).
    std::uint8_t read8(std::uint16_t seg, std::uint16_t off) { return read8(linear(seg, off)); }
    void write8(std::uint16_t seg, std::uint16_t off, std::uint8_t v) { write8(linear(seg, off), v); }
    // A word whose two bytes lie on one plain page is read or written there
    // at once; any other goes byte by byte.
    std::uint16_t read16(std::uint16_t seg, std::uint16_t off) {
        if (const std::uint8_t* at = plain(seg, off, 2))
            return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
        const std::uint8_t lo = read8(seg, off);
        return static_cast<std::uint16_t>(lo | (read8(seg, static_cast<std::uint16_t>(off + 1)) << 8));
    }
    void write16(std::uint16_t seg, std::uint16_t off, std::uint16_t value) {
        if (std::uint8_t* at = plain(seg, off, 2)) {
            if (pages_[linear(seg, off) >> kPageShift].writable) {
                at[0] = static_cast<std::uint8_t>(value);
                at[1] = static_cast<std::uint8_t>(value >> 8);
            }
            return;
        }
        write8(seg, off, static_cast<std::uint8_t>(value));
        write8(seg, static_cast<std::uint16_t>(off + 1), static_cast<std::uint8_t>(value >> 8));
    }
    std::uint32_t read32(std::uint16_t seg, std::uint16_t off);
    void write32(std::uint16_t seg, std::uint16_t off, std::uint32_t value);
    std::uint16_t peek16(std::uint16_t seg, std::uint16_t off) const {
        return static_cast<std::uint16_t>(peek8(linear(seg, off)) |
                                          (peek8(linear(seg, static_cast<std::uint16_t>(off + 1))) << 8));
    }
    FarAddress read_far(std::uint16_t seg, std::uint16_t off) {
        if (const std::uint8_t* at = plain(seg, off, 4))
            return FarAddress{static_cast<std::uint16_t>(at[0] | (at[1] << 8)),
                              static_cast<std::uint16_t>(at[2] | (at[3] << 8))};
        return read_far_in_pieces(seg, off);
    }
    void write_far(std::uint16_t seg, std::uint16_t off, FarAddress value);

    // Blocks inside one 64 KiB segment window: offsets wrap at 65536 and never
    // carry into the segment. Plain pages are copied at memcpy speed.
    void read_block(std::uint16_t seg, std::uint16_t off, std::span<std::uint8_t> out);
    void write_block(std::uint16_t seg, std::uint16_t off, std::span<const std::uint8_t> in);
    void peek_block(std::uint16_t seg, std::uint16_t off, std::span<std::uint8_t> out) const;
    void fill(std::uint16_t seg, std::uint16_t off, std::uint32_t count, std::uint8_t value);
    // Copies count bytes (at most 65536) as if through a buffer, so
    // overlapping blocks come out as a memmove would leave them.
    void copy(std::uint16_t dst_seg, std::uint16_t dst_off, std::uint16_t src_seg, std::uint16_t src_off,
              std::uint32_t count);
    // Copies rows of row_bytes each, one after the other, as that many
    // copy() calls would, the offsets moving on by each side's stride after
    // each row (and wrapping inside the segment).
    void copy_rows(std::uint16_t dst_seg, std::uint16_t dst_off, std::uint16_t dst_stride,
                   std::uint16_t src_seg, std::uint16_t src_off, std::uint16_t src_stride,
                   std::uint32_t row_bytes, std::uint32_t rows);

    // Visits the block as consecutive spans that the callback may read and
    // change in place; spans on device pages are staged through a buffer and
    // written back afterwards. The block is at most 65536 bytes.
    template <class F>
    void modify(std::uint16_t seg, std::uint16_t off, std::uint32_t count, F&& f);
    // Visits the block as read-only spans.
    template <class F>
    void scan(std::uint16_t seg, std::uint16_t off, std::uint32_t count, F&& f);

private:
    struct Page {
        std::uint8_t* data = nullptr;  // plain storage, or null
        MemoryDevice* device = nullptr;
        bool writable = false;
    };
    struct Chunk {
        std::uint32_t address;  // linear start
        std::uint32_t size;     // bytes within one page, one segment window
    };
    // The storage of the n bytes (a word or a doubleword) at seg:off when
    // they all lie on one plain page, without a wrap of the segment or the
    // address space; else null.
    std::uint8_t* plain(std::uint16_t seg, std::uint16_t off, std::uint32_t n) const {
        const std::uint32_t address = linear(seg, off);
        const Page& p = pages_[address >> kPageShift];
        const std::uint32_t in_page = address & (kPageSize - 1);
        if (!p.data || off > 0x10000u - n || in_page > kPageSize - n) return nullptr;
        return p.data + in_page;
    }
    // A far pointer across pages or the segment's end, word by word.
    FarAddress read_far_in_pieces(std::uint16_t seg, std::uint16_t off);
    // Largest run from seg:off, at most count bytes, that stays in one page
    // and does not wrap the segment or the address space.
    static Chunk chunk(std::uint16_t seg, std::uint16_t off, std::uint32_t count);
    // Host pointer to count contiguous plain bytes at seg:off, or null when
    // the block wraps, touches a device or empty bus, or spans storage that
    // is not contiguous.
    std::uint8_t* contiguous(std::uint16_t seg, std::uint16_t off, std::uint32_t count, bool for_write) const;
    // Whether every byte of the block lies on a device page.
    bool on_devices(std::uint16_t seg, std::uint16_t off, std::uint32_t count) const;
    void set_pages(std::uint32_t address, std::uint32_t size, const Page& first, bool advance);

    struct FreeDeleter {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t, FreeDeleter> store_;
    std::array<Page, kPageCount> pages_{};
    std::unique_ptr<std::array<std::uint8_t, 0x10000>> staging_;
};

template <class F>
void Memory::modify(std::uint16_t seg, std::uint16_t off, std::uint32_t count, F&& f) {
    while (count > 0) {
        Chunk c = chunk(seg, off, count);
        const Page& p = pages_[c.address >> kPageShift];
        if (p.data && p.writable) {
            f(std::span<std::uint8_t>(p.data + (c.address & (kPageSize - 1)), c.size));
        } else {
            std::span<std::uint8_t> buf(staging_->data(), c.size);
            read_block(seg, off, buf);
            f(buf);
            write_block(seg, off, buf);
        }
        off = static_cast<std::uint16_t>(off + c.size);
        count -= c.size;
    }
}

template <class F>
void Memory::scan(std::uint16_t seg, std::uint16_t off, std::uint32_t count, F&& f) {
    while (count > 0) {
        Chunk c = chunk(seg, off, count);
        const Page& p = pages_[c.address >> kPageShift];
        if (p.data) {
            f(std::span<const std::uint8_t>(p.data + (c.address & (kPageSize - 1)), c.size));
        } else {
            std::span<std::uint8_t> buf(staging_->data(), c.size);
            read_block(seg, off, buf);
            f(std::span<const std::uint8_t>(buf));
        }
        off = static_cast<std::uint16_t>(off + c.size);
        count -= c.size;
    }
}

}  // namespace keel
