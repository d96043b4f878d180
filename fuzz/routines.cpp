// The routines target: the input picks routines from the registry and the
// values of their arguments (INTEGER and LONG edges, strings of any length
// and bytes, arrays of any shape near and far, descriptors and records that
// point anywhere), the BIOS data area's and the data segment's bytes and
// the machine's configuration; each routine is called as the runner calls
// it, and afterwards the data segment's string space must still walk.

#include <algorithm>
#include <array>
#include <string>

#include "host/host.hpp"
#include "host/library.hpp"
#include "platform/layout.hpp"
#include "targets.hpp"

namespace keel::fuzz {
namespace {

constexpr int kMaxCalls = 16;
// Numbers and array sizes beside which a routine must keep to the bytes of
// its arguments (see Wild).
constexpr std::int64_t kSaneNumber = 64;
constexpr std::uint32_t kSaneCount = 256;
// The delays wait as long as they are told (DELAYV polls the adapter's
// status port through every retrace): their counts are kept small, so that
// an input takes milliseconds.
constexpr std::string_view kDelays[] = {"DELAY", "DELAY18TH", "DELAYV"};
constexpr std::uint16_t kMaxDelay = 4;

std::vector<const Routine*> every_routine() {
    std::vector<const Routine*> all;
    for (std::span<const Routine> table : all_routines())
        for (const Routine& r : table) all.push_back(&r);
    return all;
}

// A segment: often one of the places a far pointer is aimed at.
std::uint16_t segment(Bytes& in, std::uint16_t ds) {
    static constexpr std::uint16_t kSegments[] = {0x0000, 0x0040, 0xA000, 0xB000, 0xB800,
                                                  0xC000, 0xE000, 0xF000, 0xFFFF, 0x9FFF};
    const std::uint8_t pick = in.u8();
    if (pick < 64) return ds;
    if (pick < 160) return kSegments[pick % std::size(kSegments)];
    return in.u16();
}

// Set when an argument points where the input chose (a descriptor, an
// array record or a variable anywhere) or is a number that reaches beyond
// the arguments: a routine may then write anywhere, as it would on the PC,
// and the string space is not checked.
struct Wild {
    bool pointers = false;
};

Argument string_arg(Bytes& in, DataSegment& data, Machine& m, Wild& wild) {
    const std::uint8_t how = in.u8() % 8;
    if (how < 5) return Argument::string(data.new_string(in.text(300)));
    if (how == 5) {
        // Long and uniform: the size of text a routine seldom gets.
        const std::uint32_t length = in.below(20000);
        const std::string long_text(length, static_cast<char>(in.u8()));
        return Argument::string(data.new_string(long_text));
    }
    // A descriptor with any length and any place.
    wild.pointers = true;
    const std::uint16_t at = data.allocate(4);
    m.memory().write16(data.segment(), at, in.word());
    m.memory().write16(data.segment(), static_cast<std::uint16_t>(at + 2), in.word());
    return Argument{HostType::kString, at};
}

Argument array_arg(Bytes& in, DataSegment& data, Machine& m, Wild& wild) {
    static constexpr std::uint16_t kSizes[] = {1, 2, 4, 8, 16, 3, 0, 0xFFFF};
    const std::uint8_t how = in.u8() % 4;
    const std::uint16_t size = kSizes[in.u8() % std::size(kSizes)];
    // A routine takes an array's count from its caller: one of fewer
    // elements than a count could name is the caller's fault when it
    // overflows, as on the PC.
    if (how == 0 && size) {
        const std::uint32_t count = in.below(size > 64 ? 4 : 2000);
        if (count < kSaneCount) wild.pointers = true;
        return Argument::array(data.new_array(size, count));
    }
    if (how == 1 && size) {
        const std::uint32_t count = in.below(70000);
        if (count < kSaneCount) wild.pointers = true;
        return Argument::array(data.new_far_array(size, count));
    }
    // A record of any bytes: data anywhere, any shape.
    wild.pointers = true;
    const std::uint16_t at = data.allocate(sizeof(HostArrayRecord));
    for (std::uint16_t i = 0; i < sizeof(HostArrayRecord); i += 2)
        m.memory().write16(data.segment(), static_cast<std::uint16_t>(at + i),
                           i == 2 ? segment(in, data.segment()) : in.word());
    return Argument{HostType::kArray, at};
}

Argument argument(ArgKind kind, Bytes& in, DataSegment& data, Machine& m, Wild& wild);

Argument any_arg(Bytes& in, DataSegment& data, Machine& m, Wild& wild) {
    switch (in.u8() % 7) {
        case 0:
            return argument(ArgKind::kInteger, in, data, m, wild);
        case 1:
            return argument(ArgKind::kLong, in, data, m, wild);
        case 2:
            return string_arg(in, data, m, wild);
        case 3: {
            const std::uint16_t length = static_cast<std::uint16_t>(in.below(400));
            const std::uint16_t at = data.new_fixed_string(length, in.u8());
            return Argument{HostType::kFixedString, at};
        }
        case 4:
            return Argument{HostType::kSingle,
                            data.new_single(static_cast<float>(static_cast<std::int32_t>(in.dword())))};
        case 5:
            return Argument{HostType::kDouble, data.new_double(static_cast<double>(in.dword()) * 1e-3)};
        default:  // a variable anywhere in the segment
            wild.pointers = true;
            return Argument{HostType::kRecord, in.word()};
    }
}

// A number that can carry a routine past its arguments' own bytes: a
// segment, an offset, or a count or length beyond a few dozen. A negative
// number is one too: most routines take counts and lengths unsigned, so -1
// is 65535 elements to INITPTR. The PC lets a routine so called write
// anywhere, and so does the machine.
bool reaches_far(std::int64_t v) {
    return v < 0 || v > kSaneNumber;
}

Argument argument(ArgKind kind, Bytes& in, DataSegment& data, Machine& m, Wild& wild) {
    switch (kind) {
        case ArgKind::kInteger: {
            const std::uint16_t w = in.word();
            if (reaches_far(static_cast<std::int16_t>(w))) wild.pointers = true;
            return Argument::integer(data.new_integer(static_cast<std::int16_t>(w)));
        }
        case ArgKind::kLong: {
            const std::uint32_t d = in.dword();
            if (reaches_far(static_cast<std::int32_t>(d))) wild.pointers = true;
            return Argument::long_int(data.new_long(static_cast<std::int32_t>(d)));
        }
        case ArgKind::kString:
            return string_arg(in, data, m, wild);
        case ArgKind::kArray:
            return array_arg(in, data, m, wild);
        case ArgKind::kAny:
            return any_arg(in, data, m, wild);
        case ArgKind::kValue: {
            const std::uint16_t w = in.word();
            if (reaches_far(static_cast<std::int16_t>(w))) wild.pointers = true;
            return Argument::value(w);
        }
    }
    return Argument::value(0);
}

// The string space is a chain of blocks from its bottom (above the
// variables and the free bytes) up to its end, each one's live owner a
// descriptor that points at its text and is no longer than the block.
void check_string_space(Machine& m, DataSegment& data, const Routine& r) {
    Memory& mem = m.memory();
    const std::uint16_t ds = data.segment();
    const std::uint32_t end = DataSegment::kStringSpaceEnd;
    std::uint32_t at = std::uint32_t{data.variables_top()} + data.free_string_space();
    while (at < end) {
        const std::uint16_t owner = mem.read16(ds, static_cast<std::uint16_t>(at));
        const std::uint16_t capacity = mem.read16(ds, static_cast<std::uint16_t>(at + 2));
        if (owner != 0 && mem.read16(ds, static_cast<std::uint16_t>(owner + 2)) == at + 4 &&
            mem.read16(ds, owner) > capacity)
            throw Finding(std::string(r.name) + " left a string longer than its block in string space");
        at += 4 + std::uint32_t{capacity};
    }
    if (at != end) throw Finding(std::string(r.name) + " broke the chain of string space");
}

}  // namespace

RoutinesTarget::RoutinesTarget() : keys_(config_keys()) {}

void RoutinesTarget::run(std::span<const std::uint8_t> input) {
    static const std::vector<const Routine*> routines = every_routine();
    Bytes in(input);
    empty_folder(base_.path());
    // A configuration the machine refuses (a port base over another
    // device's ports) is a bad option to the user: the defaults here.
    std::unique_ptr<Machine> machine;
    try {
        machine = std::make_unique<Machine>(fuzzed_config(in, keys_, base_.path().string()));
    } catch (const std::runtime_error&) {
        MachineConfig defaults;
        defaults.drives[2] = base_.path().string();
        machine = std::make_unique<Machine>(defaults);
    }
    Machine& m = *machine;
    QuietDiagnostics quiet;
    m.set_diagnostics(&quiet);
    NoInput no_input;
    m.set_input_source(&no_input.queue);
    Host host(m);
    DataSegment& data = host.data();
    // The BIOS data area's and the variables' bytes, before the arguments:
    // each place read from the input before its value, so that an input
    // means the same to every compiler.
    for (int i = in.u8() % 8; i > 0; --i) {
        const std::uint8_t at = in.u8();
        m.memory().write8(0x40, at, in.u8());
    }
    for (int i = in.u8() % 8; i > 0; --i) {
        const auto at = static_cast<std::uint16_t>(0x40 + in.below(0x7FC0));
        m.memory().write8(data.segment(), at, in.u8());
    }
    Wild wild;
    for (int call = 0; call < kMaxCalls && !in.empty(); ++call) {
        const Routine& r = *routines[in.below(static_cast<std::uint32_t>(routines.size()))];
        try {
            std::vector<Argument> args;
            for (ArgKind k : r.args) args.push_back(argument(k, in, data, m, wild));
            if (std::find(std::begin(kDelays), std::end(kDelays), r.name) != std::end(kDelays)) {
                const std::uint16_t count = m.memory().read16(data.segment(), args[0].word);
                m.memory().write16(data.segment(), args[0].word,
                                   static_cast<std::uint16_t>(count % kMaxDelay));
            }
            ++calls_;
            host.call(r, args);
        } catch (const MachineFault& e) {
            if (std::string_view(e.what()).find("did not return with") != std::string_view::npos)
                throw Finding(e.what());
            return;
        } catch (const HostError&) {
            // A run-time error of the host: the call ends, the machine lives on.
        } catch (const basic::InputExhausted&) {
            return;
        } catch (const ProgramExit&) {
            return;
        } catch (const MachineRestart&) {
            return;
        }
        if (!wild.pointers) check_string_space(m, data, r);
    }
}

}  // namespace keel::fuzz

#ifdef KEEL_FUZZ_ENTRY
#include <cstdio>

namespace {
// The count of calls, on standard error when the run ends.
struct Counted {
    keel::fuzz::RoutinesTarget target;
    ~Counted() {
        std::fprintf(stderr, "keel fuzz: %llu routine calls\n",
                     static_cast<unsigned long long>(target.calls()));
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Counted counted;
    const std::uint64_t before = counted.target.calls();
    counted.target.run({data, size});
    // A run that a finding ends never reaches the destructor: the count so far.
    if (counted.target.calls() / 100000 != before / 100000)
        std::fprintf(stderr, "keel fuzz: %llu routine calls so far\n",
                     static_cast<unsigned long long>(counted.target.calls()));
    return 0;
}
#endif
