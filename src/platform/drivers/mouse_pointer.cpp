// The mouse pointer on the screen, drawn as the Microsoft mouse driver draws
// its software cursor (Microsoft Mouse Programmer's Reference, "Text
// Cursor" and "Graphics Cursor"): in text modes the cell under the pointer
// is ANDed with the screen mask 77FFh and XORed with the cursor mask 7700h,
// which inverts its colours; in graphics modes the 16 x 16 pointer is ANDed
// with the screen mask and XORed with the cursor mask, placed by its hot
// spot. What the pointer covered is put back when it moves or hides, unless
// the program has written there since.
//
// The EGA and VGA planar modes (0Dh-12h) are reached one plane at a time
// through the graphics controller and the sequencer's map mask; the driver
// saves the registers it changes and the latches, and puts them back, so
// that a program drawing between two pointer updates finds its own write
// mode, bit mask and map mask (IBM EGA and VGA Technical References). The
// adapter here answers reads of its index and data ports on the EGA as on
// the VGA, so the driver reads the registers back; a real EGA's are
// write-only, and its driver keeps their values through the EGA Register
// Interface instead.
//
// Hercules graphics (720 x 348) is known, as the Microsoft driver knows it,
// from the BIOS data area: a Hercules program stores 6 at 0040:0049 for page
// 0 (B000h) or 5 for page 1 (B800h), the BIOS having no Hercules graphics
// mode of its own; the CRT port at 0040:0063 (3B4h) tells it from the CGA's
// modes 5 and 6. The card's mode control register (3B8h) is write-only and
// the driver does not consult it.

#include <array>
#include <optional>

#include "platform/bios/data_area_access.hpp"
#include "platform/devices/video.hpp"
#include "platform/drivers/mouse_state.hpp"
#include "platform/layout.hpp"
#include "platform/machine.hpp"

namespace keel::drivers::mouse {
namespace {

constexpr std::uint8_t kTextAttributeAnd = 0x77;  // high byte of 77FFh
constexpr std::uint8_t kTextAttributeXor = 0x77;  // high byte of 7700h
constexpr std::uint16_t kMonochromeCrtPort = devices::video_port::kMonoCrtc;
constexpr int kVirtualWidth = 640;
constexpr int kCgaRowBytes = 80;
constexpr std::uint16_t kCgaOddBank = 0x2000;
constexpr int kCgaHeight = 200;
constexpr int kVgaWidth = 320;
constexpr int kPlanes = 4;
constexpr int kPlanarRowBytes = 80;
constexpr int kHerculesWidth = 720;
constexpr int kHerculesHeight = 348;
constexpr int kHerculesRowBytes = 90;
constexpr std::uint16_t kHerculesBank = 0x2000;
constexpr std::uint8_t kHerculesPage0Mode = 6;
constexpr std::uint8_t kHerculesPage1Mode = 5;
// The last byte of every plane lies past the pages of each planar mode; the
// driver parks the program's latches there while it draws.
constexpr std::uint32_t kLatchStore = linear(layout::kGraphicsSegment, 0xFFFF);
// Graphics controller mode register: write mode (bits 0-1), read mode (bit 3).
constexpr std::uint8_t kGcWriteModeMask = 0x03;
constexpr std::uint8_t kGcReadMode1 = 0x08;
constexpr std::uint8_t kGcWriteMode1 = 0x01;

bool text_mode(std::uint8_t mode) {
    return mode <= 3 || mode == 7;
}

bool planar_mode(std::uint8_t mode) {
    return mode >= 0x0D && mode <= 0x12;
}

// Hercules graphics: modes 5 and 6 in the data area of a monochrome adapter.
bool hercules_mode(Machine& m, std::uint8_t mode) {
    return (mode == kHerculesPage0Mode || mode == kHerculesPage1Mode) &&
           bios::bda16(m, KEEL_BDA(crt_port)) == kMonochromeCrtPort;
}

// The EGA/VGA registers the driver changes to reach one plane at a time:
// the graphics controller's enable set/reset, rotate, read map select, mode
// and bit mask, the sequencer's map mask, both index registers and the four
// latches. Saved when made, put back when it goes.
class PlaneAccess {
  public:
    explicit PlaneAccess(Machine& m) : m_(m) {
        PortBus& p = m.ports();
        gc_index_ = p.in(devices::video_port::kGraphics);
        seq_index_ = p.in(devices::video_port::kSequencer);
        for (std::size_t i = 0; i < kSavedGc.size(); ++i) gc_[i] = gc(kSavedGc[i]);
        map_mask_ = seq(devices::seq::kMapMask);
        const std::uint8_t mode = gc_[kModeSlot];
        // Write mode 1 stores the latches as they are into every plane.
        set_gc(devices::gc::kMode, static_cast<std::uint8_t>((mode & ~kGcWriteModeMask) | kGcWriteMode1));
        set_seq(devices::seq::kMapMask, 0x0F);
        m.memory().write8(kLatchStore, 0);
        // Write mode 0, read mode 0, the data as it is through every bit.
        set_gc(devices::gc::kMode, static_cast<std::uint8_t>(mode & ~(kGcWriteModeMask | kGcReadMode1)));
        set_gc(devices::gc::kEnableSetReset, 0);
        set_gc(devices::gc::kRotate, 0);
        set_gc(devices::gc::kBitMask, 0xFF);
    }
    ~PlaneAccess() {
        m_.memory().read8(kLatchStore);  // reloads the program's latches
        for (std::size_t i = 0; i < kSavedGc.size(); ++i) set_gc(kSavedGc[i], gc_[i]);
        set_seq(devices::seq::kMapMask, map_mask_);
        m_.ports().out(devices::video_port::kGraphics, gc_index_);
        m_.ports().out(devices::video_port::kSequencer, seq_index_);
    }
    PlaneAccess(const PlaneAccess&) = delete;
    PlaneAccess& operator=(const PlaneAccess&) = delete;

