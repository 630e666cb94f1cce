#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace brinmote {

// a * b + c rounded once, bit for bit what std::fma gives, computed without an FMA instruction
// (where std::fma would be a slow library call). The product of two floats is exact in double;
// the sum is rounded to odd in double, and rounding that to float is then correctly rounded
// because double carries more than two extra bits.
inline float fused_multiply_add_portable(float a, float b, float c) {
    const double product = static_cast<double>(a) * static_cast<double>(b);
    const double addend = static_cast<double>(c);
    double sum = product + addend;
    if (std::isfinite(sum)) {
        // The exact rounding error of the sum (two-sum); the true value lies between `sum` and
        // its neighbour on the error's side. Round to odd: of those two, keep the odd one.
        const double addend_part = sum - product;
        const double error = (product - (sum - addend_part)) + (addend - addend_part);
        auto bits = std::bit_cast<std::uint64_t>(sum);
        if (error != 0.0 && (bits & 1u) == 0) {
            bits = (error > 0.0) == (sum > 0.0) ? bits + 1 : bits - 1;
            sum = std::bit_cast<double>(bits);
        }
    }
    return static_cast<float>(sum);
}

// a * b + c rounded once. Uses the FMA instruction when the build targets it.
inline float fused_multiply_add(float a, float b, float c) {
#if defined(__FMA__)
    return __builtin_fmaf(a, b, c);
#else
    return fused_multiply_add_portable(a, b, c);
#endif
}

}  // namespace brinmote
