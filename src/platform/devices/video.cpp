/*
 * Models one display adapter as registers behind I/O ports, four 64 KiB planes behind the A000h
 * window, and a scan position computed from the machine clock. Port writes in out() fill the
 * register arrays, which steer the window accesses: read() loads the latches, and write() combines
 * the CPU byte with them under the graphics controller's settings. The block versions copy runs
 * directly where the registers allow it and otherwise fall back to the base class. Plane storage
 * has two layouts, so a change of the chain 4 bit rearranges it before the next access.
 * attach_video() connects a new device to memory and ports.
 */
#include "platform/devices/video.hpp"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::devices {
namespace {

// Scanning of each adapter's display (dot clock, dots per line, lines per
// frame): the CGA at 15.7 kHz and 60 Hz, the MDA and Hercules at 18.4 kHz
// and 50 Hz, the EGA at 21.8 kHz and 60 Hz, the VGA at 31.5 kHz and 70 Hz.
constexpr DisplayTiming kCgaTiming{14318180, 912, 640, 262, 200, 224, 16};
constexpr DisplayTiming kMdaTiming{16257000, 882, 720, 370, 350, 354, 16};
constexpr DisplayTiming kEgaTiming{16257000, 744, 640, 366, 350, 350, 2};
constexpr DisplayTiming kVgaTiming{28322000, 900, 720, 449, 400, 412, 2};
// Same line rate as the 70 Hz timing (25175000 / 800 and 28322000 / 900 both give about 31469
// lines a second), but 525 lines instead of 449 bring the frame rate down to about 60 Hz.
constexpr DisplayTiming kVga480Timing{25175000, 800, 640, 525, 480, 490, 2};
constexpr DisplayTiming kVga350Timing{28322000, 900, 720, 449, 350, 387, 2};

constexpr std::uint32_t kWindowStart = layout::kVideoStart;  // A0000h
constexpr std::uint32_t kWindowSize = 0x10000;

// Each range is a first port and a count: {0x3C0, 16} covers 3C0h-3CFh. The EGA and VGA claim both
// the 3B4h and 3D4h groups because bit 0 of the miscellaneous output register moves the CRTC
// between them at run time; the group not in use then reads as open bus and ignores writes.
std::vector<PortRange> port_ranges(Adapter a) {
    switch (a) {
        case Adapter::kMda:
            return {{0x3B4, 2}, {0x3B8, 1}, {0x3BA, 1}};
        case Adapter::kHercules:
            return {{0x3B4, 2}, {0x3B8, 1}, {0x3BA, 1}, {0x3BF, 1}};
        case Adapter::kCga:
            return {{0x3D4, 2}, {0x3D8, 3}};
        case Adapter::kEga:
        case Adapter::kVga:
            return {{0x3B4, 2}, {0x3B8, 1}, {0x3BA, 1}, {0x3C0, 16}, {0x3D4, 2}, {0x3D8, 3}};
    }
    return {};
}

}  // namespace

// Sets registers and timing but maps no memory and claims no ports; attach_video() does that. The
// device keeps a reference to the machine, which must outlive it.
VideoDevice::VideoDevice(Machine& m, Adapter adapter) : m_(m), adapter_(adapter) {
    switch (adapter) {
        case Adapter::kMda:
        case Adapter::kHercules:
            timing_ = kMdaTiming;
            break;
        case Adapter::kCga:
            timing_ = kCgaTiming;
            break;
        case Adapter::kEga:
            timing_ = kEgaTiming;
            break;
        case Adapter::kVga:
            timing_ = kVgaTiming;
            break;
    }
    misc_output_ = 0x63;  // colour CRTC at 3D4h, RAM enabled
    // With these three at zero, writes would reach no plane, the latches would replace each CPU
    // bit, and a colour compare would match everywhere.
    sequencer_[seq::kMapMask] = 0x0F;
    graphics_[gc::kBitMask] = 0xFF;
    graphics_[gc::kDontCare] = 0x0F;
}

