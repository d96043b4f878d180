// BLOCKMOVE, MEMSWAP, FARPOKE, FARPOKEI and EXTMEM/GETEXTM. The moves are
// checked against a reference model: the first mebibyte as a plain byte
// array, offsets wrapping inside their segment, each move done one access
// at a time in the order the routine's instructions make them.

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "frame/address.hpp"
#include "mem/mem_fixture.hpp"
#include "platform/devices/video_ports.hpp"

namespace keel {
namespace {

struct Model {
    std::vector<std::uint8_t> mem = std::vector<std::uint8_t>(kAddressSpace);

    std::uint8_t& at(FarAddress a, std::uint32_t i) {
        return mem[linear(a.segment, static_cast<std::uint16_t>(a.offset + i))];
    }
    void up(FarAddress to, FarAddress from, std::uint16_t n) {
        for (std::uint32_t i = 0; i < n; ++i) at(to, i) = at(from, i);
    }
    // Words from the given offsets downward, then the byte that completes
    // an odd block, just below the lowest word.
    void down(FarAddress to, FarAddress from, std::uint16_t n) {
        const std::uint32_t words = n / 2u;
        for (std::uint32_t k = 0; k < words; ++k) {
            const std::uint8_t lo = at(from, -2 * k), hi = at(from, -2 * k + 1);
            at(to, -2 * k) = lo;
            at(to, -2 * k + 1) = hi;
        }
        if (n % 2) at(to, -2 * words + 1) = at(from, -2 * words + 1);
    }
    void swap(FarAddress a, FarAddress b, std::uint16_t n) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t x = at(a, i), y = at(b, i);
            at(b, i) = x;
            at(a, i) = y;
        }
    }
};

class FarMemory : public testing::MemTest {
  protected:
    // The stretch of memory the moves work in, random at the start, in the
    // machine and in the model alike.
    static constexpr std::uint16_t kFirst = 0x5000;
    static constexpr std::uint32_t kStart = kFirst * 16, kSize = 0x30000;
    Model model;

    void SetUp() override {
        MemTest::SetUp();
        refill(99);
    }
    // Random bytes from a window of one pool that the seed picks.
    void refill(unsigned seed) {
        static constexpr std::uint32_t kSlack = 4093;
        if (pool.empty()) pool = random_bytes(kSize + kSlack, 99);
        const std::uint8_t* fill = pool.data() + seed * 613u % kSlack;
        std::copy(fill, fill + kSize, model.mem.begin() + kStart);
        for (std::uint16_t s = 0; s < 3; ++s)
            m->memory().write_block(static_cast<std::uint16_t>(kFirst + s * 0x1000), 0,
                                    std::span(fill + s * 0x10000, 0x10000));
    }
    std::vector<std::uint8_t> pool;
    bool matches_model() {
        std::vector<std::uint8_t> now(0x10000);
        for (std::uint16_t s = 0; s < 3; ++s) {
            m->memory().read_block(static_cast<std::uint16_t>(kFirst + s * 0x1000), 0, now);
            if (!std::equal(now.begin(), now.end(), model.mem.begin() + kStart + s * 0x10000)) return false;
        }
        return true;
    }

    void blockmove(FarAddress from, FarAddress to, std::uint16_t n, std::int16_t direction) {
        call("BLOCKMOVE",
             {in(from.segment), in(from.offset), in(to.segment), in(to.offset), in(n), in(direction)});
        if (direction == 0)
            model.up(to, from, n);
        else
            model.down(to, from, n);
    }
    void memswap(FarAddress a, FarAddress b, std::uint16_t n) {
        call("MEMSWAP", {in(a.segment), in(a.offset), in(b.segment), in(b.offset), in(n)});
        model.swap(a, b, n);
    }
    std::vector<std::uint8_t> model_bytes(FarAddress a, std::uint32_t n) {
        std::vector<std::uint8_t> v(n);
        for (std::uint32_t i = 0; i < n; ++i) v[i] = model.at(a, i);
        return v;
    }
};

FarAddress at(std::uint16_t segment, std::uint16_t offset) {
    return FarAddress{offset, segment};
}

