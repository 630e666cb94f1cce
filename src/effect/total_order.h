#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace brinmote {

// The order the keys and stops of an effect are kept in, as a signed integer key: the IEEE total
// order (-inf < ... < -0 < +0 < ... < +inf, by flipping the magnitude bits of negative values)
// except that every NaN, whatever its sign and payload, is alike and after +inf. The writer
// writes every NaN as "NaN", which reads back as a positive NaN: sorting them all where that
// one sorts makes reading written text keep the order it was written in.
inline std::int32_t total_order_key(float value) {
    if (std::isnan(value)) {
        return std::numeric_limits<std::int32_t>::max();
    }
    auto bits = std::bit_cast<std::int32_t>(value);
    bits ^= static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
    return bits;
}

inline bool total_less(float a, float b) {
    return total_order_key(a) < total_order_key(b);
}

}  // namespace brinmote