void VideoDevice::copy_plane_bytes(int plane, std::uint16_t to, std::uint16_t from, std::uint16_t count) {
    // The direct move needs the plane contiguous in storage and both runs inside it. Under chain
    // 4, offsets 0 and 1 of plane p lie at p and 10000h + p, so the slow path has to place each
    // byte. A run from FFF0h of 20h bytes also goes there, and the 16-bit cast wraps it to offset
    // 0.
    if (!chained_ && std::uint32_t{to} + count <= kPlaneSize && std::uint32_t{from} + count <= kPlaneSize) {
        std::memmove(&vram_[at(plane, to)], &vram_[at(plane, from)], count);
        return;
    }
    // The buffer does for overlapping runs what memmove does above.
    std::vector<std::uint8_t> bytes(count);
    for (std::uint16_t i = 0; i < count; ++i)
        bytes[i] = plane_byte(plane, static_cast<std::uint16_t>(from + i));
    for (std::uint16_t i = 0; i < count; ++i)
        set_plane_byte(plane, static_cast<std::uint16_t>(to + i), bytes[i]);
}

void VideoDevice::fill_plane_bytes(int plane, std::uint16_t to, std::uint16_t count, std::uint8_t value) {
    if (!chained_ && std::uint32_t{to} + count <= kPlaneSize) {
        std::memset(&vram_[at(plane, to)], value, count);
        return;
    }
    for (std::uint16_t i = 0; i < count; ++i)
        set_plane_byte(plane, static_cast<std::uint16_t>(to + i), value);
}

// Fills all of the storage, so the layout in force does not matter. The latches keep their
// contents; clear_latches() is separate.
void VideoDevice::clear_planes() {
    vram_.fill(0);
}

VideoDevice::Planes VideoDevice::planes() const {
    Planes out;
    // The offset counter is 32 bits wide because a 16-bit one could not reach 10000h and the loop
    // would not end.
    for (int p = 0; p < 4; ++p)
        for (std::uint32_t off = 0; off < kPlaneSize; ++off)
            out[static_cast<std::size_t>(p)][off] = plane_byte(p, static_cast<std::uint16_t>(off));
    return out;
}

// Moves each plane byte from its old place to its new one when the chain 4 bit has changed, so
// programs see the same planes afterwards. Plane 2's offset 5 moves from 20005h to 10006h when
// chain 4 goes on. The old layout is saved in `was` before chained_ changes, since at(p, o) uses
// the new value. The copy is needed because the moves overlap, and it goes on the heap because it
// is 256 KiB.
void VideoDevice::follow_chain4() {
    if (chain4() == chained_) return;
    const auto before = std::make_unique<decltype(vram_)>(vram_);
    const bool was = chained_;
    chained_ = chain4();
    for (int p = 0; p < 4; ++p)
        for (std::uint32_t off = 0; off < kPlaneSize; ++off) {
            const auto o = static_cast<std::uint16_t>(off);
            vram_[at(p, o)] = (*before)[at(was, p, o)];
        }
}

void VideoDevice::select_timing(int visible_lines) {
    // A 200-line VGA mode gets the 400-line timing. Adapters other than the EGA and VGA keep the
    // timing set at construction.
    if (adapter_ == Adapter::kVga)
        timing_ = visible_lines == 480 ? kVga480Timing : (visible_lines == 350 ? kVga350Timing : kVgaTiming);
    if (adapter_ == Adapter::kEga) timing_ = visible_lines == 200 ? kCgaTiming : kEgaTiming;
}

// The monochrome cards and the CGA have a fixed base. On the EGA and VGA a write to 3C2h moves the
// CRTC and status ports together, so in(), peek() and out() ask for the base on each access.
std::uint16_t VideoDevice::crtc_base() const {
    switch (adapter_) {
        case Adapter::kMda:
        case Adapter::kHercules:
            return video_port::kMonoCrtc;
        case Adapter::kCga:
            return video_port::kColourCrtc;
        default:
            return (misc_output_ & 1) ? video_port::kColourCrtc : video_port::kMonoCrtc;
    }
}

bool VideoDevice::blink_enabled() const {
    if (ega_class()) return (attribute_[0x10] & kAttrBlink) != 0;
    return (mode_control_ & kModeBlink) != 0;
}

