// The noise, forces and collision modules in the update: one particle at a known place and
// speed, stepped once, against the formula; the noise field's own properties; and a run with
// every module on whose bits are fixed for every build.

#include "src/effect/field_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "src/effect/emitter.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

struct Stepped {
    std::vector<Particle> particles;  // the survivors
};

// Steps `start` once by `dt` under `effect`'s modules, the emitter at the origin at time `time`,
// with `step` (gravity and wind times dt) and no drag.
Stepped step_once(const ParticleEffect& effect, Particle start, float dt, Vector step = {},
                  float time = 0.0f) {
    ParticleStep motion;
    motion.dt = dt;
    motion.step = step;
    motion.damping = 1.0f;
    motion.fields = field_step(effect, dt, time, {});
    Stepped out;
    out.particles = {start};
    out.particles.resize(integrate_step(out.particles.data(), 1, motion));
    // The threads' loop leaves the same particle, or marks it dead.
    std::vector<Particle> marked = {start};
    std::size_t dead_index = 99;
    const std::size_t dead = integrate_step_marking(marked.data(), 1, motion, 0, &dead_index);
    EXPECT_EQ(dead, 1u - out.particles.size());
    if (dead == 0) {
        EXPECT_EQ(std::memcmp(marked.data(), out.particles.data(), sizeof(Particle)), 0);
    } else {
        EXPECT_EQ(dead_index, 0u);
    }
    return out;
}

Particle at(Vector position, Vector velocity, float age = 0.0f, float lifetime = 100.0f) {
    return {.position = position, .velocity = velocity, .age = age, .lifetime = lifetime};
}

struct Case {
    std::string name;
    ParticleEffect effect;
    Particle start;
    float dt = 0.5f;
    Vector step;
    bool survives = true;
    Vector position;  // after the step
    Vector velocity;
    float lifetime = 100.0f;
};

ParticleEffect forces(float attract, float vortex, Vector axis = {0.0f, 1.0f, 0.0f}) {
    ParticleEffect e;
    e.forces = {.enabled = true,
                .attractor = {},
                .attractor_strength = attract,
                .attractor_radius = 2.0f,
                .vortex_strength = vortex,
                .vortex_axis = axis};
    return e;
}

ParticleEffect limited(float limit, float dampen) {
    ParticleEffect e;
    e.forces.enabled = true;
    e.forces.speed_limit = limit;
    e.forces.limit_dampen = dampen;
    return e;
}

ParticleEffect ground(float bounce, float friction, float life_loss = 0.0f, bool die = false,
                      float height = 0.0f) {
    ParticleEffect e;
    e.collision = {.enabled = true,
                   .height = height,
                   .bounce = bounce,
                   .friction = friction,
                   .life_loss = life_loss,
                   .die_on_hit = die};
    return e;
}

