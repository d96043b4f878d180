// VARPTR$ and the commands of PLAY and DRAW that use it. VARPTR$ is three
// bytes: the variable's type, then its offset in DGROUP, low byte first.
// "X" followed by a string's VARPTR$ runs that string's commands in place;
// "=" followed by a number's VARPTR$ stands for the number's value.

#include <cstdint>
#include <string>

#include "host/basic/interpreter_internal.hpp"

namespace keel::basic {
namespace {

// The type bytes of QuickBASIC's VARPTR$.
constexpr std::uint8_t kTypeInteger = 2, kTypeString = 3, kTypeSingle = 4, kTypeDouble = 8, kTypeLong = 20;
constexpr std::size_t kVarptrBytes = 3;
// Strings naming strings stop at this depth (one naming itself would never
// end), and the commands at this size.
constexpr int kDeepest = 16;
constexpr std::size_t kLongest = 1u << 20;

std::uint8_t type_byte(Ty ty) {
    switch (ty) {
        case Ty::kInt:
            return kTypeInteger;
        case Ty::kLng:
            return kTypeLong;
        case Ty::kSng:
            return kTypeSingle;
        case Ty::kDbl:
            return kTypeDouble;
        default:
            return kTypeString;
    }
}

}  // namespace

std::string Interpreter::varptr_text(const Node& e) {
    const FarAddress a = place(e);
    // Only DGROUP's variables have an offset the commands can name.
    if (a.segment != ds_) fail(ErrorCode::kIllegalFunctionCall);
    return std::string{static_cast<char>(type_byte(e.ty)), static_cast<char>(a.offset & 0xFF),
                       static_cast<char>(a.offset >> 8)};
}

std::string Interpreter::expand_varptr(std::string_view commands, bool negative_numbers) {
    std::string out;
    auto expand = [&](auto& self, std::string_view d, int depth) -> void {
        for (std::size_t i = 0; i < d.size();) {
            const char c = d[i++];
            if (c != 'X' && c != 'x' && c != '=') {
                out += c;
                continue;
            }
            if (d.size() - i < kVarptrBytes) fail(ErrorCode::kIllegalFunctionCall);
            const auto type = static_cast<std::uint8_t>(d[i]);
            const auto offset = static_cast<std::uint16_t>(static_cast<std::uint8_t>(d[i + 1]) |
                                                           static_cast<std::uint8_t>(d[i + 2]) << 8);
            i += kVarptrBytes;
            const FarAddress at{.offset = offset, .segment = ds_};
            if (c != '=') {
                if (type != kTypeString) fail(ErrorCode::kIllegalFunctionCall);
                if (depth >= kDeepest) fail(ErrorCode::kOutOfMemory);
                self(self, read_text(at, scalar_type(Ty::kStr)), depth + 1);
            } else {
                Ty ty;
                switch (type) {
                    case kTypeInteger:
                        ty = Ty::kInt;
                        break;
                    case kTypeLong:
                        ty = Ty::kLng;
                        break;
                    case kTypeSingle:
                        ty = Ty::kSng;
                        break;
                    case kTypeDouble:
                        ty = Ty::kDbl;
                        break;
                    default:
                        fail(ErrorCode::kIllegalFunctionCall);
                }
                const std::int32_t v = to_integer(read_number(at, ty), Ty::kLng);
                if (v < 0 && !negative_numbers) fail(ErrorCode::kIllegalFunctionCall);
                // A sign written before the = (DRAW's "M+=") takes the value's.
                if (v < 0 && !out.empty() && (out.back() == '+' || out.back() == '-')) {
                    out.back() = out.back() == '+' ? '-' : '+';
                    out += std::to_string(-std::int64_t{v});
                } else {
                    out += std::to_string(v);
                }
            }
            if (out.size() > kLongest) fail(ErrorCode::kOutOfMemory);
        }
    };
    expand(expand, commands, 0);
    return out;
}

}  // namespace keel::basic