TEST_F(FarMemory, BlockMovesOfTheStatedCases) {
    struct Case {
        const char* what;
        FarAddress from, to;
        std::uint16_t count;
        std::int16_t direction;
        FarAddress moved_to;              // the lowest destination byte
        std::vector<std::uint8_t> moved;  // the bytes it then holds, from there on
    } cases[] = {
        {"upward, 5 bytes", at(0x5000, 0), at(0x6000, 0x10), 5, 0, at(0x6000, 0x10), {}},
        {"downward, 4 bytes", at(0x5800, 0x102), at(0x5800, 0x104), 4, 1, at(0x5800, 0x102), {}},
        {"downward, any direction but 0",
         at(0x5800, 0x102),
         at(0x5800, 0x104),
         4,
         -256,
         at(0x5800, 0x102),
         {}},
        {"upward, nothing", at(0x5000, 0), at(0x5000, 1), 0, 0, at(0x5000, 0), {}},
        {"downward, nothing", at(0x5000, 0), at(0x5000, 1), 0, 1, at(0x5000, 0), {}},
    };
    // What the source held: the upward case's bytes 0-4, the downward
    // case's bytes 0100h-0103h.
    const std::vector<std::uint8_t> up_source = model_bytes(at(0x5000, 0), 5);
    const std::vector<std::uint8_t> down_source = model_bytes(at(0x5800, 0x100), 4);
    cases[0].moved = up_source;
    cases[1].moved = cases[2].moved = down_source;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        blockmove(c.from, c.to, c.count, c.direction);
        EXPECT_TRUE(matches_model());
        if (!c.moved.empty()) {
            EXPECT_EQ(bytes(c.moved_to.segment, c.moved_to.offset, c.moved.size()), c.moved);
        }
        refill(99);
    }
}

// Overlaps in both directions and at every short distance, names of one
// byte through different segments, blocks that wrap at FFFFh, odd and even
// counts up to the whole segment: every move leaves what the model does,
// and nothing else changes.
TEST_F(FarMemory, BlockMovesAndSwapsAgreeWithTheModel) {
    struct Case {
        FarAddress from, to;
        std::uint16_t count;
    } fixed[] = {
        {at(0x5000, 0x100), at(0x5000, 0x101), 300},     {at(0x5000, 0x101), at(0x5000, 0x100), 300},
        {at(0x5000, 0x100), at(0x5000, 0x102), 301},     {at(0x5000, 0x102), at(0x5000, 0x100), 301},
        {at(0x5000, 0x100), at(0x5000, 0x103), 1000},    {at(0x5000, 0x103), at(0x5000, 0x100), 999},
        {at(0x5000, 0x110), at(0x5001, 0x101), 64},      {at(0x5001, 0x100), at(0x5000, 0x111), 64},
        {at(0x5000, 0xFFF0), at(0x5000, 0xFFF8), 40},    {at(0x5000, 0xFFF8), at(0x5000, 0xFFF0), 41},
        {at(0x5000, 0xFFFF), at(0x5800, 0x7FFF), 2},     {at(0x5000, 0), at(0x5000, 0), 65535},
        {at(0x5000, 1), at(0x5000, 0), 65535},           {at(0x5000, 0), at(0x5000, 1), 65535},
        {at(0x5000, 0x8000), at(0x6000, 0x8000), 65535},
    };
    std::vector<Case> cases(std::begin(fixed), std::end(fixed));
    std::mt19937 rng(2024);
    for (int k = 0; k < 300; ++k) {
        const std::uint16_t seg = static_cast<std::uint16_t>(kFirst + rng() % 0x1000);
        const std::uint16_t off = rng() % 3 == 0 ? static_cast<std::uint16_t>(0xFFFF - rng() % 64)
                                                 : static_cast<std::uint16_t>(rng());
        const std::uint16_t near_seg = static_cast<std::uint16_t>(seg + rng() % 9);
        const std::uint16_t near_off =
            static_cast<std::uint16_t>(off + rng() % 41 - 20 - 16 * (near_seg - seg));
        const std::uint16_t count = rng() % 4 == 0 ? static_cast<std::uint16_t>(rng()) : rng() % 80;
        const FarAddress a = at(seg, off);
        const FarAddress b = rng() % 4 == 0 ? at(static_cast<std::uint16_t>(kFirst + rng() % 0x1000),
                                                 static_cast<std::uint16_t>(rng()))
                                            : at(near_seg, near_off);
        cases.push_back(rng() % 2 ? Case{a, b, count} : Case{b, a, count});
    }
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE("case " + std::to_string(k));
        // Each on fresh bytes: a move onto itself can leave a stretch all of one value.
        refill(static_cast<unsigned>(3 * k));
        blockmove(c.from, c.to, c.count, 0);
        ASSERT_TRUE(matches_model()) << "upward";
        refill(static_cast<unsigned>(3 * k + 1));
        blockmove(c.from, c.to, c.count, 1);
        ASSERT_TRUE(matches_model()) << "downward";
        refill(static_cast<unsigned>(3 * k + 2));
        memswap(c.from, c.to, c.count);
        ASSERT_TRUE(matches_model()) << "swap";
    }
}

