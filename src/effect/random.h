#pragma once

#include <cstdint>

namespace brinmote {

// The per-emitter random sequence: a 32-bit xorshift generator. Its state is never zero.
inline std::uint32_t xorshift32(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// One draw: advances `state` and returns its top 24 bits as a float in [0, 1), exact in single
// precision.
inline float draw_unit(std::uint32_t& state) {
    state = xorshift32(state);
    return static_cast<float>(state >> 8) * 0x1p-24f;
}

// The system's seed sequence (a linear congruential step modulo 2^32); each started emitter
// advances it once.
inline std::uint32_t next_seed(std::uint32_t seed) {
    return seed * 1664525u + 1013904223u;
}

// The random state an emitter starts from: the seed with the lowest bit forced on, so never zero.
inline std::uint32_t emitter_state(std::uint32_t seed) {
    return seed | 1u;
}

}  // namespace brinmote
