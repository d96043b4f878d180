// The system-information and serial port benchmarks: what a port on a host
// line costs a program that polls it, what receiving costs per byte, and
// the processor and coprocessor tests against the cheapest routine.

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>

#include "bench/bench_support.hpp"
#include "host/host.hpp"
#include "misc/routines.hpp"
#include "platform/devices/serial.hpp"
#include "platform/serial_line.hpp"

namespace keel {
namespace {

using bench::bench_config;

constexpr std::uint16_t kCom1 = 0x3F8, kLsr = kCom1 + 5;
constexpr int kPolls = 4096;
constexpr std::size_t kBlock = 4096;

// A host line that takes all it is sent and always has bytes to give, or,
// quiet, never has one.
class BenchLine final : public SerialLine {
  public:
    explicit BenchLine(bool quiet) : quiet_(quiet) {}
    std::string name() const override { return "bench"; }
    void configure(const LineSettings&) override {}
    void set_outputs(bool, bool) override {}
    std::optional<ModemInputs> inputs() override { return std::nullopt; }
    void send(std::span<const std::uint8_t>) override {}
    std::size_t receive(std::span<std::uint8_t> buffer) override {
        if (quiet_) return 0;
        for (std::uint8_t& b : buffer) b = next_++;
        return buffer.size();
    }

  private:
    bool quiet_;
    std::uint8_t next_ = 0;
};

// Baseline: polling the line status of a UART with no host line.
void BM_PollLsrWithoutLine(benchmark::State& state) {
    Machine m{bench_config()};
    for (auto _ : state)
        for (int k = 0; k < kPolls; ++k) benchmark::DoNotOptimize(m.in8(kLsr));
}
BENCHMARK(BM_PollLsrWithoutLine);

void BM_PollLsrOnQuietLine(benchmark::State& state) {
    Machine m{bench_config()};
    m.serial_ports().connect(0, std::make_unique<BenchLine>(true));
    for (auto _ : state)
        for (int k = 0; k < kPolls; ++k) benchmark::DoNotOptimize(m.in8(kLsr));
}
BENCHMARK(BM_PollLsrOnQuietLine);

// 4 KiB received at 115,200 bits a second by a program polling LSR and
// reading RBR, with the FIFO on.
void BM_Receive4KiB(benchmark::State& state) {
    Machine m{bench_config()};
    m.serial_ports().connect(0, std::make_unique<BenchLine>(false));
    m.out8(kCom1 + 3, 0x83);
    m.out8(kCom1, 1);
    m.out8(kCom1 + 1, 0);
    m.out8(kCom1 + 3, 0x03);
    m.out8(kCom1 + 2, 0xC1);
    for (auto _ : state) {
        std::size_t got = 0;
        while (got < kBlock)
            if (m.in8(kLsr) & 0x01) {
                benchmark::DoNotOptimize(m.in8(kCom1));
                ++got;
            }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_Receive4KiB);

// Baseline for receiving: two port reads a byte, the least a program makes.
void BM_TwoPortReadsPerByte4KiB(benchmark::State& state) {
    Machine m{bench_config()};
    for (auto _ : state)
        for (std::size_t k = 0; k < kBlock; ++k) {
            benchmark::DoNotOptimize(m.in8(kLsr));
            benchmark::DoNotOptimize(m.in8(kCom1));
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_TwoPortReadsPerByte4KiB);

struct Routines {
    Machine m{bench_config()};
    Host host{m};
    IntegerRef out = host.data().new_integer();
};

// Baseline: the cheapest routine, one register read.
void BM_Dataseg(benchmark::State& state) {
    Routines f;
    for (auto _ : state) DATASEG(f.m, f.out);
}
BENCHMARK(BM_Dataseg);

void BM_ProcessorAndNumproc(benchmark::State& state) {
    Routines f;
    for (auto _ : state) {
        PROCESSOR(f.m, f.out);
        NUMPROC(f.m, f.out);
    }
}
BENCHMARK(BM_ProcessorAndNumproc);

}  // namespace
}  // namespace keel
