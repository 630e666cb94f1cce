#include "src/effect/field_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

// The particles are stepped in blocks: each block's state is copied into one array per
// component, every module runs over the arrays in loops without branches (selects instead),
// which the compiler vectorises, and the results are copied back. Every lane computes what a
// lone particle would, so the bits do not depend on the block or the vector width.
constexpr std::size_t block_size = 64;

struct Lanes {
    float px[block_size], py[block_size], pz[block_size];
    float vx[block_size], vy[block_size], vz[block_size];
    float age[block_size], life[block_size];
    float dt[block_size];  // the step's time for the motion: dt times the speed curve
};

// --- The noise -------------------------------------------------------------------------------

// Coordinates beyond +-2^30 (and NaN) are taken as 0: there a float has no fraction left to be
// smooth with, and the cast to whole cells would overflow.
[[gnu::always_inline]] inline float in_noise_range(float v) {
    constexpr float limit = 1073741824.0f;
    return v > -limit && v < limit ? v : 0.0f;
}

// Whole cells below `v`, for `v` in range.
[[gnu::always_inline]] inline std::int32_t cell_of(float v) {
    const auto i = static_cast<std::int32_t>(v);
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

// +1 or -1 by bit `bit` of `h`.
[[gnu::always_inline]] inline float sign_bit(std::uint32_t h, int bit) {
    return 1.0f - 2.0f * static_cast<float>((h >> bit) & 1u);
}

// The cross product of the gradients of two simplex-noise fields at `q` (one hash per corner
// serves both, each corner's gradient one of the eight diagonals), times `amplitude`, added to
// `c`. Each corner adds (0.5 - d^2)^4 (g . d), which with the radius 0.5 reaches no further
// than the corners' own simplices, so the fields are smooth.
[[gnu::always_inline]] inline void add_octave(float qx, float qy, float qz, std::uint32_t seed,
                                              float amplitude, float& cx, float& cy, float& cz) {
    constexpr float skew = 1.0f / 3.0f;
    constexpr float unskew = 1.0f / 6.0f;
    qx = in_noise_range(qx);
    qy = in_noise_range(qy);
    qz = in_noise_range(qz);
    const float s = (qx + qy + qz) * skew;
    const std::int32_t i = cell_of(in_noise_range(qx + s));
    const std::int32_t j = cell_of(in_noise_range(qy + s));
    const std::int32_t k = cell_of(in_noise_range(qz + s));
    const float fi = static_cast<float>(i);
    const float fj = static_cast<float>(j);
    const float fk = static_cast<float>(k);
    const float t = (fi + fj + fk) * unskew;
    const float x0 = qx - (fi - t);
    const float y0 = qy - (fj - t);
    const float z0 = qz - (fk - t);
    // The simplex of the four: walk from the cell's corner along the largest axis first.
    const bool xy = x0 >= y0;
    const bool yz = y0 >= z0;
    const bool xz = x0 >= z0;
    const std::int32_t i1 = xy && xz ? 1 : 0;
    const std::int32_t j1 = !xy && yz ? 1 : 0;
    const std::int32_t k1 = !xz && !yz ? 1 : 0;
    const std::int32_t i2 = xy || xz ? 1 : 0;
    const std::int32_t j2 = !xy || yz ? 1 : 0;
    const std::int32_t k2 = !(xz && yz) ? 1 : 0;
    float ax = 0.0f, ay = 0.0f, az = 0.0f, bx = 0.0f, by = 0.0f, bz = 0.0f;
    const auto corner = [&](std::int32_t oi, std::int32_t oj, std::int32_t ok, float back) {
        const float dx = x0 - static_cast<float>(oi) + back;
        const float dy = y0 - static_cast<float>(oj) + back;
        const float dz = z0 - static_cast<float>(ok) + back;
        const float reach_raw = 0.5f - (dx * dx + dy * dy + dz * dz);
        const float reach = reach_raw > 0.0f ? reach_raw : 0.0f;
        const std::uint32_t h = corner_hash(i + oi, j + oj, k + ok, seed);
        const float gax = sign_bit(h, 0), gay = sign_bit(h, 1), gaz = sign_bit(h, 2);
        const float gbx = sign_bit(h, 3), gby = sign_bit(h, 4), gbz = sign_bit(h, 5);
        const float r2 = reach * reach;
        const float r4 = r2 * r2;
        const float slope = -8.0f * r2 * reach;
        const float da = (gax * dx + gay * dy + gaz * dz) * slope;
        const float db = (gbx * dx + gby * dy + gbz * dz) * slope;
        ax = ax + (gax * r4 + dx * da);
        ay = ay + (gay * r4 + dy * da);
        az = az + (gaz * r4 + dz * da);
        bx = bx + (gbx * r4 + dx * db);
        by = by + (gby * r4 + dy * db);
        bz = bz + (gbz * r4 + dz * db);
    };
    corner(0, 0, 0, 0.0f);
    corner(i1, j1, k1, unskew);
    corner(i2, j2, k2, 2.0f * unskew);
    corner(1, 1, 1, 3.0f * unskew);
    cx = cx + (ay * bz - az * by) * amplitude;
    cy = cy + (az * bx - ax * bz) * amplitude;
    cz = cz + (ax * by - ay * bx) * amplitude;
}

// Brings the field's root-mean-square size to about 1 for 1, 2 and 3 octaves (measured over
// many points).
constexpr float noise_scale[3] = {513.5f, 457.9f, 445.2f};
constexpr float octave_amplitude[3] = {1.0f, 0.5f, 0.25f};

// The field, neither scaled nor divided, at the noise coordinates of `n` lanes, into `c`: 1 to
// 3 octaves, each twice as fine, half as strong, shifted and seeded apart.
[[gnu::always_inline]] inline void noise_lanes(const float* __restrict qx,
                                               const float* __restrict qy,
                                               const float* __restrict qz, std::size_t n,
                                               std::uint32_t seed, std::uint32_t octaves,
                                               float* __restrict cx, float* __restrict cy,
                                               float* __restrict cz) {
    for (std::size_t i = 0; i < n; ++i) {
        cx[i] = 0.0f;
        cy[i] = 0.0f;
        cz[i] = 0.0f;
    }
    float scale = 1.0f;
    for (std::uint32_t o = 0; o < octaves; ++o) {
        const float offset = static_cast<float>(o) * 17.25f;
        const std::uint32_t octave_seed = seed + o * 0x632be5abu;
        const float amplitude = octave_amplitude[o];
        for (std::size_t i = 0; i < n; ++i) {
            add_octave(qx[i] * scale + offset, qy[i] * scale - offset, qz[i] * scale + offset,
                       octave_seed, amplitude, cx[i], cy[i], cz[i]);
        }
        scale = scale * 2.0f;
    }
}

// --- The modules over a block ------------------------------------------------------------------

// Adds the attractor's and the vortex's acceleration times dt. Both fade as (1 - d^2/r^2)^2
// with the distance d from the attractor, to nothing at the radius. The vortex turns along
// axis x (position - attractor), the right-hand turn.
[[gnu::always_inline]] inline void pull(Lanes& l, std::size_t n, const FieldStep& f) {
    for (std::size_t i = 0; i < n; ++i) {
        const float tx = f.attractor.x - l.px[i];
        const float ty = f.attractor.y - l.py[i];
        const float tz = f.attractor.z - l.pz[i];
        const float d2 = tx * tx + ty * ty + tz * tz;
        const bool inside = d2 < f.radius_squared;
        const float fade = 1.0f - d2 / f.radius_squared;
        const float weight = fade * fade;
        const bool apart = d2 > 0.0f;
        const float ka = f.attractor_gain * weight / std::sqrt(apart ? d2 : 1.0f);
        const float cx = f.axis.z * ty - f.axis.y * tz;
        const float cy = f.axis.x * tz - f.axis.z * tx;
        const float cz = f.axis.y * tx - f.axis.x * ty;
        const float a2 = cx * cx + cy * cy + cz * cz;
        const bool off_axis = a2 > 0.0f;
        const float kv = f.vortex_gain * weight / std::sqrt(off_axis ? a2 : 1.0f);
        float vx = l.vx[i], vy = l.vy[i], vz = l.vz[i];
        const bool pulls = inside && apart;
        vx = pulls ? vx + tx * ka : vx;
        vy = pulls ? vy + ty * ka : vy;
        vz = pulls ? vz + tz * ka : vz;
        const bool turns = inside && off_axis;
        l.vx[i] = turns ? vx + cx * kv : vx;
        l.vy[i] = turns ? vy + cy * kv : vy;
        l.vz[i] = turns ? vz + cz * kv : vz;
    }
}

// Not inlined into the FMA build, which has no use for the instruction here: the compiler
// vectorises these loops for the baseline instruction set but not when AVX is on.
[[gnu::noinline]] void noise(Lanes& l, std::size_t n, const FieldStep& f) {
    float qx[block_size], qy[block_size], qz[block_size];
    float cx[block_size], cy[block_size], cz[block_size];
    for (std::size_t i = 0; i < n; ++i) {
        qx[i] = l.px[i] * f.frequency + f.shift;
        qy[i] = l.py[i] * f.frequency + f.shift;
        qz[i] = l.pz[i] * f.frequency + f.shift;
    }
    noise_lanes(qx, qy, qz, n, f.seed, f.octaves, cx, cy, cz);
    for (std::size_t i = 0; i < n; ++i) {
        l.vx[i] = l.vx[i] + cx[i] * f.noise_gain;
        l.vy[i] = l.vy[i] + cy[i] * f.noise_gain;
        l.vz[i] = l.vz[i] + cz[i] * f.noise_gain;
    }
}

[[gnu::always_inline]] inline void limit_speed(Lanes& l, std::size_t n, const FieldStep& f) {
    const float limit_squared = f.speed_limit * f.speed_limit;
    for (std::size_t i = 0; i < n; ++i) {
        const float vx = l.vx[i], vy = l.vy[i], vz = l.vz[i];
        const float s2 = vx * vx + vy * vy + vz * vz;
        const bool over = s2 > limit_squared;
        const float keep = 1.0f - f.limit_dampen * (1.0f - f.speed_limit / std::sqrt(s2));
        l.vx[i] = over ? vx * keep : vx;
        l.vy[i] = over ? vy * keep : vy;
        l.vz[i] = over ? vz * keep : vz;
    }
}

[[gnu::always_inline]] inline void move(Lanes& l, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        l.px[i] = l.px[i] + l.vx[i] * l.dt[i];
        l.py[i] = l.py[i] + l.vy[i] * l.dt[i];
        l.pz[i] = l.pz[i] + l.vz[i] * l.dt[i];
    }
}