    std::uint8_t read(int plane, std::uint32_t address) {
        set_gc(devices::gc::kReadMap, static_cast<std::uint8_t>(plane));
        return m_.memory().read8(address);
    }
    void write(int plane, std::uint32_t address, std::uint8_t value) {
        set_seq(devices::seq::kMapMask, static_cast<std::uint8_t>(1 << plane));
        m_.memory().write8(address, value);
    }

  private:
    static constexpr std::array<int, 5> kSavedGc{devices::gc::kEnableSetReset, devices::gc::kRotate,
                                                 devices::gc::kReadMap, devices::gc::kMode,
                                                 devices::gc::kBitMask};
    static constexpr std::size_t kModeSlot = 3;

    std::uint8_t gc(int index) {
        m_.ports().out(devices::video_port::kGraphics, static_cast<std::uint8_t>(index));
        return m_.ports().in(devices::video_port::kGraphics + 1);
    }
    void set_gc(int index, std::uint8_t v) {
        m_.ports().out(devices::video_port::kGraphics, static_cast<std::uint8_t>(index));
        m_.ports().out(devices::video_port::kGraphics + 1, v);
    }
    std::uint8_t seq(int index) {
        m_.ports().out(devices::video_port::kSequencer, static_cast<std::uint8_t>(index));
        return m_.ports().in(devices::video_port::kSequencer + 1);
    }
    void set_seq(int index, std::uint8_t v) {
        m_.ports().out(devices::video_port::kSequencer, static_cast<std::uint8_t>(index));
        m_.ports().out(devices::video_port::kSequencer + 1, v);
    }

