#include "src/effect/field_kernels.h"

#include <cmath>
#include <cstdint>

#include "src/effect/emitter.h"
#include "src/effect/particle_kernels.h"
#include "src/effect/particle_render_loop.h"

// Like particle_kernels.cpp: the loops are always-inlined templates instantiated in a portable
// build and one for the FMA instruction set, which give the same bits. The fields use only
// +, -, *, / and sqrt, which IEEE rounds the same everywhere, and integer hashing: no tables
// and no library functions, so every build and thread count computes the same bits.

namespace brinmote {
namespace {

using render_loop::fused;
using simple_vectors::Vector;

// --- The noise -------------------------------------------------------------------------------

// Whole noise cells below `v`. Coordinates beyond +-2^30 (and NaN) are taken as 0: there a
// float has no fraction left to be smooth with, and the cast would overflow.
[[gnu::always_inline]] inline std::int32_t cell_of(float& v) {
    constexpr float limit = 1073741824.0f;
    if (!(v > -limit && v < limit)) {
        v = 0.0f;
    }
    auto i = static_cast<std::int32_t>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
}

[[gnu::always_inline]] inline std::uint32_t corner_hash(std::int32_t i, std::int32_t j,
                                                        std::int32_t k, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(i) * 0x8da6b343u ^
                      static_cast<std::uint32_t>(j) * 0xd8163841u ^
                      static_cast<std::uint32_t>(k) * 0xcb1ab31fu ^ seed * 0x9e3779b9u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// One of the eight diagonal directions (+-1, +-1, +-1), by three bits of `h`.
[[gnu::always_inline]] inline Vector corner_gradient(std::uint32_t h) {
    return {(h & 1u) != 0 ? -1.0f : 1.0f, (h & 2u) != 0 ? -1.0f : 1.0f,
            (h & 4u) != 0 ? -1.0f : 1.0f};
}

// Adds the gradients of two simplex-noise fields at `q` (one hash per corner serves both) to
// `ga` and `gb`. Each corner adds (0.5 - d^2)^4 (g . d), which with the
// radius 0.5 reaches no further than the corners' own simplices, so the fields are smooth.
[[gnu::always_inline]] inline void add_simplex_gradients(Vector q, std::uint32_t seed, Vector& ga,
                                                         Vector& gb) {
    constexpr float skew = 1.0f / 3.0f;
    constexpr float unskew = 1.0f / 6.0f;
    const float s = (q.x + q.y + q.z) * skew;
    float sx = q.x + s;
    float sy = q.y + s;
    float sz = q.z + s;
    const std::int32_t i = cell_of(sx);
    const std::int32_t j = cell_of(sy);
    const std::int32_t k = cell_of(sz);
    const float fi = static_cast<float>(i);
    const float fj = static_cast<float>(j);
    const float fk = static_cast<float>(k);
    const float t = (fi + fj + fk) * unskew;
    const Vector d0 = {q.x - (fi - t), q.y - (fj - t), q.z - (fk - t)};
    // The simplex of the four: walk from the cell's corner along the largest axis first.
    const bool xy = d0.x >= d0.y;
    const bool yz = d0.y >= d0.z;
    const bool xz = d0.x >= d0.z;
    const std::int32_t i1 = xy && xz ? 1 : 0;
    const std::int32_t j1 = !xy && yz ? 1 : 0;
    const std::int32_t k1 = !xz && !yz ? 1 : 0;
    const std::int32_t i2 = xy || xz ? 1 : 0;
    const std::int32_t j2 = !xy || yz ? 1 : 0;
    const std::int32_t k2 = !(xz && yz) ? 1 : 0;
    const std::int32_t offsets[4][3] = {{0, 0, 0}, {i1, j1, k1}, {i2, j2, k2}, {1, 1, 1}};
    for (int c = 0; c < 4; ++c) {
        const float back = static_cast<float>(c) * unskew;
        const Vector d = {d0.x - static_cast<float>(offsets[c][0]) + back,
                          d0.y - static_cast<float>(offsets[c][1]) + back,
                          d0.z - static_cast<float>(offsets[c][2]) + back};
        const float reach = 0.5f - (d.x * d.x + d.y * d.y + d.z * d.z);
        if (!(reach > 0.0f)) {
            continue;
        }
        const std::uint32_t h =
            corner_hash(i + offsets[c][0], j + offsets[c][1], k + offsets[c][2], seed);
        const Vector a = corner_gradient(h);
        const Vector b = corner_gradient(h >> 3);
        const float r2 = reach * reach;
        const float r4 = r2 * r2;
        const float slope = -8.0f * r2 * reach;
        const float da = (a.x * d.x + a.y * d.y + a.z * d.z) * slope;
        const float db = (b.x * d.x + b.y * d.y + b.z * d.z) * slope;
        ga.x = ga.x + (a.x * r4 + d.x * da);
        ga.y = ga.y + (a.y * r4 + d.y * da);
        ga.z = ga.z + (a.z * r4 + d.z * da);
        gb.x = gb.x + (b.x * r4 + d.x * db);
        gb.y = gb.y + (b.y * r4 + d.y * db);
        gb.z = gb.z + (b.z * r4 + d.z * db);
    }
}

// Brings the field's root-mean-square size to about 1 for 1, 2 and 3 octaves (measured over
// many points).
constexpr float noise_scale[3] = {513.5f, 457.9f, 445.2f};
constexpr float octave_amplitude[3] = {1.0f, 0.5f, 0.25f};

// The field at `q` for 1 to 3 octaves, each twice as fine, half as strong, shifted and seeded
// apart; neither scaled nor divided by the amplitudes' sum.
[[gnu::always_inline]] inline Vector noise_field(Vector q, std::uint32_t seed,
                                                 std::uint32_t octaves) {
    Vector total;
    float scale = 1.0f;
    for (std::uint32_t o = 0; o < octaves; ++o) {
        const float offset = static_cast<float>(o) * 17.25f;
        const Vector at = {q.x * scale + offset, q.y * scale - offset, q.z * scale + offset};
        Vector ga;
        Vector gb;
        add_simplex_gradients(at, seed + o * 0x632be5abu, ga, gb);
        const float amplitude = octave_amplitude[o];
        total.x = total.x + (ga.y * gb.z - ga.z * gb.y) * amplitude;
        total.y = total.y + (ga.z * gb.x - ga.x * gb.z) * amplitude;
        total.z = total.z + (ga.x * gb.y - ga.y * gb.x) * amplitude;
        scale = scale * 2.0f;
    }
    return total;
}

// --- One particle's step ---------------------------------------------------------------------

// Adds the attractor's and the vortex's acceleration times dt. Both fade as (1 - d^2/r^2)^2
// with the distance d from the attractor, to nothing at the radius.
[[gnu::always_inline]] inline void pull(Particle& p, const FieldStep& f) {
    const Vector to = {f.attractor.x - p.position.x, f.attractor.y - p.position.y,
                       f.attractor.z - p.position.z};
    const float d2 = to.x * to.x + to.y * to.y + to.z * to.z;
    if (!(d2 < f.radius_squared)) {
        return;
    }
    const float fade = 1.0f - d2 / f.radius_squared;
    const float weight = fade * fade;
    if (d2 > 0.0f) {
        const float k = f.attractor_gain * weight / std::sqrt(d2);
        p.velocity.x = p.velocity.x + to.x * k;
        p.velocity.y = p.velocity.y + to.y * k;
        p.velocity.z = p.velocity.z + to.z * k;
    }
    // Around the axis: along axis x (position - attractor), the right-hand turn.
    const Vector around = {f.axis.z * to.y - f.axis.y * to.z, f.axis.x * to.z - f.axis.z * to.x,
                           f.axis.y * to.x - f.axis.x * to.y};
    const float a2 = around.x * around.x + around.y * around.y + around.z * around.z;
    if (a2 > 0.0f) {
        const float k = f.vortex_gain * weight / std::sqrt(a2);
        p.velocity.x = p.velocity.x + around.x * k;
        p.velocity.y = p.velocity.y + around.y * k;
        p.velocity.z = p.velocity.z + around.z * k;
    }
}

[[gnu::always_inline]] inline void limit_speed(Particle& p, const FieldStep& f) {
    const Vector v = p.velocity;
    const float s2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(s2 > f.speed_limit * f.speed_limit)) {
        return;
    }
    const float keep = 1.0f - f.limit_dampen * (1.0f - f.speed_limit / std::sqrt(s2));
    p.velocity = {v.x * keep, v.y * keep, v.z * keep};
}

// Moves the particle by velocity * dt against the plane; false when it dies on it.
[[gnu::always_inline]] inline bool move_colliding(Particle& p, float dt, const FieldStep& f) {
    const Vector n = f.normal;
    const Vector v = p.velocity;
    const Vector end = {p.position.x + v.x * dt, p.position.y + v.y * dt, p.position.z + v.z * dt};
    const float after = plane_distance(n, f.height, end);
    if (!(after < 0.0f)) {
        p.position = end;
        return true;
    }
    // The hit: where the path crosses the plane, or where a particle behind it stands.
    const float before = plane_distance(n, f.height, p.position);
    float used = 0.0f;  // the part of the step before the hit
    Vector at;
    if (before > 0.0f) {
        used = before / (before - after);
        const float t = dt * used;
        at = {p.position.x + v.x * t, p.position.y + v.y * t, p.position.z + v.z * t};
    } else {
        at = {p.position.x - n.x * before, p.position.y - n.y * before,
              p.position.z - n.z * before};
    }
    if (f.die_on_hit) {
        return false;
    }
    if (f.life_loss > 0.0f) {
        p.lifetime = p.lifetime - (p.lifetime - p.age) * f.life_loss;
        if (!(p.age < p.lifetime)) {
            return false;
        }
    }
    // Into the plane: turned back times bounce; already leaving it: kept. Along it: friction.
    const float into = n.x * v.x + n.y * v.y + n.z * v.z;
    const float turned = -into * f.bounce;
    const float out = turned > into ? turned : into;
    const Vector along = {v.x - n.x * into, v.y - n.y * into, v.z - n.z * into};
    p.velocity = {along.x * f.keep_along + n.x * out, along.y * f.keep_along + n.y * out,
                  along.z * f.keep_along + n.z * out};
    const float rest = dt - dt * used;
    p.position = {at.x + p.velocity.x * rest, at.y + p.velocity.y * rest,
                  at.z + p.velocity.z * rest};
    // Rounding may leave it a hair behind: step out along the normal, further each time.
    float behind = plane_distance(n, f.height, p.position);
    float push = -behind;
    for (int k = 0; behind < 0.0f && k < 160; ++k) {
        p.position = {p.position.x + n.x * push, p.position.y + n.y * push,
                      p.position.z + n.z * push};
        behind = plane_distance(n, f.height, p.position);
        push = push * 2.0f;
    }
    return true;
}

// One living particle's step with the fields; false when it dies in it.
template <bool Hardware>
[[gnu::always_inline]] inline bool advance_in_fields(Particle& p, float age,
                                                     const ParticleStep& m) {
    const FieldStep& f = m.fields;
    p.age = age;
    p.velocity.x = (p.velocity.x + m.step.x) * m.damping;
    p.velocity.y = (p.velocity.y + m.step.y) * m.damping;
    p.velocity.z = (p.velocity.z + m.step.z) * m.damping;
    if (f.pull) {
        pull(p, f);
    }
    if (f.noise) {
        const Vector q = {p.position.x * f.frequency + f.shift,
                          p.position.y * f.frequency + f.shift,
                          p.position.z * f.frequency + f.shift};
        const Vector field = noise_field(q, f.seed, f.octaves);
        p.velocity.x = p.velocity.x + field.x * f.noise_gain;
        p.velocity.y = p.velocity.y + field.y * f.noise_gain;
        p.velocity.z = p.velocity.z + field.z * f.noise_gain;
    }
    if (f.limit) {
        limit_speed(p, f);
    }
    if (f.collision) {
        if (!move_colliding(p, m.dt, f)) {
            return false;
        }
    } else {
        p.position.x = p.position.x + p.velocity.x * m.dt;
        p.position.y = p.position.y + p.velocity.y * m.dt;
        p.position.z = p.position.z + p.velocity.z * m.dt;
    }
    p.rotation = fused<Hardware>(p.spin, m.dt, p.rotation);
    return true;
}

template <bool Hardware>
[[gnu::always_inline]] inline std::size_t integrate(Particle* particles, std::size_t count,
                                                    const ParticleStep& m) {
    std::size_t i = 0;
    while (i < count) {
        Particle& p = particles[i];
        const float age = p.age + m.dt;
        if (!(age < p.lifetime) || !advance_in_fields<Hardware>(p, age, m)) {
            --count;
            p = particles[count];
            continue;
        }
        ++i;
    }
    return count;
}

template <bool Hardware>
[[gnu::always_inline]] inline std::size_t integrate_marking(Particle* particles, std::size_t count,
                                                            const ParticleStep& m,
                                                            std::size_t first, std::size_t* dead) {
    std::size_t dead_count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Particle& p = particles[i];
        const float age = p.age + m.dt;
        if (!(age < p.lifetime) || !advance_in_fields<Hardware>(p, age, m)) {
            dead[dead_count++] = first + i;
        }
    }
    return dead_count;
}

std::size_t integrate_portable(Particle* particles, std::size_t count, const ParticleStep& m) {
    return integrate<false>(particles, count, m);
}

MOTE_TARGET_FMA std::size_t integrate_fma(Particle* particles, std::size_t count,
                                          const ParticleStep& m) {
    return integrate<MOTE_HAVE_FMA_BUILD != 0>(particles, count, m);
}

std::size_t integrate_marking_portable(Particle* particles, std::size_t count,
                                       const ParticleStep& m, std::size_t first,
                                       std::size_t* dead) {
    return integrate_marking<false>(particles, count, m, first, dead);
}

MOTE_TARGET_FMA std::size_t integrate_marking_fma(Particle* particles, std::size_t count,
                                                  const ParticleStep& m, std::size_t first,
                                                  std::size_t* dead) {
    return integrate_marking<MOTE_HAVE_FMA_BUILD != 0>(particles, count, m, first, dead);
}

Vector unit_or(Vector v, Vector fallback) {
    const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(l2 > 0.0f) || !std::isfinite(l2)) {
        return fallback;
    }
    const float l = std::sqrt(l2);
    return {v.x / l, v.y / l, v.z / l};
}