TEST_F(FarMemory, SwappingTwiceRestoresBothBlocks) {
    const std::vector<std::uint8_t> a = bytes(0x5000, 0x10, 3), b = bytes(0x5100, 0x20, 3);
    memswap(at(0x5000, 0x10), at(0x5100, 0x20), 3);
    EXPECT_EQ(bytes(0x5000, 0x10, 3), b);
    EXPECT_EQ(bytes(0x5100, 0x20, 3), a);
    EXPECT_TRUE(matches_model());
    memswap(at(0x5000, 0x10), at(0x5100, 0x20), 3);
    EXPECT_EQ(bytes(0x5000, 0x10, 3), a);
    memswap(at(0x5000, 0x10), at(0x5100, 0x20), 0);
    EXPECT_TRUE(matches_model());
}

// In EGA/VGA write mode 1 every byte written is the latches the last read
// loaded, which is how programs copy all four planes at once: an upward
// move keeps each read next to its write.
TEST_F(FarMemory, AnUpwardMoveInVideoMemoryCopiesThroughTheLatches) {
    using namespace devices;
    call_int(0x10, {.ax = 0x0012});
    auto gc = [&](int index, std::uint8_t v) {
        m->out16(video_port::kGraphics, static_cast<std::uint16_t>(v << 8 | index));
    };
    auto seq = [&](int index, std::uint8_t v) {
        m->out16(video_port::kSequencer, static_cast<std::uint16_t>(v << 8 | index));
    };
    std::array<std::vector<std::uint8_t>, 4> planes;
    for (int p = 0; p < 4; ++p) {
        planes[p] = random_bytes(100, 40 + p);
        seq(seq::kMapMask, static_cast<std::uint8_t>(1 << p));
        put_bytes(0xA000, 0, planes[p]);
    }
    seq(seq::kMapMask, 0x0F);
    gc(gc::kMode, 1);
    call("BLOCKMOVE", {in(0xA000), in(0), in(0xA000), in(0x2000), in(100), in(0)});
    gc(gc::kMode, 0);
    for (int p = 0; p < 4; ++p) {
        gc(gc::kReadMap, static_cast<std::uint8_t>(p));
        EXPECT_EQ(bytes(0xA000, 0x2000, 100), planes[p]) << "plane " << p;
    }
}

TEST_F(FarMemory, PokesStoreAByteOrAWordInsideTheSegment) {
    struct Case {
        const char* routine;
        std::uint16_t offset;
        std::int32_t value;
        std::vector<std::uint8_t> stored;  // from offset - 1 to offset + 2
    } cases[] = {
        {"FARPOKE", 0x100, 0x1234, {0x00, 0x34, 0x00, 0x00}},
        {"FARPOKE", 0x100, -1, {0x00, 0xFF, 0x00, 0x00}},
        {"FARPOKEI", 0x100, 0x1234, {0x00, 0x34, 0x12, 0x00}},
        {"FARPOKEI", 0x100, -2, {0x00, 0xFE, 0xFF, 0x00}},
        {"FARPOKEI", 0xFFFF, 0x1234, {0x00, 0x34, 0x12, 0x00}},  // FFFEh, FFFFh, then 0000h, 0001h
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.routine) + " at " + std::to_string(c.offset));
        const std::uint16_t seg = ds().new_far_block(0x10000);
        call(c.routine, {in(seg), in(c.offset), in(c.value)});
        EXPECT_EQ(bytes(seg, static_cast<std::uint16_t>(c.offset - 1), 4), c.stored);
        ds().free_far_block(seg);
    }
}

// A BIOS of the PC or XT kind: int 15h has no function 88h and says so.
struct RefusingSystemServices final : NativeCode {
    void run(Machine&, Registers& r) override {
        r.set_ah(0x86);
        r.set_carry(true);
    }
};
struct AnsweringSystemServices final : NativeCode {
    void run(Machine&, Registers& r) override {
        if (r.ah() == 0x88) r.ax = 1024;
        r.set_carry(false);
    }
};

TEST_F(FarMemory, ExtendedMemoryComesFromInt15Function88) {
    for (int kib : {15360, 64, 0}) {
        MachineConfig cfg = testing::test_config();
        cfg.memory.extended_kib = kib;
        reboot(cfg);
        for (const char* name : {"EXTMEM", "GETEXTM"}) {
            IntegerRef k = integer(7);
            call(name, {ref(k)});
            EXPECT_EQ(get(k), kib) << name;
        }
    }
    RefusingSystemServices refusing;
    AnsweringSystemServices answering;
    for (auto [bios, kib] : {std::pair<NativeCode*, int>{&refusing, 0}, {&answering, 1024}}) {
        m->set_vector(0x15, m->install_native(layout::kBiosSegment, *bios, "test: int 15h"));
        for (const char* name : {"EXTMEM", "GETEXTM"}) {
            IntegerRef k = integer(7);
            call(name, {ref(k)});
            EXPECT_EQ(get(k), kib) << name;
        }
    }
}

}  // namespace
}  // namespace keel