// A particle killed by the plane: no age is below this lifetime.
constexpr float killed = -std::numeric_limits<float>::infinity();

// Moves the particles by velocity * dt against the plane. A path that would end behind it hits
// it where it crosses it, or where a particle already behind it stands.
template <bool Lose, bool Die>
[[gnu::always_inline]] inline void collide(Lanes& l, std::size_t n, const FieldStep& f) {
    const Vector nn = f.normal;
    const float height = f.height;
    const float bounce = f.bounce;
    const float keep_along = f.keep_along;
    const float loss = f.life_loss;
    float behind[block_size];
    for (std::size_t i = 0; i < n; ++i) {
        const float px = l.px[i], py = l.py[i], pz = l.pz[i];
        const float vx = l.vx[i], vy = l.vy[i], vz = l.vz[i];
        const float dt = l.dt[i];
        const float ex = px + vx * dt, ey = py + vy * dt, ez = pz + vz * dt;
        const float after = nn.x * ex + nn.y * ey + nn.z * ez - height;
        const bool hit = after < 0.0f;
        const float before = nn.x * px + nn.y * py + nn.z * pz - height;
        const bool front = before > 0.0f;
        const float used = front ? before / (before - after) : 0.0f;
        const float t = dt * used;
        const float ax = front ? px + vx * t : px - nn.x * before;
        const float ay = front ? py + vy * t : py - nn.y * before;
        const float az = front ? pz + vz * t : pz - nn.z * before;
        // Into the plane: turned back times bounce; already leaving it: kept. Along it:
        // friction.
        const float into = nn.x * vx + nn.y * vy + nn.z * vz;
        const float turned = -into * bounce;
        const float out = turned > into ? turned : into;
        const float bx = (vx - nn.x * into) * keep_along + nn.x * out;
        const float by = (vy - nn.y * into) * keep_along + nn.y * out;
        const float bz = (vz - nn.z * into) * keep_along + nn.z * out;
        const float rest = dt - dt * used;
        const float life = l.life[i];
        float after_hit = life;
        if constexpr (Die) {
            after_hit = killed;
        } else if constexpr (Lose) {
            after_hit = life - (life - l.age[i]) * loss;
        }
        const float rx = ax + bx * rest, ry = ay + by * rest, rz = az + bz * rest;
        l.px[i] = hit ? rx : ex;
        l.py[i] = hit ? ry : ey;
        l.pz[i] = hit ? rz : ez;
        l.vx[i] = hit ? bx : vx;
        l.vy[i] = hit ? by : vy;
        l.vz[i] = hit ? bz : vz;
        l.life[i] = hit ? after_hit : life;
        behind[i] = hit ? nn.x * rx + nn.y * ry + nn.z * rz - height : 0.0f;
    }
    // Rounding may leave one a hair behind: step it out along the normal, further each time.
    for (std::size_t i = 0; i < n; ++i) {
        if (!(behind[i] < 0.0f)) {
            continue;
        }
        Vector p = {l.px[i], l.py[i], l.pz[i]};
        float distance = behind[i];
        float push = -distance;
        for (int k = 0; distance < 0.0f && k < 160; ++k) {
            p = {p.x + nn.x * push, p.y + nn.y * push, p.z + nn.z * push};
            distance = plane_distance(nn, f.height, p);
            push = push * 2.0f;
        }
        l.px[i] = p.x;
        l.py[i] = p.y;
        l.pz[i] = p.z;
    }
}