    Machine& m_;
    std::uint8_t gc_index_ = 0, seq_index_ = 0, map_mask_ = 0;
    std::array<std::uint8_t, kSavedGc.size()> gc_{};
};

std::uint8_t read_patch(Machine& m, std::optional<PlaneAccess>& planes, std::int8_t plane, std::uint32_t address) {
    if (plane < 0) return m.memory().peek8(address);
    if (!planes) planes.emplace(m);
    return planes->read(plane, address);
}
void write_patch(Machine& m, std::optional<PlaneAccess>& planes, const Patch& p, std::uint8_t value) {
    if (p.plane < 0) {
        m.memory().write8(p.address, value);
        return;
    }
    if (!planes) planes.emplace(m);
    planes->write(p.plane, p.address, value);
}

// Adds a change to one byte, merging with an earlier change to it.
void change(Machine& m, State& st, std::optional<PlaneAccess>& planes, std::uint32_t address,
            std::uint8_t and_mask, std::uint8_t xor_mask, std::int8_t plane = -1) {
    for (Patch& p : st.drawn)
        if (p.address == address && p.plane == plane) {
            p.drawn = static_cast<std::uint8_t>((p.drawn & and_mask) ^ xor_mask);
            return;
        }
    const std::uint8_t original = read_patch(m, planes, plane, address);
    st.drawn.push_back(
        Patch{address, original, static_cast<std::uint8_t>((original & and_mask) ^ xor_mask), plane});
}

void draw_text(Machine& m, State& st, std::optional<PlaneAccess>& planes) {
    int columns = bios::bda16(m, KEEL_BDA(video_columns));
    if (columns <= 0 || columns > kVirtualWidth / 8) columns = 80;
    const int cell_width = kVirtualWidth / columns;
    const int column = st.s.x / cell_width;
    const int row = st.s.y / 8;
    if (st.s.x < 0 || st.s.y < 0 || column >= columns || row >= screen_extent(m).height / 8) return;
    const std::uint16_t segment = bios::bda16(m, KEEL_BDA(crt_port)) == kMonochromeCrtPort
                                      ? layout::kMonoTextSegment
                                      : layout::kColourTextSegment;
    const std::uint16_t offset = static_cast<std::uint16_t>(bios::bda16(m, KEEL_BDA(video_page_start)) +
                                                            (row * columns + column) * 2 + 1);
    change(m, st, planes, linear(segment, offset), kTextAttributeAnd, kTextAttributeXor);
}

// Visits the pointer's pixels: line i, column j, with its two mask bits.
template <class F>
void each_pixel(const State& st, F&& f) {
    for (int i = 0; i < kMaskLines; ++i)
        for (int j = 0; j < 16; ++j) {
            const bool screen = (st.s.screen_mask[i] >> (15 - j)) & 1;
            const bool cursor = (st.s.cursor_mask[i] >> (15 - j)) & 1;
            f(i, j, screen, cursor);
        }
}

// CGA modes 4, 5 and 6: each line of the screen is 640 bits, one bit a
// virtual unit in mode 6 and two bits a pixel in modes 4 and 5, where the
// masks cover eight pixels of two bits each.
void draw_cga(Machine& m, State& st, std::optional<PlaneAccess>& planes, bool two_bits) {
    const int left = two_bits ? (st.s.x & ~1) - st.s.hot_x * 2 : st.s.x - st.s.hot_x;
    const int top = st.s.y - st.s.hot_y;
    each_pixel(st, [&](int i, int j, bool screen, bool cursor) {
        const int y = top + i, bit = left + j;
        if (y < 0 || y >= kCgaHeight || bit < 0 || bit >= kVirtualWidth) return;
        const std::uint16_t offset =
            static_cast<std::uint16_t>((y & 1) * kCgaOddBank + (y >> 1) * kCgaRowBytes + bit / 8);
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (bit & 7));
        change(m, st, planes, linear(layout::kColourTextSegment, offset),
               screen ? 0xFF : static_cast<std::uint8_t>(~mask), cursor ? mask : 0);
    });
}

// Mode 13h: a byte a pixel, 320 pixels a line, two virtual units a pixel.
void draw_vga256(Machine& m, State& st, std::optional<PlaneAccess>& planes) {
    const int left = st.s.x / 2 - st.s.hot_x;
    const int top = st.s.y - st.s.hot_y;
    each_pixel(st, [&](int i, int j, bool screen, bool cursor) {
        const int y = top + i, x = left + j;
        if (y < 0 || y >= kCgaHeight || x < 0 || x >= kVgaWidth) return;
        change(m, st, planes, linear(layout::kGraphicsSegment, static_cast<std::uint16_t>(y * kVgaWidth + x)),
               screen ? 0xFF : 0x00, cursor ? 0xFF : 0x00);
    });
}

// The EGA and VGA planar modes: a bit a pixel in each of the four planes,
// 80 bytes a line from the active page. A clear screen-mask bit clears the
// pixel's colour in every plane and a set cursor-mask bit inverts it. Mode
// 0Dh has 320 pixels a line, two virtual units a pixel.
void draw_planar(Machine& m, State& st, std::optional<PlaneAccess>& planes, std::uint8_t mode) {
    const bool wide_pixels = mode == 0x0D;
    const int width = wide_pixels ? kVgaWidth : kVirtualWidth;
    const int row_bytes = wide_pixels ? kPlanarRowBytes / 2 : kPlanarRowBytes;
    const int height = screen_extent(m).height;
    const int left = (wide_pixels ? st.s.x / 2 : st.s.x) - st.s.hot_x;
    const int top = st.s.y - st.s.hot_y;
    const std::uint16_t page = bios::bda16(m, KEEL_BDA(video_page_start));
    each_pixel(st, [&](int i, int j, bool screen, bool cursor) {
        const int y = top + i, x = left + j;
        if (y < 0 || y >= height || x < 0 || x >= width) return;
        const std::uint32_t address =
            linear(layout::kGraphicsSegment, static_cast<std::uint16_t>(page + y * row_bytes + x / 8));
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        for (int p = 0; p < kPlanes; ++p)
            change(m, st, planes, address, screen ? 0xFF : static_cast<std::uint8_t>(~mask), cursor ? mask : 0,
                   static_cast<std::int8_t>(p));
    });
}

// Hercules graphics: 720 x 348, a bit a pixel, 90 bytes a line, the lines
// in four interleaved banks of 8 KiB; a virtual unit a pixel.
void draw_hercules(Machine& m, State& st, std::optional<PlaneAccess>& planes, std::uint8_t mode) {
    const std::uint16_t segment =
        mode == kHerculesPage1Mode ? layout::kColourTextSegment : layout::kMonoTextSegment;
    const int left = st.s.x - st.s.hot_x;
    const int top = st.s.y - st.s.hot_y;
    each_pixel(st, [&](int i, int j, bool screen, bool cursor) {
        const int y = top + i, x = left + j;
        if (y < 0 || y >= kHerculesHeight || x < 0 || x >= kHerculesWidth) return;
        const std::uint16_t offset =
            static_cast<std::uint16_t>((y & 3) * kHerculesBank + (y >> 2) * kHerculesRowBytes + x / 8);
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        change(m, st, planes, linear(segment, offset), screen ? 0xFF : static_cast<std::uint8_t>(~mask),
               cursor ? mask : 0);
    });
}

}  // namespace