std::uint8_t VideoDevice::status_at(std::uint64_t cycles) const {
    using u128 = unsigned __int128;
    const DisplayTiming& t = timing_;
    // The product is taken in 128 bits because, at the VGA's dot clock, it would pass 64 bits
    // after about 650 billion cycles.
    const u128 dots = static_cast<u128>(cycles) * t.dot_hz / Clock::kHz;
    const std::uint64_t line_total = static_cast<std::uint64_t>(dots / t.dots_per_line);
    const std::uint32_t dot = static_cast<std::uint32_t>(dots % t.dots_per_line);
    const std::uint32_t line = static_cast<std::uint32_t>(line_total % t.lines);
    const bool vblank = line >= t.visible_lines;
    const bool vsync = line >= t.vsync_start && line < t.vsync_start + t.vsync_lines;
    const bool hblank = dot >= t.visible_dots;
    std::uint8_t v = 0;
    if (adapter_ == Adapter::kMda || adapter_ == Adapter::kHercules) {
        // Bit 0: horizontal drive; bit 3: the video signal (taken as the
        // frame's vertical retrace here). The MDA's high bits read as 1;
        // the Hercules card's bit 7 goes low in vertical sync (how programs
        // tell it from an MDA) and bits 4-6 give its model, 000 for the HGC.
        if (hblank) v |= kStatusRetrace;
        if (vsync) v |= kStatusVertical;
        if (adapter_ == Adapter::kMda) v |= 0xF0;
        if (adapter_ == Adapter::kHercules && !vsync) v |= kStatusHerculesVsync;
        return v;
    }
    if (hblank || vblank) v |= kStatusRetrace;
    if (vsync) v |= kStatusVertical;
    return v;
}

// Runs at each write to 3BFh and once from attach_video(), where the register is still 0 and page
// 1 therefore starts out unmapped.
void VideoDevice::apply_hercules_config() {
    // Bit 1 of the configuration switch maps the second page at B800h.
    const std::uint32_t page1 = linear(layout::kColourTextSegment, 0);
    if (hercules_config_ & kHerculesAllowPage1)
        m_.memory().map_ram(page1, 0x8000, m_.memory().storage(page1));
    else
        m_.memory().map_empty(page1, 0x8000);
}

// Handles the two reads that change state and leaves the rest to peek(). A status read also resets
// the attribute flip-flop, so the next write to 3C0h is taken as an index.
std::uint8_t VideoDevice::in(std::uint16_t port) {
    const std::uint16_t base = crtc_base();
    if (port == base + video_port::kStatusOffset) {
        attribute_flip_ = false;
        return status_at(m_.clock().now());
    }
    if (port == video_port::kDacData) {
        std::uint8_t v = dac_[dac_read_ % dac_.size()];
        // Steps through red, green and blue and on into the next entry: after index 5 is written,
        // reads take components 15, 16 and 17, then entry 6's red. Component 767 is followed by 0.
        dac_read_ = static_cast<std::uint16_t>((dac_read_ + 1) % dac_.size());
        return v;
    }
    return peek(port);
}

// Reports a port's value without moving the DAC index or the attribute flip-flop, so inspecting
// the card does not disturb a running program.
std::uint8_t VideoDevice::peek(std::uint16_t port) const {
    const std::uint16_t base = crtc_base();
    if (port == base) return crtc_index_;
    if (port == base + 1) return crtc_[crtc_index_ & 0x1F];
    if (port == base + video_port::kStatusOffset) return status_at(const_cast<Machine&>(m_).clock().now());
    if (!ega_class()) return PortBus::kOpenBus;  // mode control and colour select are write-only
    switch (port) {
        case video_port::kAttribute:
            return attribute_index_;
        case video_port::kAttributeRead:
            return attribute_[(attribute_index_ & 0x1F) % attribute_.size()];
        case video_port::kMiscWrite:
            return 0x10;  // input status 0: switch sense
        case video_port::kSequencer:
            return sequencer_index_;
        case video_port::kSequencer + 1:
            return sequencer_[sequencer_index_ & 7];
        case video_port::kDacMask:
            return dac_mask_;
        case video_port::kDacReadIndex:
            return dac_reading_ ? 0x03 : 0x00;
        case video_port::kDacWriteIndex:
            // Gives the entry, even between its components: position 16 is entry 5's green and
            // reads as 5.
            return static_cast<std::uint8_t>(dac_write_ / 3);
        case video_port::kDacData:
            return dac_[dac_read_ % dac_.size()];
        case video_port::kFeatureRead:
            return 0;
        case video_port::kMiscRead:
            return misc_output_;
        case video_port::kGraphics:
            return graphics_index_;
        case video_port::kGraphics + 1:
            return graphics_index_ < graphics_.size() ? graphics_[graphics_index_] : PortBus::kOpenBus;
        default:
            return PortBus::kOpenBus;
    }
}