// Values chosen so that every step of the formula is exact: the comparisons are bit for bit.
TEST(FieldKernels, OneStepMatchesTheFormula) {
    const Case cases[] = {
        // Pull: strength * dt * (1 - d^2/r^2)^2 towards the point; d 1, r 2: weight 0.5625.
        {"attractor pulls",
         forces(4.0f, 0.0f),
         at({1, 0, 0}, {}),
         0.5f,
         {},
         true,
         {0.4375f, 0, 0},
         {-1.125f, 0, 0}},
        {"negative strength repels",
         forces(-4.0f, 0.0f),
         at({1, 0, 0}, {}),
         0.5f,
         {},
         true,
         {1.5625f, 0, 0},
         {1.125f, 0, 0}},
        {"nothing beyond the radius",
         forces(4.0f, 3.0f),
         at({0, 3, 0}, {1, 0, 0}),
         0.5f,
         {},
         true,
         {0.5f, 3, 0},
         {1, 0, 0}},
        // Around +Y, counter-clockwise seen from above: at +X towards -Z.
        {"vortex turns around the axis",
         forces(0.0f, 2.0f),
         at({1, 0, 0}, {}),
         0.5f,
         {},
         true,
         {1, 0, -0.28125f},
         {0, 0, -0.5625f}},
        {"negative vortex turns the other way",
         forces(0.0f, -2.0f),
         at({1, 0, 0}, {}),
         0.5f,
         {},
         true,
         {1, 0, 0.28125f},
         {0, 0, 0.5625f}},
        {"vortex axis of any length",
         forces(0.0f, 2.0f, {0, 0, 8}),
         at({1, 0, 0}, {}),
         0.5f,
         {},
         true,
         {1, 0.28125f, 0},
         {0, 0.5625f, 0}},
        {"vortex ignores the distance along its axis",
         forces(0.0f, 2.0f),
         at({0, 1, 0}, {}),
         0.5f,
         {},
         true,
         {0, 1, 0},
         {0, 0, 0}},
        // Speed limit: keep 1 - dampen * (1 - limit / speed).
        {"speed limit",
         limited(2.5f, 1.0f),
         at({}, {3, 4, 0}),
         0.5f,
         {},
         true,
         {0.75f, 1, 0},
         {1.5f, 2, 0}},
        {"speed limit dampened",
         limited(2.5f, 0.5f),
         at({}, {3, 4, 0}),
         0.5f,
         {},
         true,
         {1.125f, 1.5f, 0},
         {2.25f, 3, 0}},
        {"slower than the limit",
         limited(6.0f, 1.0f),
         at({}, {3, 4, 0}),
         0.5f,
         {},
         true,
         {1.5f, 2, 0},
         {3, 4, 0}},
        // Collision: crosses at half the step, leaves with (2 * 0.75, 4 * 0.5).
        {"bounce and friction",
         ground(0.5f, 0.25f),
         at({0, 1, 0}, {2, -4, 0}),
         0.5f,
         {},
         true,
         {0.875f, 0.5f, 0},
         {1.5f, 2, 0}},
        {"full bounce off a raised plane",
         ground(1.0f, 0.0f, 0.0f, false, 2.0f),
         at({0, 3, 0}, {0, -4, 0}),
         0.5f,
         {},
         true,
         {0, 3, 0},
         {0, 4, 0}},
        {"no collision in front of the plane",
         ground(1.0f, 0.0f),
         at({0, 3, 0}, {0, -4, 0}),
         0.5f,
         {},
         true,
         {0, 1, 0},
         {0, -4, 0}},
        {"resting on the ground with friction 1",
         ground(0.0f, 1.0f),
         at({0, 0, 0}, {2, 0, 0}),
         0.5f,
         {0, -5, 0},
         true,
         {0, 0, 0},
         {0, 0, 0}},
        {"starting behind the plane: put on it",
         ground(0.0f, 0.0f),
         at({0, -1, 0}, {1, 0, 0}),
         0.5f,
         {},
         true,
         {0.5f, 0, 0},
         {1, 0, 0}},
        {"leaving from behind keeps its speed out",
         ground(0.5f, 0.0f),
         at({0, -3, 0}, {0, 2, 0}),
         0.5f,
         {},
         true,
         {0, 1, 0},
         {0, 2, 0}},
        {"die on hit",
         ground(0.5f, 0.0f, 0.0f, true),
         at({0, 1, 0}, {0, -4, 0}),
         0.5f,
         {},
         false,
         {},
         {}},
        // Life loss: age 1 after the step, lifetime 5: loses half of the 4 left.
        {"life loss",
         ground(0.0f, 0.0f, 0.5f),
         at({0, 1, 0}, {0, -4, 0}, 0.5f, 5.0f),
         0.5f,
         {},
         true,
         {0, 0, 0},
         {0, 0, 0},
         3.0f},
        {"life loss of all that is left",
         ground(0.0f, 0.0f, 1.0f),
         at({0, 1, 0}, {0, -4, 0}, 0.5f, 5.0f),
         0.5f,
         {},
         false,
         {},
         {}},
        {"off modules change nothing",
         ParticleEffect{},
         at({1, 2, 3}, {4, 5, 6}),
         0.5f,
         {0, -1, 0},
         true,
         {3, 4, 6},
         {4, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Stepped out = step_once(c.effect, c.start, c.dt, c.step);
        ASSERT_EQ(out.particles.size(), c.survives ? 1u : 0u);
        if (!c.survives) {
            continue;
        }
        const Particle& p = out.particles[0];
        EXPECT_EQ(p.position, c.position);
        EXPECT_EQ(p.velocity, c.velocity);
        EXPECT_EQ(p.age, c.start.age + c.dt);
        EXPECT_EQ(p.lifetime, c.lifetime);
    }
}

// However fast and at whatever angle, a particle ends the step on the free side of the plane:
// the crossing is solved within the step.
TEST(FieldKernels, FastParticlesNeverEndBehindThePlane) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    const Vector normals[] = {{0, 1, 0}, {1, 1, 0}, {0.3f, 1, -0.7f}, {-1, 0.01f, 0}, {0, 0, 1}};
    for (const Vector normal : normals) {
        for (const float bounce : {0.0f, 0.5f, 1.0f}) {
            ParticleEffect e = ground(bounce, 0.3f);
            e.collision.normal = normal;
            e.collision.height = 1.5f;
            const FieldStep f = field_step(e, 1.0f / 60.0f, 0.0f, {});
            for (int i = 0; i < 2000; ++i) {
                const float speed = i % 2 == 0 ? 1e5f : 50.0f;
                Vector p = {any(random) * 10.0f, any(random) * 10.0f, any(random) * 10.0f};
                // On the free side, moving towards the plane.
                const float d = plane_distance(f.normal, f.height, p);
                if (d < 0.0f) {
                    p = p - f.normal * (2.0f * d);
                }
                const Vector v =
                    Vector{any(random), any(random), any(random)} * speed - f.normal * speed;
                const Stepped out = step_once(e, at(p, v), 1.0f / 60.0f);
                ASSERT_EQ(out.particles.size(), 1u);
                ASSERT_GE(plane_distance(f.normal, f.height, out.particles[0].position), 0.0f)
                    << "normal " << normal.x << " " << normal.y << " " << normal.z << ", " << i;
            }
        }
    }
    // Straight down at 1000 units per second from 1 above: without the plane it would end
    // 15 below; with it, it stops on it.
    const Stepped out = step_once(ground(0.0f, 0.0f), at({0, 1, 0}, {0, -1000, 0}), 1.0f / 60.0f);
    ASSERT_EQ(out.particles.size(), 1u);
    EXPECT_GE(out.particles[0].position.y, 0.0f);
    EXPECT_LT(out.particles[0].position.y, 1e-6f);
    EXPECT_EQ(out.particles[0].velocity, (Vector{0, 0, 0}));
}

TEST(FieldKernels, NoiseAddsItsFieldTimesStrengthAndStep) {
    ParticleEffect e;
    e.noise = {.enabled = true, .strength = 3.0f, .frequency = 0.5f, .scroll = 2.0f, .seed = 5};
    const Vector p = {0.25f, 1.5f, -2.0f};
    const float time = 0.75f;  // scroll 2: the field has moved 1.5 cells along each axis
    const Stepped out = step_once(e, at(p, {1, 0, 0}), 0.25f, {}, time);
    ASSERT_EQ(out.particles.size(), 1u);
    const Vector field =
        curl_noise({p.x * 0.5f + 1.5f, p.y * 0.5f + 1.5f, p.z * 0.5f + 1.5f}, 5, 1);
    ASSERT_GT(simple_vectors::length(field), 0.01f);
    const Vector expected_v = Vector{1, 0, 0} + field * (3.0f * 0.25f);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(out.particles[0].velocity[i], expected_v[i], 1e-5f);
        EXPECT_NEAR(out.particles[0].position[i], p[i] + expected_v[i] * 0.25f, 1e-5f);
    }
}