Extent screen_extent(Machine& m) {
    const std::uint8_t mode = bios::bda8(m, KEEL_BDA(video_mode));
    if (hercules_mode(m, mode)) return Extent{kHerculesWidth, kHerculesHeight};
    if (text_mode(mode)) {
        // The EGA and VGA keep the rows less one; the CGA and MDA leave 0.
        const int rows = bios::bda8(m, KEEL_BDA(video_rows));
        return Extent{kVirtualWidth, rows >= 24 ? (rows + 1) * 8 : 200};
    }
    switch (mode) {
        case 0x0F:
        case 0x10:
            return Extent{kVirtualWidth, 350};
        case 0x11:
        case 0x12:
            return Extent{kVirtualWidth, 480};
        default:
            return Extent{kVirtualWidth, 200};
    }
}

void erase_pointer(Machine& m, State& st) {
    if (st.drawn.empty()) return;
    std::optional<PlaneAccess> planes;
    // Back to front, so that a byte changed twice gets its first original.
    for (auto it = st.drawn.rbegin(); it != st.drawn.rend(); ++it)
        if (read_patch(m, planes, it->plane, it->address) == it->drawn) write_patch(m, planes, *it, it->original);
    st.drawn.clear();
}

void draw_pointer(Machine& m, State& st) {
    erase_pointer(m, st);
    std::optional<PlaneAccess> planes;
    const std::uint8_t mode = bios::bda8(m, KEEL_BDA(video_mode));
    if (text_mode(mode))
        draw_text(m, st, planes);
    else if (hercules_mode(m, mode))
        draw_hercules(m, st, planes, mode);
    else if (mode == 4 || mode == 5)
        draw_cga(m, st, planes, true);
    else if (mode == 6)
        draw_cga(m, st, planes, false);
    else if (mode == 0x13)
        draw_vga256(m, st, planes);
    else if (planar_mode(mode))
        draw_planar(m, st, planes, mode);
    for (const Patch& p : st.drawn) write_patch(m, planes, p, p.drawn);
}

}  // namespace keel::drivers::mouse
