/*
 * Builds the emulated PC in a fixed order and then runs native C++ handlers behind real-mode far
 * addresses. An INT reads its vector from emulated memory, finds the handler installed at that
 * address and runs it with the interrupt flag clear. Port accesses and interrupts begin with a
 * safe point, which charges the clock and delivers what has come due: scheduled callbacks first,
 * then timer ticks through vector 08h. These paths share next_tick_, scheduled_ and ticks_due_;
 * next_event_ caches the earliest moment and must be refreshed whenever either of the first two
 * changes.
 */
#include "platform/machine.hpp"

#include <cstdio>

#include "platform/bios/bios.hpp"
#include "platform/cpu_model.hpp"
#include "platform/devices/cmos.hpp"
#include "platform/devices/keyboard.hpp"
#include "platform/devices/parallel.hpp"
#include "platform/devices/serial.hpp"
#include "platform/devices/timer.hpp"
#include "platform/devices/video.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/state.hpp"
#include "platform/drivers/drivers.hpp"
#include "platform/drivers/ems_state.hpp"
#include "platform/drivers/mouse_state.hpp"
#include "platform/drivers/multitasker_state.hpp"
#include "platform/layout.hpp"

namespace keel {
namespace {

std::string hex_address(FarAddress a) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X:%04X", a.segment, a.offset);
    return buf;
}

CivilTime start_time(const MachineConfig& config, HostTime& host) {
    return config.clock.start == "host" ? host.local_time() : parse_civil_time(config.clock.start);
}

constexpr std::uint8_t kIretOpcode = 0xCF;
constexpr std::uint16_t kFirstNativeOffset = 0x0010;
constexpr std::uint16_t kNativeStride = 4;

// Restores the interrupt flag the way IRET does, on every way out.
class InterruptFrame {
  public:
    InterruptFrame(Registers& cpu, Registers& r) : cpu_(cpu), enabled_(cpu.flag(flag::kInterrupt)), r_(r) {
        // The handler finds the caller's flag in r, while the CPU itself runs with interrupts off.
        r_.set_flag(flag::kInterrupt, enabled_);
        cpu_.set_flag(flag::kInterrupt, false);
    }
    ~InterruptFrame() {
        cpu_.set_flag(flag::kInterrupt, enabled_);
        r_.set_flag(flag::kInterrupt, enabled_);
    }
    bool enabled() const { return enabled_; }

  private:
    Registers& cpu_;
    bool enabled_;
    Registers& r_;
};

}  // namespace

// clock_ is built from *host_time_, so host_time_ must stay declared before it in the class:
// members are initialised in declaration order, not in the order written here.
Machine::Machine(const MachineConfig& config, std::unique_ptr<HostTime> host)
    : config_(config),
      host_time_(host ? std::move(host) : make_system_host_time()),
      clock_(config.clock.mode, start_time(config, *host_time_), *host_time_) {
    validate(config_);
    power_on();
}

Machine::~Machine() = default;

void Machine::power_on() {
    const std::uint32_t conventional = static_cast<std::uint32_t>(config_.memory.conventional_kib) * 1024;
    // Conventional RAM, then the adapter windows (plain RAM until an adapter
    // claims them), empty option-ROM space and the system ROM.
    memory_.map_empty(conventional, layout::kVideoStart - conventional);
    memory_.map_empty(layout::kOptionRomStart, layout::kOptionRomSize);
    memory_.map_rom(layout::kBiosRomStart, layout::kBiosRomSize, memory_.storage(layout::kBiosRomStart));
    cpu_ = Registers{};
    // The event times are set before device and BIOS code runs, since any port access made there
    // is a safe point that compares the clock with next_event_.
    next_tick_ = Clock::kTickCycles;
    update_next_event();
    cpu_model_ = std::make_unique<cpu::Model>(config_);
    // The devices on the bus, then the BIOS, which programs them. The COM
    // and LPT ports come last: their bases are the configuration's, and one
    // over another device's ports is reported with its key.
    cmos_ = devices::attach_cmos(*this);
    video_ = devices::attach_video(*this);
    keyboard_controller_ = devices::attach_keyboard_controller(*this);
    timer_ = devices::attach_timer(*this);
    serial_ports_ = devices::attach_serial_ports(*this);
    parallel_ports_ = devices::attach_parallel_ports(*this);
    bios::power_on(*this);
    // DOS and the resident drivers come after the BIOS, as they boot.
    dos_ = dos::boot(*this);
    mouse_ = drivers::load_mouse(*this);
    ems_ = drivers::load_ems(*this);
    multitasker_ = drivers::load_multitasker(*this);
    drivers::load_restart(*this);
}