// The field is smooth, divergence-free (no sources or sinks, so particles swirl rather than
// bunch), about 1 in size for each octave count, and another seed or octave count is another
// field.
TEST(FieldKernels, NoiseFieldIsSmoothAndDivergenceFree) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> any(-40.0f, 40.0f);
    for (std::uint32_t octaves = 1; octaves <= 3; ++octaves) {
        SCOPED_TRACE(octaves);
        double divergence = 0.0;
        double slope = 0.0;
        double squares = 0.0;
        const int points = 3000;
        const float h = 1e-2f;
        for (int i = 0; i < points; ++i) {
            const Vector q = {any(random), any(random), any(random)};
            const auto f = [&](float dx, float dy, float dz) {
                return curl_noise({q.x + dx, q.y + dy, q.z + dz}, 8, octaves);
            };
            const Vector here = f(0, 0, 0);
            squares += here * here;
            const double dx = f(h, 0, 0).x - f(-h, 0, 0).x;
            const double dy = f(0, h, 0).y - f(0, -h, 0).y;
            const double dz = f(0, 0, h).z - f(0, 0, -h).z;
            divergence += std::fabs(dx + dy + dz) / (2 * h);
            slope += (std::fabs(dx) + std::fabs(dy) + std::fabs(dz)) / (2 * h);
            // Smooth: a step of a thousandth of a cell changes it by little.
            ASSERT_LT(simple_vectors::length(f(1e-3f, 1e-3f, 1e-3f) - here), 0.2f) << i;
        }
        EXPECT_LT(divergence, slope * 0.02);
        const double rms = std::sqrt(squares / points);
        EXPECT_GT(rms, 0.8);
        EXPECT_LT(rms, 1.25);
    }
    const Vector q = {0.3f, 0.7f, 1.9f};
    EXPECT_NE(curl_noise(q, 1, 1), curl_noise(q, 2, 1));
    EXPECT_NE(curl_noise(q, 1, 1), curl_noise(q, 1, 2));
    EXPECT_EQ(curl_noise(q, 1, 3), curl_noise(q, 1, 3));
    // Coordinates past where a float has a fraction give a finite value, not a crash.
    const Vector far = curl_noise({3e9f, -1e30f, std::nanf("")}, 1, 3);
    EXPECT_TRUE(std::isfinite(far.x) && std::isfinite(far.y) && std::isfinite(far.z));
}