// The ports relative to the CRTC base are tested first, since their numbers move; then come the
// CGA and Hercules ports, and last the registers of the EGA and VGA.
void VideoDevice::out(std::uint16_t port, std::uint8_t value) {
    const std::uint16_t base = crtc_base();
    if (port == base) {
        crtc_index_ = value;
        return;
    }
    if (port == base + 1) {
        crtc_[crtc_index_ & 0x1F] = value;
        return;
    }
    if (port == base + video_port::kModeControlOffset) {
        // The Hercules card takes graphics (bit 1) only while the
        // configuration switch allows it, and page 1 (bit 7) only while the
        // switch has it in the memory map.
        if (adapter_ == Adapter::kHercules && !(hercules_config_ & kHerculesAllowGraphics))
            value &= static_cast<std::uint8_t>(~kHerculesGraphics);
        if (adapter_ == Adapter::kHercules && !(hercules_config_ & kHerculesAllowPage1))
            value &= static_cast<std::uint8_t>(~kHerculesPage1);
        // The EGA and VGA keep nothing written here; blink_enabled() consults their attribute
        // controller instead.
        if (!ega_class()) mode_control_ = value;
        return;
    }
    if (adapter_ == Adapter::kCga && port == video_port::kColourSelect) {
        colour_select_ = value;
        return;
    }
    if (adapter_ == Adapter::kHercules && port == video_port::kHerculesConfig) {
        hercules_config_ = value & 0x03;
        apply_hercules_config();
        return;
    }
    if (!ega_class()) return;
    switch (port) {
        case video_port::kAttribute:
            // Index and data share port 3C0h, and each write flips which one is expected. After a
            // status read, writing 10h and then 08h turns blinking on. Data for an index past the
            // last register is dropped, but the flip still happens, which keeps the pairs in step.
            if (!attribute_flip_) {
                attribute_index_ = value & 0x3F;
            } else if ((attribute_index_ & 0x1F) < attribute_.size()) {
                attribute_[attribute_index_ & 0x1F] = value;
            }
            attribute_flip_ = !attribute_flip_;
            return;
        case video_port::kMiscWrite:
            misc_output_ = value;
            return;
        case video_port::kSequencer:
            sequencer_index_ = value;
            return;
        case video_port::kSequencer + 1:
            sequencer_[sequencer_index_ & 7] = value;
            // Must follow the store, because it compares the new register value with the layout in
            // use.
            follow_chain4();
            return;
        case video_port::kDacMask:
            dac_mask_ = value;
            return;
        case video_port::kDacReadIndex:
            dac_read_ = static_cast<std::uint16_t>(value * 3);
            dac_reading_ = true;
            return;
        case video_port::kDacWriteIndex:
            dac_write_ = static_cast<std::uint16_t>(value * 3);
            dac_reading_ = false;
            return;
        case video_port::kDacData:
            // Each component takes effect at once, without waiting for the other two, and keeps
            // six bits: FFh is stored as 3Fh.
            dac_[dac_write_ % dac_.size()] = value & 0x3F;
            dac_write_ = static_cast<std::uint16_t>((dac_write_ + 1) % dac_.size());
            return;
        case video_port::kGraphics:
            graphics_index_ = value;
            return;
        case video_port::kGraphics + 1:
            if (graphics_index_ < graphics_.size()) graphics_[graphics_index_] = value;
            return;
        default:
            return;
    }
}

std::uint32_t VideoDevice::plane_offset(std::uint32_t address) const {
    return (address - kWindowStart) & (kPlaneSize - 1);
}

// Applies the logical function in bits 3-4 of the rotate register; the low three bits hold the
// rotate count. A register value of 18h selects exclusive or: FFh with a latch of 0Fh gives F0h.
std::uint8_t VideoDevice::alu(std::uint8_t v, std::uint8_t latched) const {
    switch ((graphics_[gc::kRotate] >> 3) & 3) {
        case 1:
            return v & latched;
        case 2:
            return v | latched;
        case 3:
            return v ^ latched;
        default:
            return v;
    }
}