std::uint8_t Machine::in8(std::uint16_t port) {
    safe_point();
    return ports_.in(port);
}
void Machine::out8(std::uint16_t port, std::uint8_t value) {
    safe_point();
    ports_.out(port, value);
}
std::uint16_t Machine::in16(std::uint16_t port) {
    // A separate statement fixes the order, low port first; within one expression C++ could read
    // the two ports either way round.
    std::uint8_t lo = in8(port);
    return static_cast<std::uint16_t>(lo | (in8(static_cast<std::uint16_t>(port + 1)) << 8));
}
void Machine::out16(std::uint16_t port, std::uint16_t value) {
    out8(port, static_cast<std::uint8_t>(value));
    out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

FarAddress Machine::vector(std::uint8_t n) {
    return memory_.read_far(layout::kVectorSegment, static_cast<std::uint16_t>(n * 4));
}
void Machine::set_vector(std::uint8_t n, FarAddress address) {
    memory_.write_far(layout::kVectorSegment, static_cast<std::uint16_t>(n * 4), address);
}

FarAddress Machine::install_native(std::uint16_t segment, NativeHandler handler, std::string_view name) {
    return install(segment, handler, nullptr, name);
}

FarAddress Machine::install_native(std::uint16_t segment, NativeCode& code, std::string_view name) {
    return install(segment, nullptr, &code, name);
}

// One of handler and code is null, and the pair with the segment identifies an entry: a repeat
// returns the first address and uses up no offset, even under another name.
FarAddress Machine::install(std::uint16_t segment, NativeHandler handler, NativeCode* code,
                            std::string_view name) {
    for (auto& [address, native] : natives_)
        if (native.handler == handler && native.code == code && native.at.segment == segment)
            return native.at;
    auto [it, fresh] = next_native_offset_.try_emplace(segment, kFirstNativeOffset);
    FarAddress at{it->second, segment};
    it->second = static_cast<std::uint16_t>(it->second + kNativeStride);
    // Keyed by linear address, so any segment:offset pair naming the same byte finds the entry.
    // The IRET byte goes in through a host pointer, not an emulated write; run() calls the entry
    // and does not execute that byte.
    natives_[at.linear()] = Native{handler, code, std::string(name), at};
    *memory_.storage(at.linear()) = kIretOpcode;
    return at;
}

FarAddress Machine::library_entry(NativeHandler handler, std::string_view name) {
    return install_native(layout::kLibraryCodeSegment, handler, name);
}

std::string Machine::native_name(FarAddress address) const {
    auto it = natives_.find(address.linear());
    return it == natives_.end() ? std::string() : it->second.name;
}

namespace {

// A negative vector leaves the number out. A zeroed vector 21h gives "interrupt 21h reached
// 0000:0000, where there is no code".
[[noreturn, gnu::cold]] void no_code_at(FarAddress address, const char* how, int vector) {
    char what[64];
    if (vector >= 0)
        std::snprintf(what, sizeof what, "%s %02Xh", how, vector);
    else
        std::snprintf(what, sizeof what, "%s", how);
    throw MachineFault(std::string(what) + " reached " + hex_address(address) + ", where there is no code");
}

}  // namespace

// Interrupts inside interrupts nest no deeper than this. A program whose
// vectors lead back into themselves (a console vector pointed at DOS) would
// run a real PC's stack into its code; here it would exhaust the host's, so
// the machine stops it as a fault first. Real chains of hooks nest a few
// dozen deep at most.
constexpr int kMaxNativeNesting = 256;

namespace {

[[noreturn, gnu::cold]] void nested_too_deep() {
    throw MachineFault("interrupts nested " + std::to_string(kMaxNativeNesting) +
                       " deep: a vector leads back into its own handler");
}

}  // namespace

inline void Machine::run(const Native& native, Registers& r) {
    // Tested before the count goes up, so 256 handlers may be active and the next entry throws.
    // The destructor below takes the level back even when a handler leaves by an exception.
    if (native_nesting_ >= kMaxNativeNesting) nested_too_deep();
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(++d) {}
        ~Nesting() { --depth; }
    } nesting(native_nesting_);
    if (native.code)
        native.code->run(*this, r);
    else
        native.handler(*this, r);
}

