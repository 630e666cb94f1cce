#pragma once

// The draw-record loop as an always-inlined template, for the entry points that instantiate it:
// the kernels' own, which append ParticleRender records, and the renderer's, which writes
// instances. Include it only from a source that compiles one build with MOTE_TARGET_FMA and one
// without, as particle_kernels.cpp explains.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "src/effect/curve.h"
#include "src/effect/fused_multiply_add.h"
#include "src/effect/gradient.h"
#include "src/effect/key_search.h"
#include "src/effect/particle.h"

#if defined(__x86_64__) || defined(__i386__)
#define MOTE_HAVE_FMA_BUILD 1
#define MOTE_TARGET_FMA __attribute__((target("fma")))
#else
#define MOTE_HAVE_FMA_BUILD 0
#define MOTE_TARGET_FMA
#endif

namespace brinmote::render_loop {

template <bool Hardware>
[[gnu::always_inline]] inline float fused(float a, float b, float c) {
    if constexpr (Hardware) {
        return __builtin_fmaf(a, b, c);
    } else {
        return fused_multiply_add_portable(a, b, c);
    }
}

// Particles are drawn in blocks: the normalised ages of a block first, then each curve and
// gradient sampled for the whole block, then the records. Every lane computes exactly what
// Curve::sample and Gradient::sample compute for its age (the same operations in the same
// order, selected rather than branched to), so the loops vectorise and the bits stay the same.
constexpr std::size_t block_size = 64;

// Key lists longer than this are searched by halving rather than scanned.
constexpr std::size_t k_searched_keys = 32;

// One lane value per channel of a key list: `channels` floats per key.
template <std::size_t Channels>
struct BlockSamples {
    float value[Channels][block_size];
};

// Samples `count` keys, key k at position `x(k)` with values `y(k, c)`, at the ages `t` of a
// block of `w` lanes into `out`. With no keys every channel is 1.
template <bool Hardware, std::size_t Channels, typename X, typename Y>
[[gnu::always_inline]] inline void sample_block(std::size_t count, X x, Y y, const float* t,
                                                std::size_t w, BlockSamples<Channels>& out) {
    if (count == 0) {
        for (std::size_t c = 0; c < Channels; ++c) {
            std::fill_n(out.value[c], w, 1.0f);
        }
        return;
    }
    // Ends: at or before the first key its value, at or after the last key (or for a NaN age)
    // the last value.
    const float first_x = x(0);
    const float last_x = x(count - 1);
    alignas(32) std::int32_t open[block_size];   // the lane's segment is still to be found
    alignas(32) std::int32_t taken[block_size];  // the lane's segment ends at this key
    alignas(32) float f[block_size];             // the fraction of the way along the segment
    for (std::size_t c = 0; c < Channels; ++c) {
        const float first_y = y(0, c);
        const float last_y = y(count - 1, c);
        for (std::size_t j = 0; j < w; ++j) {
            out.value[c][j] = first_x >= t[j] ? first_y : last_y;
        }
    }
    std::int32_t any_open = 0;
    for (std::size_t j = 0; j < w; ++j) {
        open[j] = (!(first_x >= t[j]) & !(t[j] >= last_x)) ? 1 : 0;
        any_open |= open[j];
    }
    // A long list is searched lane by lane, so a file of a million keys costs a few steps per
    // particle, not a million; the segment and the arithmetic are the same as below.
    if (count > k_searched_keys) {
        for (std::size_t j = 0; j < w; ++j) {
            const std::size_t k = open[j] != 0 ? segment_end(count, x, t[j]) : count;
            if (k == count) {
                continue;
            }
            const float a_x = x(k - 1);
            const float span = x(k) - a_x;
            const float along = (t[j] - a_x) / span;
            const float fraction = span > 0.000001f ? along : 0.0f;
            for (std::size_t c = 0; c < Channels; ++c) {
                const float a_y = y(k - 1, c);
                out.value[c][j] = fused<Hardware>(y(k, c) - a_y, fraction, a_y);
            }
        }
        return;
    }
    // Inside: the first key at or after the age ends the lane's segment.
    for (std::size_t k = 1; k < count && any_open != 0; ++k) {
        const float a_x = x(k - 1);
        const float b_x = x(k);
        const float span = b_x - a_x;
        const bool spread = span > 0.000001f;
        float a_y[Channels];
        float rise[Channels];
        for (std::size_t c = 0; c < Channels; ++c) {
            a_y[c] = y(k - 1, c);
            rise[c] = y(k, c) - a_y[c];
        }
        any_open = 0;
        for (std::size_t j = 0; j < w; ++j) {
            const float along = (t[j] - a_x) / span;  // unconditional, so it vectorises
            f[j] = spread ? along : 0.0f;
            const bool take = (open[j] != 0) & (b_x >= t[j]);
            taken[j] = take ? 1 : 0;
            open[j] = take ? 0 : open[j];
            any_open |= open[j];
        }
        for (std::size_t c = 0; c < Channels; ++c) {
            float* value = out.value[c];
            for (std::size_t j = 0; j < w; ++j) {
                const float v = fused<Hardware>(rise[c], f[j], a_y[c]);
                value[j] = taken[j] != 0 ? v : value[j];
            }
        }
    }
}

// Hands the draw record of particle i to `put(i, record)`, in order.
template <bool Hardware, typename Put>
[[gnu::always_inline]] inline void render(const Particle* particles, std::size_t count,
                                          const Curve& size, const Gradient& color,
                                          const Color& tint, Put put) {
    const auto& keys = size.keys;
    const auto& stops = color.stops;
    alignas(32) float age[block_size];
    alignas(32) float lifetime[block_size];
    alignas(32) float life[block_size];
    BlockSamples<1> sizes;
    BlockSamples<4> colors;
    for (std::size_t base = 0; base < count; base += block_size) {
        const Particle* block = particles + base;
        const std::size_t w = std::min(block_size, count - base);
        // Gathered first: the vectoriser cannot load every tenth float itself.
        for (std::size_t j = 0; j < w; ++j) {
            age[j] = block[j].age;
            lifetime[j] = block[j].lifetime;
        }
        for (std::size_t j = 0; j < w; ++j) {
            const float q = age[j] / lifetime[j];
            const float at_least_zero = 0.0f < q ? q : 0.0f;  // std::max(0, q): 0 for NaN
            life[j] = at_least_zero < 1.0f ? at_least_zero : 1.0f;
        }
        sample_block<Hardware, 1>(
            keys.size(), [&](std::size_t k) { return keys[k].x; },
            [&](std::size_t k, std::size_t) { return keys[k].y; }, life, w, sizes);
        sample_block<Hardware, 4>(
            stops.size(), [&](std::size_t k) { return stops[k].t; },
            [&](std::size_t k, std::size_t c) { return stops[k].color[c]; }, life, w, colors);
        for (std::size_t j = 0; j < w; ++j) {
            put(base + j, ParticleRender{
                              .color = {colors.value[0][j] * tint[0], colors.value[1][j] * tint[1],
                                        colors.value[2][j] * tint[2], colors.value[3][j] * tint[3]},
                              .position = block[j].position,
                              .size = sizes.value[0][j],
                              .rotation = block[j].rotation,
                              .life = life[j],
                          });
        }
    }
}

}  // namespace brinmote::render_loop
