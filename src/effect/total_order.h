#pragma once

#include <bit>
#include <cstdint>

namespace brinmote {

// The IEEE total order of floats as a signed integer key: -NaN < -inf < ... < -0 < +0 < ...
// < +inf < +NaN. Flipping the magnitude bits of negative values makes integer order match.
inline std::int32_t total_order_key(float value) {
    auto bits = std::bit_cast<std::int32_t>(value);
    bits ^= static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
    return bits;
}

inline bool total_less(float a, float b) {
    return total_order_key(a) < total_order_key(b);
}

}  // namespace brinmote