const Machine::Native& Machine::find_native(FarAddress address, const char* how, int vector) {
    auto it = natives_.find(address.linear());
    if (it == natives_.end()) no_code_at(address, how, vector);
    return it->second;
}

inline void Machine::run_native(FarAddress address, Registers& r, const char* how, int vector) {
    const std::uint32_t linear = address.linear();
    // Linear address 10010h divided by 4 is 4004h, which modulo 64 gives slot 4. Addresses 256
    // bytes apart share a slot, so the full address is compared too. The pointers survive growth
    // of natives_, because unordered_map does not move its elements, but erasing an entry would
    // leave one dangling.
    const Native*& cached = native_cache_[(linear / kNativeStride) % native_cache_.size()];
    if (!cached || cached->at.linear() != linear) cached = &find_native(address, how, vector);
    run(*cached, r);
}

inline void Machine::dispatch(std::uint8_t n, Registers& r) {
    InterruptFrame frame(cpu_, r);
    run_native(vector(n), r, "interrupt", n);
}

void Machine::interrupt(std::uint8_t n, Registers& r) {
    safe_point();
    dispatch(n, r);
    // The frame has put the caller's flag back by now, so a tick that came due while the handler
    // ran with interrupts off can be taken here.
    if (!nothing_due()) deliver_due_interrupts();
}

void Machine::call_as_interrupt(FarAddress address, Registers& r) {
    safe_point();
    {
        // The inner block ends the frame before delivery; with the flag still clear, waiting ticks
        // would be held back.
        InterruptFrame frame(cpu_, r);
        run_native(address, r, "a call as an interrupt", -1);
    }
    deliver_due_interrupts();
}

// Makes no InterruptFrame, so the flag stays as the calling hook has it. The jump still counts as
// a nesting level, because the host stack grows with it.
void Machine::execute(FarAddress address, Registers& r) {
    run_native(address, r, "a far jump", -1);
}

void Machine::update_next_event() {
    next_event_ = next_tick_;
    if (!scheduled_.empty() && scheduled_.begin()->first < next_event_)
        next_event_ = scheduled_.begin()->first;
}

void Machine::deliver_due_interrupts() {
    const std::uint64_t now = clock_.now();
    if (now >= next_tick_) {
        // With tick length T, next_tick_ at T and the clock at 3.5T, missed is 2 + 1 = 3 and
        // next_tick_ becomes 4T. A clock exactly on next_tick_ counts one.
        const std::uint64_t missed = (now - next_tick_) / Clock::kTickCycles + 1;
        ticks_due_ += missed;
        next_tick_ += missed * Clock::kTickCycles;
    }
    while (!scheduled_.empty() && scheduled_.begin()->first <= now) {
        // Callbacks run whatever the interrupt flag says. Each is taken out of the map before its
        // call, because it may schedule another or reach a safe point that enters this function
        // again; left in, it would run twice.
        auto callback = std::move(scheduled_.begin()->second);
        scheduled_.erase(scheduled_.begin());
        update_next_event();
        callback(*this);
    }
    update_next_event();
    // The timer's request stays with the interrupt controller until the CPU
    // takes it; while the BIOS handler runs, no second tick is taken.
    while (ticks_due_ > 0 && interrupts_enabled() && !timer_in_service_) {
        --ticks_due_;
        timer_in_service_ = true;
        // The handler works on a copy, so what it leaves in r is not carried back to the
        // interrupted program.
        Registers r = cpu_;
        try {
            dispatch(0x08, r);
        } catch (...) {
            // An exit or fault thrown by the handler must clear the mark too, or no later tick
            // would be taken.
            timer_in_service_ = false;
            throw;
        }
        timer_in_service_ = false;
    }
}

