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
#include "src/effect/look_modules.h"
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

// What a layer's look does to its draw records, worked out once per run.
struct DrawLook {
    bool tinted = false;  // a tint other than white: each particle's blend multiplies its colour
    Color tint_min = opaque_white;
    Color tint_rise = {};          // tint_max - tint_min
    bool aligned = false;          // the quad follows the velocity
    bool stretched = false;        // and its height the speed
    const Curve* speed = nullptr;  // the speed curve, for the velocity the particle moves at
    float stretch_factor = 0.0f;
    float stretch_min = 1.0f;
    float aspect = 1.0f;
};

// The record of particle p: its size times its scale; its colour times its own tint
// tint_min + (tint_max - tint_min) * blend (fused per channel) when either tint is not white;
// aspect as the look's. Aligned quads take the velocity it moves at, velocity * speed_curve(t)
// (no curve: 1), and a stretched one the height max(0, speed * stretch_factor + stretch_min)
// (fused), speed being that velocity's length sqrt(x*x + y*y + z*z).
inline DrawLook draw_look(const LookModules* look) {
    DrawLook out;
    if (look == nullptr) {
        return out;
    }
    out.tinted = !(look->tint_min == opaque_white && look->tint_max == opaque_white);
    out.tint_min = look->tint_min;
    for (std::size_t c = 0; c < 4; ++c) {
        out.tint_rise[c] = look->tint_max[c] - look->tint_min[c];
    }
    out.aligned = look->align != Align::Billboard;
    out.stretched = look->align == Align::Stretch;
    out.speed = out.aligned && !look->speed_curve.keys.empty() ? &look->speed_curve : nullptr;
    out.stretch_factor = look->stretch_factor;
    out.stretch_min = look->stretch_min;
    out.aspect = look->aspect;
    return out;
}

// Hands the draw record of particle i to `put(i, record)`, in order.
template <bool Hardware, typename Put>
[[gnu::always_inline]] inline void render(const Particle* particles, std::size_t count,
                                          const Curve& size, const Gradient& color,
                                          const Color& tint, Put put,
                                          const LookModules* look = nullptr) {
    const auto& keys = size.keys;
    const auto& stops = color.stops;
    const DrawLook drawn = draw_look(look);
    alignas(32) float age[block_size];
    alignas(32) float lifetime[block_size];
    alignas(32) float life[block_size];
    BlockSamples<1> sizes;
    BlockSamples<4> colors;
    BlockSamples<1> speeds;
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
        if (drawn.speed != nullptr) {
            const auto& speed_keys = drawn.speed->keys;
            sample_block<Hardware, 1>(
                speed_keys.size(), [&](std::size_t k) { return speed_keys[k].x; },
                [&](std::size_t k, std::size_t) { return speed_keys[k].y; }, life, w, speeds);
        }
        for (std::size_t j = 0; j < w; ++j) {
            const Particle& p = block[j];
            ParticleRender record{
                .color = {colors.value[0][j] * tint[0], colors.value[1][j] * tint[1],
                          colors.value[2][j] * tint[2], colors.value[3][j] * tint[3]},
                .position = p.position,
                .size = sizes.value[0][j] * p.scale,
                .rotation = p.rotation,
                .life = life[j],
                .velocity = {},
                .aspect = drawn.aspect,
                .stretch = 1.0f,
            };
            if (drawn.tinted) {
                for (std::size_t c = 0; c < 4; ++c) {
                    record.color[c] *=
                        fused<Hardware>(drawn.tint_rise[c], p.tint, drawn.tint_min[c]);
                }
            }
            if (drawn.aligned) {
                const float k = drawn.speed != nullptr ? speeds.value[0][j] : 1.0f;
                record.velocity = {p.velocity.x * k, p.velocity.y * k, p.velocity.z * k};
                if (drawn.stretched) {
                    const simple_vectors::Vector v = record.velocity;
                    const float speed = __builtin_sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
                    const float height =
                        fused<Hardware>(speed, drawn.stretch_factor, drawn.stretch_min);
                    record.stretch = height > 0.0f ? height : 0.0f;  // NaN too
                }
            }
            put(base + j, record);
        }
    }
}

// `curve` at the ages `life` of a block of `w` lanes; 1 without a curve.
template <bool Hardware>
[[gnu::always_inline]] inline void sample_or_one(const Curve* curve, const float* life,
                                                 std::size_t w, BlockSamples<1>& out) {
    if (curve == nullptr) {
        std::fill_n(out.value[0], w, 1.0f);
        return;
    }
    const auto& keys = curve->keys;
    sample_block<Hardware, 1>(
        keys.size(), [&](std::size_t k) { return keys[k].x; },
        [&](std::size_t k, std::size_t) { return keys[k].y; }, life, w, out);
}

}  // namespace brinmote::render_loop