// Under chain 4 the window's byte a is plane a & 3's byte a & ~3, kept at
// a (at()): its reads and writes go straight to storage.
std::uint8_t VideoDevice::read(std::uint32_t address) {
    if (!(misc_output_ & kMiscRamEnable)) return PortBus::kOpenBus;
    const std::uint32_t off = plane_offset(address);
    if (chained_) return vram_[off];
    // All four latches are loaded even though one plane may be returned, because a following
    // write() merges with them.
    for (int p = 0; p < 4; ++p) latch_[p] = plane_byte(p, static_cast<std::uint16_t>(off));
    if (!(graphics_[gc::kMode] & gc::kReadMode1)) return latch_[graphics_[gc::kReadMap] & 3];
    // Read mode 1: a bit is set where every plane that counts matches the
    // colour compare value.
    std::uint8_t result = 0xFF;
    // Each plane that counts clears the bits that differ from its compare bit. With compare value
    // 5, a result bit stays 1 where planes 0 and 2 hold 1 and planes 1 and 3 hold 0. If no plane
    // counts, the result is FFh.
    for (int p = 0; p < 4; ++p) {
        if (!(graphics_[gc::kDontCare] & (1 << p))) continue;
        const std::uint8_t want = (graphics_[gc::kColourCompare] & (1 << p)) ? 0xFF : 0x00;
        result &= static_cast<std::uint8_t>(~(latch_[p] ^ want));
    }
    return result;
}

// Returns the byte of the read map's plane and leaves the latches alone, whatever the read mode or
// RAM enable bit says.
std::uint8_t VideoDevice::peek(std::uint32_t address) const {
    const std::uint32_t off = plane_offset(address);
    if (chained_) return vram_[off];
    return plane_byte(graphics_[gc::kReadMap], static_cast<std::uint16_t>(off));
}

void VideoDevice::write(std::uint32_t address, std::uint8_t value) {
    if (!(misc_output_ & kMiscRamEnable)) return;
    const std::uint32_t off = plane_offset(address);
    const std::uint8_t map_mask = sequencer_[seq::kMapMask];
    if (chained_) {
        // The low two address bits pick the plane, so the map mask is tested for that one.
        // Rotation, write modes and the bit mask play no part here.
        if (map_mask & (1 << (off & 3))) vram_[off] = value;
        return;
    }
    const int rotate = graphics_[gc::kRotate] & 7;
    // Rotates right: 81h by 1 becomes C0h. The `& 7` turns a left shift of 8 into 0, so a rotate
    // count of 0 leaves the byte as it is.
    const std::uint8_t rotated = static_cast<std::uint8_t>((value >> rotate) | (value << ((8 - rotate) & 7)));
    const std::uint8_t sr = graphics_[gc::kSetReset];
    const std::uint8_t esr = graphics_[gc::kEnableSetReset];
    std::uint8_t mask = graphics_[gc::kBitMask];
    const int mode = graphics_[gc::kMode] & gc::kWriteModeMask;
    // In write mode 3 the rotated CPU byte narrows the bit mask, and the default case below
    // supplies the colour from set/reset.
    if (mode == 3) mask &= rotated;
    for (int p = 0; p < 4; ++p) {
        if (!(map_mask & (1 << p))) continue;
        const std::uint8_t bit = static_cast<std::uint8_t>(1 << p);
        std::uint8_t v;
        switch (mode) {
            case 0:
                v = (esr & bit) ? ((sr & bit) ? 0xFF : 0x00) : rotated;
                break;
            case 1:
                // Write mode 1 stores the latch as it is, skipping the logical function and the
                // bit mask, so a read followed by a write copies four planes at once.
                set_plane_byte(p, static_cast<std::uint16_t>(off), latch_[p]);
                continue;
            case 2:
                v = (value & bit) ? 0xFF : 0x00;
                break;
            default:
                v = (sr & bit) ? 0xFF : 0x00;
                break;
        }
        v = alu(v, latch_[p]);
        // Bits outside the mask come from the latch, not from the byte now in memory, so a program
        // reads the address first to keep them. With mask 0Fh, v FFh and latch A0h, the result is
        // AFh.
        set_plane_byte(p, static_cast<std::uint16_t>(off),
                       static_cast<std::uint8_t>((v & mask) | (latch_[p] & ~mask)));
    }
}