// The attractor stands relative to the layer's emitter: a layer offset by 2 along X with its
// attractor 1 further pulls its particle, born at the emitter, towards X = 3.
TEST(FieldKernels, AttractorIsRelativeToTheLayer) {
    LayeredEffect effect;
    EffectLayer& layer = effect.layers.front();
    layer.name = "pulled";
    layer.offset = {2.0f, 0.0f, 0.0f};
    layer.emitter.burst = 1;
    layer.emitter.lifetime_min = layer.emitter.lifetime_max = 10.0f;
    layer.emitter.forces = {.enabled = true,
                            .attractor = {1.0f, 0.0f, 0.0f},
                            .attractor_strength = 4.0f,
                            .attractor_radius = 2.0f};
    ParticleSystem system;
    system.register_effect("e", effect);
    system.spawn("e", {});
    system.update(0.5f);
    ASSERT_EQ(system.live_particles(), 1u);
    const Particle& p = system.emitters[0].emitter.particles[0];
    EXPECT_EQ(p.velocity, (Vector{1.125f, 0, 0}));
    EXPECT_EQ(p.position, (Vector{2.5625f, 0, 0}));
}

// Every module on in a run of several emitters: the particles' bits after the run are fixed.
// The same number in the sanitizer, debug and optimised builds and on every thread count
// shows that no build computes the fields differently.
// The speed and spin curves scale the motion as they do without a module on: a plane far below
// changes nothing, so the step gives the curved step's bits.
TEST(FieldKernels, TheSpeedAndSpinCurvesScaleTheStepWithAModuleOn) {
    const Curve half = Curve::linear(0.5f, 0.5f);
    const Curve twice = Curve::linear(2.0f, 2.0f);
    ParticleStep motion;
    motion.dt = 0.5f;
    motion.step = {0.0f, -1.0f, 0.0f};
    motion.damping = 1.0f;
    motion.curves = {.speed = &half, .spin = &twice};
    Particle start = at({0, 1, 0}, {2, 0, 0});
    start.spin = 1.0f;

    std::vector<Particle> plain = {start};
    ASSERT_EQ(integrate_step(plain.data(), 1, motion), 1u);
    motion.fields = field_step(ground(0.0f, 0.0f, 0.0f, false, -100.0f), motion.dt, 0.0f, {});
    ASSERT_TRUE(motion.fields.any);
    std::vector<Particle> fielded = {start};
    ASSERT_EQ(integrate_step(fielded.data(), 1, motion), 1u);

    // Half the distance the velocity (2, -1, 0) covers in 0.5 s, twice the turn.
    EXPECT_EQ(fielded[0].position, (Vector{0.5f, 0.75f, 0.0f}));
    EXPECT_EQ(fielded[0].velocity, (Vector{2.0f, -1.0f, 0.0f}));
    EXPECT_EQ(fielded[0].rotation, 1.0f);
    EXPECT_EQ(std::memcmp(&fielded[0], &plain[0], sizeof(Particle)), 0);
}

