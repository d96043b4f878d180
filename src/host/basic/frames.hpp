#pragma once
// The interpreter's run-time records: an array's shape and place, and the
// frame of a running procedure (the addresses of its variables).

#include <memory>
#include <vector>

#include "host/basic/interpreter.hpp"

namespace keel::basic {

struct Interpreter::ArrayInfo {
    Type element;
    int dims = 0;
    std::int32_t lo[2] = {0, 0};
    std::int32_t extent[2] = {0, 0};
    std::uint32_t count = 0;
    FarAddress data{};
    std::uint16_t record = 0;
    bool allocated = false;
    bool dynamic = false;
    bool far = false;
};

struct Interpreter::Frame {
    std::vector<FarAddress> addr;
    std::vector<ArrayInfo*> arrays;
    std::vector<std::unique_ptr<ArrayInfo>> own;
    std::vector<int> gosubs;
};

struct Interpreter::Storage {
    Frame globals;
    std::vector<std::unique_ptr<Frame>> statics;  // per procedure: the frame of a STATIC one
};

}  // namespace keel::basic
