// The fuzz targets' seed corpora and every input a fuzzing run found are
// replayed through the same targets: each must end in an outcome the host
// promises.

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "targets.hpp"

namespace keel::fuzz {
namespace {

namespace fs = std::filesystem;

// The inputs kept for a target, in name order.
std::vector<fs::path> inputs(const std::string& target) {
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(KEEL_SOURCE_DIR) / "fuzz" / kind / target;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file()) files.push_back(e.path());
    }
    // The example programs seed the programs target where they stand.
    if (target == "programs")
        for (const auto& e : fs::directory_iterator(fs::path(KEEL_SOURCE_DIR) / "examples"))
            if (e.path().extension() == ".bas") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

template <class Target, class... Args>
void replay(const std::string& name, Args... args) {
    Target target(args...);
    const auto files = inputs(name);
    ASSERT_FALSE(files.empty()) << "no inputs kept for " << name;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        std::ifstream in(f, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        try {
            target.run(bytes);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(FuzzInputs, Routines) {
    replay<RoutinesTarget>("routines");
}
// A program whose statements take long (a SLEEP beyond any run) ends at
// the time budget, a short one here.
TEST(FuzzInputs, Programs) {
    replay<ProgramsTarget>("programs", 0.25);
}
TEST(FuzzInputs, Interrupts) {
    replay<InterruptsTarget>("interrupts");
}
TEST(FuzzInputs, Config) {
    replay<ConfigTarget>("config");
}

}  // namespace
}  // namespace keel::fuzz