// Ages every particle, moves it by gravity, wind, drag and the fields, and turns it; a particle
// that dies in the step (its age reaches its lifetime, or the plane kills it) is left with a
// lifetime its age is not below, and moved as if it lived.
template <bool Hardware>
[[gnu::always_inline]] inline void step_all(Particle* particles, std::size_t count,
                                            const ParticleStep& m) {
    const FieldStep& f = m.fields;
    Lanes l;
    for (std::size_t first = 0; first < count; first += block_size) {
        const std::size_t n = count - first < block_size ? count - first : block_size;
        Particle* block = particles + first;
        // The speed and spin curves' factors at the new ages; 1 (the plain step's bits)
        // without curves.
        render_loop::BlockSamples<1> speeds;
        render_loop::BlockSamples<1> spins;
        if (m.curves.any()) {
            alignas(32) float ages[block_size];
            for (std::size_t i = 0; i < n; ++i) {
                const float q = (block[i].age + m.dt) / block[i].lifetime;
                const float at_least_zero = 0.0f < q ? q : 0.0f;  // as the draw records' age
                ages[i] = at_least_zero < 1.0f ? at_least_zero : 1.0f;
            }
            render_loop::sample_or_one<Hardware>(m.curves.speed, ages, n, speeds);
            render_loop::sample_or_one<Hardware>(m.curves.spin, ages, n, spins);
        } else {
            std::fill_n(speeds.value[0], n, 1.0f);
            std::fill_n(spins.value[0], n, 1.0f);
        }
        for (std::size_t i = 0; i < n; ++i) {
            Particle& p = block[i];
            const float age = p.age + m.dt;
            p.age = age;
            p.rotation = fused<Hardware>(p.spin * spins.value[0][i], m.dt, p.rotation);
            l.dt[i] = m.dt * speeds.value[0][i];
            l.px[i] = p.position.x;
            l.py[i] = p.position.y;
            l.pz[i] = p.position.z;
            l.vx[i] = (p.velocity.x + m.step.x) * m.damping;
            l.vy[i] = (p.velocity.y + m.step.y) * m.damping;
            l.vz[i] = (p.velocity.z + m.step.z) * m.damping;
            l.age[i] = age;
            l.life[i] = p.lifetime;
        }
        if (f.pull) {
            pull(l, n, f);
        }
        if (f.noise) {
            noise(l, n, f);
        }
        if (f.limit) {
            limit_speed(l, n, f);
        }
        if (f.collision) {
            const bool lose = f.life_loss > 0.0f;
            if (f.die_on_hit) {
                collide<false, true>(l, n, f);
            } else if (lose) {
                collide<true, false>(l, n, f);
            } else {
                collide<false, false>(l, n, f);
            }
        } else {
            move(l, n);
        }
        for (std::size_t i = 0; i < n; ++i) {
            Particle& p = block[i];
            p.position = {l.px[i], l.py[i], l.pz[i]};
            p.velocity = {l.vx[i], l.vy[i], l.vz[i]};
            p.lifetime = l.life[i];
        }
    }
}

