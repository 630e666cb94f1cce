#include "src/effect/particle_kernels.h"

#include <algorithm>

#include "src/effect/fused_multiply_add.h"

// The loops are written once as always-inlined templates and instantiated inside two entry
// points, one compiled for the FMA instruction set. std::fma without that instruction is a
// library call; the portable build uses an exact replacement instead, so both give the same
// bits and both are fast.

#if defined(__x86_64__) || defined(__i386__)
#define MOTE_HAVE_FMA_BUILD 1
#define MOTE_TARGET_FMA __attribute__((target("fma")))
#else
#define MOTE_HAVE_FMA_BUILD 0
#define MOTE_TARGET_FMA
#endif

namespace brinmote {
namespace {

using simple_vectors::Vector;

template <bool Hardware>
[[gnu::always_inline]] inline float fused(float a, float b, float c) {
    if constexpr (Hardware) {
        return __builtin_fmaf(a, b, c);
    } else {
        return fused_multiply_add_portable(a, b, c);
    }
}

template <bool Hardware>
[[gnu::always_inline]] inline std::size_t integrate(Particle* particles, std::size_t count,
                                                    float dt, Vector step, float damping) {
    std::size_t i = 0;
    while (i < count) {
        Particle& p = particles[i];
        const float age = p.age + dt;
        if (!(age < p.lifetime)) {
            --count;
            p = particles[count];
            continue;
        }
        p.age = age;
        p.velocity.x = (p.velocity.x + step.x) * damping;
        p.velocity.y = (p.velocity.y + step.y) * damping;
        p.velocity.z = (p.velocity.z + step.z) * damping;
        p.position.x = p.position.x + p.velocity.x * dt;
        p.position.y = p.position.y + p.velocity.y * dt;
        p.position.z = p.position.z + p.velocity.z * dt;
        p.rotation = fused<Hardware>(p.spin, dt, p.rotation);
        ++i;
    }
    return count;
}

// Curve::sample and Gradient::sample, step for step, with the fused step built for the path.
template <bool Hardware>
[[gnu::always_inline]] inline float sample_curve(const std::vector<CurveKey>& keys, float t) {
    if (keys.empty()) {
        return 1.0f;
    }
    if (keys.front().x >= t) {
        return keys.front().y;
    }
    if (t >= keys.back().x) {
        return keys.back().y;
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].x >= t) {
            const CurveKey& a = keys[i - 1];
            const CurveKey& b = keys[i];
            const float span = b.x - a.x;
            const float f = span > 0.000001f ? (t - a.x) / span : 0.0f;
            return fused<Hardware>(b.y - a.y, f, a.y);
        }
    }
    return keys.back().y;
}

template <bool Hardware>
[[gnu::always_inline]] inline Color sample_gradient(const std::vector<GradientStop>& stops,
                                                    float t) {
    if (stops.empty()) {
        return opaque_white;
    }
    if (stops.front().t >= t) {
        return stops.front().color;
    }
    if (t >= stops.back().t) {
        return stops.back().color;
    }
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (stops[i].t >= t) {
            const GradientStop& a = stops[i - 1];
            const GradientStop& b = stops[i];
            const float span = b.t - a.t;
            const float f = span > 0.000001f ? (t - a.t) / span : 0.0f;
            Color out;
            for (std::size_t c = 0; c < 4; ++c) {
                out[c] = fused<Hardware>(b.color[c] - a.color[c], f, a.color[c]);
            }
            return out;
        }
    }
    return stops.back().color;
}

inline Color tinted(const Color& color, const Color& tint) {
    return {color[0] * tint[0], color[1] * tint[1], color[2] * tint[2], color[3] * tint[3]};
}

template <bool Hardware>
[[gnu::always_inline]] inline void render(const Particle* particles, std::size_t count,
                                          const Curve& size, const Gradient& color,
                                          const Color& tint, std::vector<ParticleRender>& output) {
    output.reserve(output.size() + count);
    // A curve or gradient with a single key samples to that key at every age, NaN included.
    const bool constant_size = size.keys.size() <= 1;
    const bool constant_color = color.stops.size() <= 1;
    const float fixed_size = sample_curve<Hardware>(size.keys, 0.0f);
    const Color fixed_color = tinted(sample_gradient<Hardware>(color.stops, 0.0f), tint);
    for (std::size_t i = 0; i < count; ++i) {
        const Particle& p = particles[i];
        // std::max(0, x) is 0 for a NaN x.
        const float life = std::min(1.0f, std::max(0.0f, p.age / p.lifetime));
        output.push_back(ParticleRender{
            .color = constant_color ? fixed_color
                                    : tinted(sample_gradient<Hardware>(color.stops, life), tint),
            .position = p.position,
            .size = constant_size ? fixed_size : sample_curve<Hardware>(size.keys, life),
            .rotation = p.rotation,
            .life = life,
        });
    }
}

}  // namespace

namespace kernel_builds {

bool cpu_has_fma() {
#if MOTE_HAVE_FMA_BUILD
    return __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

std::size_t integrate_portable(Particle* particles, std::size_t count, float dt, Vector step,
                               float damping) {
    return integrate<false>(particles, count, dt, step, damping);
}

MOTE_TARGET_FMA std::size_t integrate_fma(Particle* particles, std::size_t count, float dt,
                                          Vector step, float damping) {
    return integrate<MOTE_HAVE_FMA_BUILD != 0>(particles, count, dt, step, damping);
}

void render_portable(const Particle* particles, std::size_t count, const Curve& size,
                     const Gradient& color, const Color& tint,
                     std::vector<ParticleRender>& output) {
    render<false>(particles, count, size, color, tint, output);
}

MOTE_TARGET_FMA void render_fma(const Particle* particles, std::size_t count, const Curve& size,
                                const Gradient& color, const Color& tint,
                                std::vector<ParticleRender>& output) {
    render<MOTE_HAVE_FMA_BUILD != 0>(particles, count, size, color, tint, output);
}

}  // namespace kernel_builds

std::size_t integrate_particles(Particle* particles, std::size_t count, float dt, Vector step,
                                float damping) {
    if (kernel_builds::cpu_has_fma()) {
        return kernel_builds::integrate_fma(particles, count, dt, step, damping);
    }
    return kernel_builds::integrate_portable(particles, count, dt, step, damping);
}

void render_particles(const Particle* particles, std::size_t count, const Curve& size,
                      const Gradient& color, const Color& tint,
                      std::vector<ParticleRender>& output) {
    if (kernel_builds::cpu_has_fma()) {
        kernel_builds::render_fma(particles, count, size, color, tint, output);
    } else {
        kernel_builds::render_portable(particles, count, size, color, tint, output);
    }
}

}  // namespace brinmote