void VideoDevice::read_block(std::uint32_t address, std::span<std::uint8_t> out) {
    const std::uint32_t off = plane_offset(address);
    const std::size_t n = out.size();
    // A run past the window's end has to wrap, which one copy cannot do, and an empty run has no
    // last byte for the latches below.
    if (n == 0 || off + n > kPlaneSize) return MemoryDevice::read_block(address, out);
    if (chained_) {
        std::memcpy(out.data(), &vram_[off], n);
        return;
    }
    if (graphics_[gc::kMode] & gc::kReadMode1) return MemoryDevice::read_block(address, out);
    std::memcpy(out.data(), &vram_[at(graphics_[gc::kReadMap], static_cast<std::uint16_t>(off))], n);
    // Leaves the latches as a byte-by-byte read would, holding the run's last byte from each
    // plane.
    for (int p = 0; p < 4; ++p) latch_[p] = plane_byte(p, static_cast<std::uint16_t>(off + n - 1));
}

void VideoDevice::write_block(std::uint32_t address, std::span<const std::uint8_t> in) {
    const std::uint32_t off = plane_offset(address);
    const std::size_t n = in.size();
    if (n == 0 || off + n > kPlaneSize) return MemoryDevice::write_block(address, in);
    const std::uint8_t map_mask = sequencer_[seq::kMapMask];
    if (chained_) {
        // With some planes masked off, bytes must be tested one at a time, so a single copy will
        // not do.
        if ((map_mask & 0x0F) != 0x0F) return MemoryDevice::write_block(address, in);
        std::memcpy(&vram_[off], in.data(), n);
        return;
    }
    // Write mode 0 without rotation, logical function, set/reset or bit
    // mask puts each byte unchanged into the planes of the map mask.
    const bool plain =
        (graphics_[gc::kMode] & gc::kWriteModeMask) == 0 && (graphics_[gc::kRotate] & 0x1F) == 0 &&
        (graphics_[gc::kEnableSetReset] & map_mask & 0x0F) == 0 && graphics_[gc::kBitMask] == 0xFF;
    if (!plain) return MemoryDevice::write_block(address, in);
    // The latches need no consulting: a full bit mask with no logical function takes each bit from
    // the CPU byte.
    for (int p = 0; p < 4; ++p)
        if (map_mask & (1 << p)) std::memcpy(&vram_[at(p, static_cast<std::uint16_t>(off))], in.data(), n);
}

// The memory map and the port bus receive a plain pointer while the caller gets ownership, so the
// device must live as long as they use it.
std::unique_ptr<VideoDevice> attach_video(Machine& m) {
    const Adapter a = m.config().video.adapter;
    auto device = std::make_unique<VideoDevice>(m, a);
    VideoDevice& v = *device;
    Memory& mem = m.memory();
    const std::uint32_t mono = linear(layout::kMonoTextSegment, 0);
    const std::uint32_t colour = linear(layout::kColourTextSegment, 0);
    // The whole video area is emptied first and the adapter's own ranges are laid over it; the
    // other order would wipe them out.
    mem.map_empty(kWindowStart, layout::kVideoSize);
    switch (a) {
        case Adapter::kMda:
            mem.map_ram(mono, 0x8000, mem.storage(mono));
            break;
        case Adapter::kHercules:
            mem.map_ram(mono, 0x8000, mem.storage(mono));
            v.apply_hercules_config();
            break;
        case Adapter::kCga:
            mem.map_ram(colour, 0x8000, mem.storage(colour));
            break;
        case Adapter::kEga:
        case Adapter::kVga:
            mem.map_device(kWindowStart, kWindowSize, &v);
            // These 64 KiB take in both the monochrome and the colour text segments, where the
            // older cards map 32 KiB at a time.
            mem.map_ram(mono, 0x10000, mem.storage(mono));
            break;
    }
    auto ranges = port_ranges(a);
    m.ports().attach(&v, ranges);
    return device;
}

}  // namespace keel::devices