TEST(FieldKernels, RunWithEveryModuleGivesTheSameBitsInEveryBuild) {
    LayeredEffect effect;
    effect.layers.resize(2);
    for (std::size_t k = 0; k < 2; ++k) {
        ParticleEffect& e = effect.layers[k].emitter;
        effect.layers[k].name = k == 0 ? "swirl" : "rain";
        e.rate = 400.0f;
        e.max_particles = 2000;
        e.shape = {EmitterShape::Sphere{1.5f}};
        e.speed_min = 1.0f;
        e.speed_max = 6.0f;
        e.lifetime_min = 0.5f;
        e.lifetime_max = 3.0f;
        e.spin_max = 2.0f;
        e.gravity = {0.0f, -9.8f, 0.0f};
        e.drag = 0.3f;
        e.noise = {.enabled = true,
                   .strength = 4.0f,
                   .frequency = 0.7f,
                   .scroll = 0.5f,
                   .octaves = static_cast<std::uint32_t>(2 + k),
                   .seed = 3};
        e.forces = {.enabled = true,
                    .attractor = {0.5f, 1.0f, 0.0f},
                    .attractor_strength = 6.0f,
                    .attractor_radius = 3.0f,
                    .vortex_strength = 5.0f,
                    .vortex_axis = {0.2f, 1.0f, 0.1f},
                    .speed_limit = 7.0f,
                    .limit_dampen = 0.6f};
        e.collision = {.enabled = true,
                       .height = -0.5f,
                       .normal = {0.1f, 1.0f, -0.05f},
                       .bounce = 0.6f,
                       .friction = 0.2f,
                       .life_loss = 0.1f,
                       .die_on_hit = k == 1};
    }
    for (const std::size_t threads : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        ParticleSystem system;
        ParticleThreads workers(threads);
        workers.parallel_from = 0;
        workers.adaptive = false;
        system.register_effect("e", effect);
        system.spawn("e", {});
        system.spawn("e", {1.0f, 0.5f, -2.0f});
        for (int step = 0; step < 120; ++step) {
            system.set_emitter_motion(1, {static_cast<float>(step) * 0.01f, 0.0f, 0.0f}, {});
            system.update(1.0f / 60.0f, workers);
        }
        // FNV-1a over every particle's motion: the bytes before its birth-drawn look (scale,
        // tint), which this effect leaves at their defaults.
        std::uint64_t hash = 1469598103934665603u;
        std::size_t count = 0;
        for (const ActiveEmitter& running : system.emitters) {
            for (const Particle& particle : running.emitter.particles) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(&particle);
                for (std::size_t i = 0; i < offsetof(Particle, scale); ++i) {
                    hash = (hash ^ bytes[i]) * 1099511628211u;
                }
            }
            count += running.emitter.particles.size();
        }
        EXPECT_GT(count, 500u);
        EXPECT_EQ(hash, 7866734781564714390u) << "particles " << count;
    }
}

}  // namespace
}  // namespace brinmote