std::uint64_t Machine::next_event() const {
    std::uint64_t at = next_tick_;
    if (!scheduled_.empty() && scheduled_.begin()->first < at) at = scheduled_.begin()->first;
    return at;
}

void Machine::idle() {
    clock_.wait_until(next_event());
    deliver_due_interrupts();
}

void Machine::idle_until(std::uint64_t deadline) {
    const std::uint64_t now = clock_.now();
    if (deadline <= now) return deliver_due_interrupts();
    const bool quiet = clock_.mode() == ClockMode::kVirtual && quiet_ticks_.count && interrupts_enabled() &&
                       ticks_due_ == 0 && !timer_in_service_ && vector(0x08) == quiet_ticks_.timer &&
                       vector(0x1C) == quiet_ticks_.user_tick;
    if (!quiet) {
        // Stops at the first event even when the deadline is later, so a caller that needs the
        // whole time must call again.
        clock_.wait_until(std::min(next_event(), deadline));
        return deliver_due_interrupts();
    }
    std::uint64_t until = deadline;
    if (!scheduled_.empty()) until = std::min(until, scheduled_.begin()->first);
    if (until >= next_tick_) {
        // With tick length T, next_tick_ at 5T and until at 7.2T, this gives 2 + 1 = 3 ticks (5T,
        // 6T, 7T) and moves next_tick_ to 8T. Moving it before the wait keeps
        // deliver_due_interrupts() from counting them again.
        const std::uint64_t ticks = (until - next_tick_) / Clock::kTickCycles + 1;
        next_tick_ += ticks * Clock::kTickCycles;
        update_next_event();
        quiet_ticks_.count(*this, ticks);
    }
    clock_.wait_until(until);
    deliver_due_interrupts();
}

void Machine::wait_for_input(InputWait what) {
    if (input_ && input_->waiting(*this, what)) {
        safe_point();  // what arrived is taken at once
        return;
    }
    idle();
}

void Machine::diagnose(std::string_view line) {
    if (diagnostics_) {
        diagnostics_->report(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void Machine::unimplemented(std::uint8_t vector, std::string_view function) {
    // Each function once: known by a 64-bit FNV-1a hash of the vector and
    // its name, so that a program calling it in a loop pays no formatting.
    std::uint64_t key = 0xCBF29CE484222325ull;
    auto mix = [&key](std::uint8_t byte) { key = (key ^ byte) * 0x100000001B3ull; };
    mix(vector);
    for (char c : function) mix(static_cast<std::uint8_t>(c));
    // Strict mode skips this lookup, so repeated calls throw as well.
    if (!strict_ && reported_.contains(key)) return;
    char head[24];
    std::snprintf(head, sizeof head, "int %02Xh function ", vector);
    std::string what = head;
    what += function;
    what += " is not implemented";
    if (strict_) throw MachineFault(what);
    reported_.insert(key);
    diagnose("keel: " + what);
}

// 7 becomes "07h", so a function already reported under that name through the other overload stays
// silent.
void Machine::unimplemented_function(std::uint8_t vector, std::uint8_t function) {
    char name[8];
    std::snprintf(name, sizeof name, "%02Xh", function);
    unimplemented(vector, std::string_view(name));
}

// A moment already past does not run the callback here but at the next delivery. Callbacks for the
// same moment run in the order they were scheduled, as a multimap keeps equal keys in insertion
// order.
void Machine::schedule(std::uint64_t at, std::function<void(Machine&)> callback) {
    scheduled_.emplace(at, std::move(callback));
    update_next_event();
}

}  // namespace keel