[[gnu::always_inline]] inline bool died(const Particle& p) {
    return !(p.age < p.lifetime);
}

// Steps every particle, then removes the dead by moving the last particle into the gap and
// examining that slot again: as the plain loop removes them, since where a particle ends up
// depends only on which particles died.
template <bool Hardware>
[[gnu::always_inline]] inline std::size_t integrate(Particle* particles, std::size_t count,
                                                    const ParticleStep& m) {
    step_all<Hardware>(particles, count, m);
    std::size_t i = 0;
    while (i < count) {
        if (died(particles[i])) {
            --count;
            particles[i] = particles[count];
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
    step_all<Hardware>(particles, count, m);
    std::size_t dead_count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (died(particles[i])) {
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
        return integrate_particles(particles, count, motion.dt, motion.step, motion.damping,
                                   motion.curves);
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
                                           first, dead, motion.curves);
    }
    if (kernel_builds::cpu_has_fma()) {
        return integrate_marking_fma(particles, count, motion, first, dead);
    }
    return integrate_marking_portable(particles, count, motion, first, dead);
}

Vector curl_noise(Vector q, std::uint32_t seed, std::uint32_t octaves) {
    const std::uint32_t n = octaves < 1 ? 1 : (octaves > 3 ? 3 : octaves);
    Vector c;
    noise_lanes(&q.x, &q.y, &q.z, 1, seed, n, &c.x, &c.y, &c.z);
    return c * noise_scale[n - 1];
}

}  // namespace brinmote
