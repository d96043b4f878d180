#pragma once
// The machine: memory, ports, the CPU's registers, the interrupt vector table
// reaching native handlers, and the clock, with the parts power-on creates
// (the CPU model, the devices, DOS and the resident drivers). It owns every
// piece of state, module-private state included, so that any number of
// machines can exist side by side.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frame/address.hpp"
#include "platform/clock.hpp"
#include "platform/config.hpp"
#include "platform/diagnostics.hpp"
#include "platform/memory.hpp"
#include "platform/ports.hpp"
#include "platform/registers.hpp"

namespace keel {

// The parts power-on creates, each declared in its own layer's header.
namespace cpu {
struct Model;
}
namespace devices {
class Cmos;
class SerialPorts;
class ParallelPorts;
class VideoDevice;
class KeyboardController;
class Timer;
}  // namespace devices
namespace dos {
struct DosState;
}
namespace drivers {
namespace mouse {
struct State;
}
namespace ems {
struct State;
}
namespace multitasker {
struct State;
}
}  // namespace drivers

class Machine;
// Native code at a far address: reads and changes the registers it is
// entered with, and returns as the code it stands for would (IRET, RETF).
// A plain function is what the BIOS's and DOS's entry points are: they keep
// their data in the machine's parts.
using NativeHandler = void (*)(Machine&, Registers&);

// Native code with data of its own: a hook that keeps the vector it
// replaced, a stand-in that records its calls. The object belongs to whoever
// installs it; the machine keeps only its address, so the object must stay
// alive for as long as the machine may run it (while a vector, or an
// address saved anywhere, leads to it). Destroying the machine runs nothing.
class NativeCode {
public:
    virtual void run(Machine& m, Registers& r) = 0;

protected:
    ~NativeCode() = default;
};

// A state the program could not survive on a real PC (a call into nowhere);
// the run stops with it.
class MachineFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program ended through DOS (int 21h function 4Ch, or an abort): the run
// is over and the exit code is what reached DOS.
class ProgramExit : public std::exception {
public:
    explicit ProgramExit(std::uint8_t code) : code_(code) {}
    std::uint8_t code() const { return code_; }
    const char* what() const noexcept override { return "the program ended"; }

private:
    std::uint8_t code_;
};

// The program restarted the machine (a jump to FFFF:0000).
class MachineRestart : public std::exception {
public:
    explicit MachineRestart(bool warm) : warm_(warm) {}
    bool warm() const { return warm_; }
    const char* what() const noexcept override { return "the program restarted the machine"; }

private:
    bool warm_;
};

// What a waiting program waits for: a key (a BIOS or DOS read, SLEEP), or
// a key or a mouse event (a library routine that also watches the buttons).
enum class InputWait : std::uint8_t { kKey, kKeyOrMouse };

// Where input from outside the machine comes from (the runner's key queue,
// the live terminal). The BIOS and the drivers tell it when a program waits
// for input or looks for it, so that it can deliver the next event, or end a
// run that waits for input that will never come.
class InputSource {
public:
    virtual ~InputSource() = default;
    // A program waits for input and has none (int 16h 00h with an empty
    // buffer, a routine waiting for a key or a click). The source may deliver
    // what comes next, or wait in the host for it until the machine's next
    // event (Machine::next_event()). True when it delivered something: the
    // program then looks again at once instead of idling until that event.
    virtual bool waiting(Machine& m, InputWait what) = 0;
    // A program looked for input without waiting (key status, mouse state).
    virtual void polled(Machine& m) = 0;
};

class Machine {
public:
    // Time one safe point costs under virtual time (about 3.4 microseconds).
    static constexpr std::uint64_t kSafePointCycles = 4;

    explicit Machine(const MachineConfig& config = {}, std::unique_ptr<HostTime> host = nullptr);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }
    Memory& memory() { return memory_; }
    const Memory& memory() const { return memory_; }
    PortBus& ports() { return ports_; }
    Clock& clock() { return clock_; }
    // The CPU's register file: DS is the host data segment during every
    // library call; IF decides whether hardware interrupts are delivered.
    Registers& cpu() { return cpu_; }

    // The parts power-on creates, in this order after memory, ports and
    // clock: the CPU model, the devices, DOS, the resident drivers (the BIOS
    // keeps its state in the data area). One rule reaches them: a part
    // every machine has comes by reference; a driver, which the
    // configuration may leave out, by pointer, null when it is left out.
    // The routine modules never reach into them: what they know of the
    // parts is what a program knows, through ports, memory, interrupts and
    // the processor's instructions.
    cpu::Model& cpu_model() { return *cpu_model_; }
    devices::Cmos& cmos() { return *cmos_; }
    devices::SerialPorts& serial_ports() { return *serial_ports_; }
    devices::ParallelPorts& parallel_ports() { return *parallel_ports_; }
    devices::VideoDevice& video() { return *video_; }
    devices::KeyboardController& keyboard_controller() { return *keyboard_controller_; }
    devices::Timer& timer() { return *timer_; }
    dos::DosState& dos() { return *dos_; }
    drivers::mouse::State* mouse() { return mouse_.get(); }
    drivers::ems::State* ems() { return ems_.get(); }
    drivers::multitasker::State* multitasker() { return multitasker_.get(); }

