#pragma once
// Variables and strings made for one call and given back after it, so that
// a test making thousands of calls does not run out of host space.

#include <string_view>
#include <vector>

#include "host/data_segment.hpp"

namespace keel::testing {

class Temporaries {
public:
    explicit Temporaries(DataSegment& ds) : ds_(ds), top_(ds.variables_top()) {}
    ~Temporaries() {
        for (StringRef s : strings_) ds_.free_string(s);
        ds_.release_to(top_);
    }
    Temporaries(const Temporaries&) = delete;
    Temporaries& operator=(const Temporaries&) = delete;

    StringRef string(std::string_view text) {
        StringRef s = ds_.new_string(text);
        strings_.push_back(s);
        return s;
    }
    IntegerRef integer(std::int16_t v = 0) { return ds_.new_integer(v); }

private:
    DataSegment& ds_;
    std::uint16_t top_;
    std::vector<StringRef> strings_;
};

}  // namespace keel::testing
