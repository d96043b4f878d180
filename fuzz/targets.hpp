#pragma once
// The fuzz targets. Each takes one input and returns normally for every
// outcome the host promises (a run-time error, a machine fault the machine
// documents, a program that ends); it throws Finding for a broken promise,
// and anything else it lets through is a finding too.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "machine_setup.hpp"
#include "support.hpp"

namespace keel::fuzz {

// Routines from the registry called by name with arguments of any value.
class RoutinesTarget {
  public:
    RoutinesTarget();
    void run(std::span<const std::uint8_t> data);
    std::uint64_t calls() const { return calls_; }

  private:
    TempFolder base_{"keel-fuzz-routines"};
    std::vector<ConfigKey> keys_;
    std::uint64_t calls_ = 0;
};

// BASIC source text run with a statement budget.
class ProgramsTarget {
  public:
    static constexpr std::uint64_t kStatementBudget = 20000;
    static constexpr double kSecondsBudget = 4;
    explicit ProgramsTarget(double seconds = kSecondsBudget);
    void run(std::span<const std::uint8_t> data);

  private:
    double seconds_;
    TempFolder base_{"keel-fuzz-programs"};
};

// Register sets for the BIOS, DOS and driver interrupts, over a drive whose
// folder holds files, links and a FIFO, beside a canary it must not touch.
class InterruptsTarget {
  public:
    InterruptsTarget();
    void run(std::span<const std::uint8_t> data);

  private:
    void make_drive();
    TempFolder base_{"keel-fuzz-interrupts"};
    std::filesystem::path drive_, canary_;
    FileState canary_state_;
};

// Configuration documents and the command line's texts.
class ConfigTarget {
  public:
    ConfigTarget();
    void run(std::span<const std::uint8_t> data);

  private:
    TempFolder base_{"keel-fuzz-config"};
};

}  // namespace keel::fuzz