    // Port I/O. Each access is a safe point.
    std::uint8_t in8(std::uint16_t port);
    void out8(std::uint16_t port, std::uint8_t value);
    std::uint16_t in16(std::uint16_t port);
    void out16(std::uint16_t port, std::uint16_t value);

    // CLI and STI.
    bool interrupts_enabled() const { return cpu_.flag(flag::kInterrupt); }
    void cli() { cpu_.set_flag(flag::kInterrupt, false); }
    void sti() {
        cpu_.set_flag(flag::kInterrupt, true);
        deliver_due_interrupts();
    }

    // The vector table, read and written in memory at 0000:4n.
    FarAddress vector(std::uint8_t n);
    void set_vector(std::uint8_t n, FarAddress address);

    // Places native code in a segment the caller owns and returns its
    // address. The same code in the same segment keeps its first address:
    // for a function, the same function; for an object, the same object
    // (two objects of one class are two pieces of code).
    FarAddress install_native(std::uint16_t segment, NativeHandler handler, std::string_view name);
    FarAddress install_native(std::uint16_t segment, NativeCode& code, std::string_view name);
    // The address of one of the library's own handlers, in its code segment.
    FarAddress library_entry(NativeHandler handler, std::string_view name);
    // The name given to the native code at an address, or empty.
    std::string native_name(FarAddress address) const;

    // INT n: a safe point, then the handler that vector n names runs with
    // IF clear; the caller's IF comes back with the return.
    void interrupt(std::uint8_t n, Registers& r);
    // PUSHF and CALL FAR: runs the code at an address as an interrupt
    // handler (how a routine calls a saved vector).
    void call_as_interrupt(FarAddress address, Registers& r);
    // JMP FAR or CALL FAR to native code: how a hook passes control to the
    // handler it replaced, which then returns straight to the hook's caller.
    void execute(FarAddress address, Registers& r);

    // A point where pending hardware interrupts are delivered; under virtual
    // time it also costs kSafePointCycles. Most find nothing due, which one
    // comparison with the next event tells without a call.
    void safe_point() {
        clock_.charge(kSafePointCycles);
        if (nothing_due()) return;
        deliver_due_interrupts();
    }
    // The machine time before which a safe point delivers nothing (0 when
    // the next one may): a loop that charges time in steps of known size
    // passes its safe points up to there with a count alone.
    std::uint64_t quiet_until() const {
        return clock_.mode() == ClockMode::kVirtual && ticks_due_ == 0 ? next_event_ : 0;
    }
    // Waits for the next event (a timer tick, or one that was scheduled):
    // what every busy-wait loop calls instead of spinning.
    void idle();
    // A timed wait: as idle(), but no further than the deadline. Under
    // virtual time, while the timer's ticks reach nothing but the BIOS's own
    // count (int 08h and int 1Ch hold the BIOS's handlers), nothing listens
    // to them: the clock jumps at once to the deadline or to the first
    // scheduled event before it, and the ticks passed are counted in one
    // step, so that a long wait costs the host no more than a short one.
    void idle_until(std::uint64_t deadline);
    // The machine time of that next event.
    std::uint64_t next_event() const;
    // How the BIOS counts ticks that nothing else hears: the handlers of
    // int 08h and int 1Ch it installs, and what it does for n ticks at once.
    struct QuietTicks {
        FarAddress timer, user_tick;
        std::function<void(Machine&, std::uint64_t ticks)> count;
    };
    void set_quiet_ticks(QuietTicks q) { quiet_ticks_ = std::move(q); }
    // Runs a callback when machine time reaches a moment, at a safe point.
    void schedule(std::uint64_t at, std::function<void(Machine&)> callback);

    // Input from outside: a blocking read calls wait_for_input() in its
    // loop instead of idle(); a status check calls input_polled().
    void set_input_source(InputSource* source) { input_ = source; }
    void wait_for_input(InputWait what = InputWait::kKey);
    void input_polled() {
        if (input_) input_->polled(*this);
    }