float unit_range(float v) {
    return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);  // NaN: 0
}

}  // namespace

FieldStep field_step(const ParticleEffect& effect, float dt, float time, Vector position) {
    FieldStep f;
    const NoiseModule& noise = effect.noise;
    if (noise.enabled && noise.strength != 0.0f) {
        f.noise = true;
        f.octaves = noise.octaves < 1 ? 1 : (noise.octaves > 3 ? 3 : noise.octaves);
        f.noise_gain = noise.strength * dt * noise_scale[f.octaves - 1];
        f.frequency = noise.frequency;
        f.shift = noise.scroll * time;
        f.seed = noise.seed;
    }
    const ForcesModule& forces = effect.forces;
    if (forces.enabled) {
        f.pull = (forces.attractor_strength != 0.0f || forces.vortex_strength != 0.0f) &&
                 forces.attractor_radius > 0.0f;
        f.attractor = position + forces.attractor;
        f.attractor_gain = forces.attractor_strength * dt;
        f.vortex_gain = forces.vortex_strength * dt;
        f.radius_squared = forces.attractor_radius * forces.attractor_radius;
        f.axis = unit_or(forces.vortex_axis, {0.0f, 1.0f, 0.0f});
        f.limit = forces.speed_limit > 0.0f;
        f.speed_limit = forces.speed_limit;
        f.limit_dampen = unit_range(forces.limit_dampen);
    }
    const CollisionModule& collision = effect.collision;
    if (collision.enabled) {
        f.collision = true;
        f.normal = unit_or(collision.normal, {0.0f, 1.0f, 0.0f});
        f.height = collision.height;
        f.bounce = unit_range(collision.bounce);
        f.keep_along = 1.0f - unit_range(collision.friction);
        f.life_loss = unit_range(collision.life_loss);
        f.die_on_hit = collision.die_on_hit;
    }
    f.any = f.noise || f.pull || f.limit || f.collision;
    return f;
}

std::size_t integrate_step(Particle* particles, std::size_t count, const ParticleStep& motion) {
    if (!motion.fields.any) {
        return integrate_particles(particles, count, motion.dt, motion.step, motion.damping);
    }
    if (kernel_builds::cpu_has_fma()) {
        return integrate_fma(particles, count, motion);
    }
    return integrate_portable(particles, count, motion);
}

std::size_t integrate_step_marking(Particle* particles, std::size_t count,
                                   const ParticleStep& motion, std::size_t first,
                                   std::size_t* dead) {
    if (!motion.fields.any) {
        return integrate_particles_marking(particles, count, motion.dt, motion.step, motion.damping,
                                           first, dead);
    }
    if (kernel_builds::cpu_has_fma()) {
        return integrate_marking_fma(particles, count, motion, first, dead);
    }
    return integrate_marking_portable(particles, count, motion, first, dead);
}

Vector curl_noise(Vector q, std::uint32_t seed, std::uint32_t octaves) {
    const std::uint32_t n = octaves < 1 ? 1 : (octaves > 3 ? 3 : octaves);
    const Vector field = noise_field(q, seed, n);
    return field * noise_scale[n - 1];
}

}  // namespace brinmote