    // Where diagnostics go (standard error when none is set; the sink must
    // outlive the machine's use of it), and whether a call of a function the
    // machine does not have is a machine fault rather than a diagnostic.
    void set_diagnostics(Diagnostics* sink) { diagnostics_ = sink; }
    void set_strict(bool strict) { strict_ = strict; }
    bool strict() const { return strict_; }
    // A program called a service function the machine does not have (the
    // service's own answer for an unknown function is given by its caller):
    // "keel: int 21h function 7Fh is not implemented" once per function and
    // run, or, when strict, a MachineFault. `function` names it as the
    // documentation does: "7Fh", "4410h", "12h BL=20h".
    void unimplemented(std::uint8_t vector, std::string_view function);
    // The same for a function known by its number alone (AH), told at its
    // first call by one bit: the function of an unknown service's table.
    void unimplemented(std::uint8_t vector, std::uint8_t function) {
        const std::size_t bit = std::size_t{vector} << 8 | function;
        if (!strict_ && reported_functions_.test(bit)) return;
        reported_functions_.set(bit);
        unimplemented_function(vector, function);
    }
    // A line to the diagnostics sink.
    void diagnose(std::string_view line);

    // What a routine module keeps between its calls, private to it (its
    // work buffers, the vector its critical-error bracket saved): one value
    // of each type per machine, created on first use. Only the routine
    // modules keep state here; the machine's parts are the members above,
    // and test doubles and hooks hold their own data (NativeCode).
    template <class T>
    T& module_state();

private:
    struct Native {
        NativeHandler handler;  // or null, and code
        NativeCode* code;
        std::string name;
        FarAddress at;
    };
    struct ModuleStateBase {
        virtual ~ModuleStateBase() = default;
    };
    template <class T>
    struct ModuleStateHolder final : ModuleStateBase {
        T value{};
    };
    template <class T>
    struct ModuleStateKey {
        static constexpr char id = 0;
    };

    void power_on();
    FarAddress install(std::uint16_t segment, NativeHandler handler, NativeCode* code, std::string_view name);
    void deliver_due_interrupts();
    // Under virtual time, whether the clock is short of the next event with
    // no tick waiting: then delivering would find nothing to do.
    bool nothing_due() const {
        return clock_.mode() == ClockMode::kVirtual && clock_.virtual_now() < next_event_ && ticks_due_ == 0;
    }
    void update_next_event();
    inline void dispatch(std::uint8_t n, Registers& r);
    inline void run_native(FarAddress address, Registers& r, const char* how, int vector);
    const Native& find_native(FarAddress address, const char* how, int vector);
    inline void run(const Native& native, Registers& r);

    MachineConfig config_;
    std::unique_ptr<HostTime> host_time_;
    Memory memory_;
    PortBus ports_;
    Registers cpu_;
    Clock clock_;
    std::unique_ptr<cpu::Model> cpu_model_;
    std::unique_ptr<devices::Cmos> cmos_;
    std::unique_ptr<devices::SerialPorts> serial_ports_;
    std::unique_ptr<devices::ParallelPorts> parallel_ports_;
    std::unique_ptr<devices::VideoDevice> video_;
    std::unique_ptr<devices::KeyboardController> keyboard_controller_;
    std::unique_ptr<devices::Timer> timer_;
    std::unique_ptr<dos::DosState> dos_;
    std::unique_ptr<drivers::mouse::State> mouse_;
    std::unique_ptr<drivers::ems::State> ems_;
    std::unique_ptr<drivers::multitasker::State> multitasker_;

    std::unordered_map<std::uint32_t, Native> natives_;  // by linear address
    // The code last run at addresses that share a slot: every interrupt
    // looks its handler up, and most go to the same few.
    std::array<const Native*, 64> native_cache_{};
    std::map<std::uint16_t, std::uint16_t> next_native_offset_;  // per owning segment

    std::uint64_t next_tick_ = 0;
    std::uint64_t next_event_ = 0;  // the earlier of the next tick and the first scheduled callback
    std::uint64_t ticks_due_ = 0;
    bool timer_in_service_ = false;
    // How deeply native code is running inside native code (interrupts,
    // calls, far jumps); see kMaxNativeNesting.
    int native_nesting_ = 0;
    std::multimap<std::uint64_t, std::function<void(Machine&)>> scheduled_;
    QuietTicks quiet_ticks_;
    InputSource* input_ = nullptr;
    Diagnostics* diagnostics_ = nullptr;
    bool strict_ = false;
    std::unordered_set<std::uint64_t> reported_;  // the functions named (Machine::unimplemented)
    std::bitset<0x10000> reported_functions_;       // by vector and number
    void unimplemented_function(std::uint8_t vector, std::uint8_t function);

    std::unordered_map<const void*, std::unique_ptr<ModuleStateBase>> module_states_;
};

template <class T>
T& Machine::module_state() {
    const void* key = &ModuleStateKey<T>::id;
    auto it = module_states_.find(key);
    if (it == module_states_.end())
        it = module_states_.emplace(key, std::make_unique<ModuleStateHolder<T>>()).first;
    return static_cast<ModuleStateHolder<T>&>(*it->second).value;
}

}  // namespace keel
