// The threaded simulation against the single-threaded one: the worker pool, the split of the
// per-particle loops into ranges, and whole systems stepped side by side for several numbers
// of threads, compared bit for bit.

#include "src/effect/particle_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "src/effect/particle_kernels.h"
#include "src/effect/particle_system.h"
#include "src/effect/split_choice.h"
#include "src/effect/worker_pool.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

// 1 leaves the caller alone, 3 gives uneven splits, and 8 is more than some lists have items, so
// empty slices come up as well.
constexpr std::size_t thread_counts[] = {1, 2, 3, 8};

// Stricter than comparing floats: 0.0 and -0.0 differ here, while a NaN equals another with the
// same bits. Padding bytes would be compared too, so T should have none. The empty case is handled
// apart because data() may then be null, which memcmp must not be given.
template <typename T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// The counters are plain ints: thread k writes only slot k, and the caller reads them after run
// has returned. That holds only if run hands out each index once and makes the threads' writes
// visible before it returns. Running 200 jobs on one pool also catches a thread that misses a job
// or runs one twice.
TEST(WorkerPool, EveryThreadRunsEachJobOnceAndTheCallerSeesItsWrites) {
    for (const std::size_t threads : thread_counts) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        ASSERT_EQ(pool.size(), threads);
        std::vector<int> runs(threads, 0);
        std::vector<int> last_job(threads, -1);
        for (int job_number = 0; job_number < 200; ++job_number) {
            auto job = [&](std::size_t k) {
                ++runs[k];
                last_job[k] = job_number;
            };
            pool.run(job);
            for (std::size_t k = 0; k < threads; ++k) {
                ASSERT_EQ(runs[k], job_number + 1) << "thread " << k;
                ASSERT_EQ(last_job[k], job_number) << "thread " << k;
            }
        }
    }
}

// Follows one set of threads through two moves, from first to moved to assigned. The target had
// two threads of its own, and these are replaced, not added to: the size ends as 3, not 5.
TEST(WorkerPool, AMovedPoolKeepsItsThreadsAndAnAssignedOneStopsItsOwn) {
    WorkerPool first(3);
    WorkerPool moved(std::move(first));
    EXPECT_EQ(moved.size(), 3u);
    WorkerPool assigned(2);
    assigned = std::move(moved);
    ASSERT_EQ(assigned.size(), 3u);
    std::vector<std::thread::id> ran_on(3);
    // Each index notes the thread it ran on. Index 0 has to be the calling thread, and the other
    // two need a thread each, so all three ids differ.
    auto job = [&](std::size_t k) { ran_on[k] = std::this_thread::get_id(); };
    assigned.run(job);
    EXPECT_EQ(ran_on[0], std::this_thread::get_id());
    EXPECT_NE(ran_on[1], ran_on[0]);
    EXPECT_NE(ran_on[2], ran_on[0]);
    EXPECT_NE(ran_on[1], ran_on[2]);
    // What is left behind runs a job on the caller alone.
    EXPECT_EQ(first.size(), 1u);
    // The moved-from pool is used here as part of its contract: it stays usable, with the caller
    // as its one thread.
    std::size_t calls = 0;
    auto count = [&](std::size_t) { ++calls; };
    first.run(count);
    EXPECT_EQ(calls, 1u);
}

TEST(WorkerPool, NoThreadsMeansTheCallerAlone) {
    WorkerPool pool(0);
    EXPECT_EQ(pool.size(), 1u);
    // A default id belongs to no running thread, so the last check also fails if the job is not
    // called at all.
    std::thread::id ran_on;
    auto job = [&](std::size_t k) {
        EXPECT_EQ(k, 0u);
        ran_on = std::this_thread::get_id();
    };
    pool.run(job);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

// Each slice has to begin where the one before it ended, and the last has to end at total, which
// rules out gaps and overlaps together. The size bound keeps the shares even: 7 items over 3
// threads allow at most 7 / 3 + 1 = 3 each, and 2 items over 8 threads allow at most 1, so some
// slices are empty.
TEST(WorkerPool, SlicesCoverEveryItemOnceInOrder) {
    for (const std::size_t total : {0u, 1u, 2u, 7u, 64u, 1001u}) {
        for (const std::size_t threads : thread_counts) {
            std::size_t next = 0;
            for (std::size_t k = 0; k < threads; ++k) {
                const Slice slice = slice_of(total, k, threads);
                EXPECT_EQ(slice.begin, next) << total << " " << threads << " " << k;
                EXPECT_LE(slice.end - slice.begin, total / threads + 1);
                next = slice.end;
            }
            EXPECT_EQ(next, total) << total << " " << threads;
        }
    }
}

// Particles with the given lifetimes: age 0.5, distinct positions and velocities.
std::vector<Particle> particles_living(const std::vector<float>& lifetimes) {
    std::vector<Particle> particles;
    for (std::size_t i = 0; i < lifetimes.size(); ++i) {
        const float f = static_cast<float>(i);
        // Position, velocity, rotation and spin depend on the index, so a survivor in the wrong
        // slot, or the wrong particle removed, shows up in the byte comparison.
        particles.push_back(Particle{
            .position = {f, -f, 0.5f * f},
            .velocity = {1.0f + f, 2.0f, -f},
            .age = 0.5f,
            .lifetime = lifetimes[i],
            .rotation = 0.25f * f,
            .spin = 1.0f - f,
        });
    }
    return particles;
}

// The plain loop integrate_particles gives the reference for both values and order. The split form
// works in two stages: each range integrates its particles and lists its dead by number, then one
// pass removes them all. The order has to match as well as the set, since draw records follow
// particle order.
TEST(ParticleKernels, RangesAndRemovalLeaveTheSwapRemovalOrder) {
    constexpr float dies = 0.5f;  // age + dt reaches it
    constexpr float lives = 9.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The standard fixes the numbers mt19937 gives for a seed, and only a remainder is taken from
    // them here, so these lists are the same on each platform.
    std::mt19937 random(17);
    auto random_lifetimes = [&](std::size_t n, int dead_percent, bool with_nan) {
        std::vector<float> lifetimes;
        for (std::size_t i = 0; i < n; ++i) {
            // With NaN switched on, the even rolls among the dead get it: at 40 percent, rolls 0
            // to 39 split into 20 NaN and 20 that die. Comparisons with NaN are false, so "age <
            // lifetime" and "not age >= lifetime" give different answers, and both kernels have to
            // agree on such particles.
            const int roll = static_cast<int>(random() % 100);
            lifetimes.push_back(roll < dead_percent ? (with_nan && roll % 2 == 0 ? nan : dies)
                                                    : lives);
        }
        return lifetimes;
    };
    struct Case {
        const char* name;
        std::vector<float> lifetimes;
    };
    // Swap removal fills a gap with the last particle, which may be dead itself. In "dead tail"
    // slot 1 would be offered 6, 5 and 4, all dead, before 3 fits, which leaves the order 0, 3, 2.
    const std::vector<Case> cases = {
        {"none", {}},
        {"one dead", {dies}},
        {"one live", {lives}},
        {"all live", std::vector<float>(9, lives)},
        {"all dead", std::vector<float>(9, dies)},
        {"first dead", {dies, lives, lives, lives, lives}},
        {"last dead", {lives, lives, lives, lives, dies}},
        {"dead at both ends", {dies, lives, lives, lives, dies}},
        {"alternating", {dies, lives, dies, lives, dies, lives, dies, lives}},
        {"dead tail", {lives, dies, lives, lives, dies, dies, dies}},
        {"few dead", random_lifetimes(500, 3, false)},
        {"many dead", random_lifetimes(500, 70, false)},
        {"unordered lifetimes", random_lifetimes(300, 40, true)},
    };
    // Takes the age from 0.5 to 0.75, past the lifetime of 0.5 and far short of 9.
    const float dt = 0.25f;
    const Vector step = {0.5f, -1.0f, 0.25f};
    const float damping = 0.75f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Particle> expected = particles_living(c.lifetimes);
        // The kernel leaves the survivors at the front and returns their number, so resize cuts
        // off the rest.
        expected.resize(integrate_particles(expected.data(), expected.size(), dt, step, damping));
        for (const std::size_t parts : {1u, 2u, 3u, 7u}) {
            SCOPED_TRACE(parts);
            std::vector<Particle> particles = particles_living(c.lifetimes);
            // Room for the worst case, in which all the particles die.
            std::vector<std::size_t> dead(particles.size());
            std::size_t found = 0;
            const std::size_t first = 1000;  // the frame numbering need not start at 0
            for (std::size_t k = 0; k < parts; ++k) {
                const Slice slice = slice_of(particles.size(), k, parts);
                // Each range writes its dead behind those already found, so the list has no holes
                // between ranges. The numbers count from first: a slice that begins at 3 passes
                // 1003, and remove_marked gets the same first to turn numbers back into slots.
                found += integrate_particles_marking(particles.data() + slice.begin,
                                                     slice.end - slice.begin, dt, step, damping,
                                                     first + slice.begin, dead.data() + found);
            }
            particles.resize(
                remove_marked(particles.data(), particles.size(), {dead.data(), found}, first));
            EXPECT_TRUE(same_bytes(particles, expected));
        }
    }
}

// What a test does to a system: start it, and change it before each step.
struct Scenario {
    std::string name;
    float dt = 1.0f / 60.0f;
    int steps = 60;
    // Called once for each system under comparison, so it has to do exactly the same each time.
    // Random choices come from a generator made inside the function; one shared between calls
    // would give the two systems different effects.
    std::function<void(ParticleSystem&)> start;
    // Gets the step number before that step's update; the default leaves the system alone.
    std::function<void(ParticleSystem&, int)> before_step = [](ParticleSystem&, int) {};
};

// An effect with every feature drawn at random: shape, emission, lifetimes (some below the
// minimum), motion, drag past a whole step, size and colour keys, the particle cap.
ParticleEffect random_effect(std::mt19937& random, float max_rate) {
    // The standard does not fix the exact output of this distribution, so effects may differ
    // between standard libraries. The comparisons still hold, because both sides of each are drawn
    // by the same program.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto between = [&](float low, float high) { return low + (high - low) * unit(random); };
    ParticleEffect effect;
    // All nine shapes are drawn and one is picked afterwards, so the same count of random numbers
    // is used whichever it is. Braced lists are evaluated from left to right, which keeps the
    // order of the draws fixed.
    const EmitterShape::Value shapes[] = {
        EmitterShape::Point{},
        EmitterShape::Sphere{between(0.0f, 2.0f)},
        EmitterShape::Hemisphere{between(0.0f, 2.0f)},
        EmitterShape::Cone{between(0.0f, 1.0f), between(0.0f, 90.0f)},
        EmitterShape::Box{{between(0.0f, 2.0f), between(0.0f, 2.0f), between(0.0f, 2.0f)}},
        EmitterShape::Disc{between(0.0f, 2.0f)},
        EmitterShape::Ring{between(0.0f, 2.0f)},
        EmitterShape::Line{between(0.0f, 3.0f)},
        EmitterShape::Rect{{between(0.0f, 2.0f), between(0.0f, 2.0f)}},
    };
    effect.shape.value = shapes[random() % std::size(shapes)];
    // Half the effects have no texture and the rest share three names, so different effects can
    // carry the same texture.
    effect.texture = random() % 2 == 0 ? "" : "t" + std::to_string(random() % 3);
    effect.sheet_columns = static_cast<std::uint32_t>(random() % 5);
    effect.sheet_rows = static_cast<std::uint32_t>(random() % 5);
    effect.blend = random() % 2 == 0 ? BlendMode::Alpha : BlendMode::Additive;
    // With a max_rate of 3000 the cap lies between 1 and 6000. A max_rate under 0.5 would make the
    // divisor 0, so callers have to stay above that.
    effect.max_particles = 1 + random() % static_cast<std::uint32_t>(max_rate * 2.0f);
    effect.looping = random() % 4 != 0;
    effect.duration = between(0.1f, 1.5f);
    effect.rate = between(0.0f, max_rate);
    effect.rate_distance = between(0.0f, 20.0f);
    effect.burst = static_cast<std::uint32_t>(random() % 200);
    effect.lifetime_min = between(0.0f, 0.8f);
    // Drawn from the minimum upwards, so the range is not upside down; the speeds below do the
    // same.
    effect.lifetime_max = between(effect.lifetime_min, 2.0f);
    effect.speed_min = between(0.0f, 3.0f);
    effect.speed_max = between(effect.speed_min, 6.0f);
    effect.spin_min = between(-4.0f, 0.0f);
    effect.spin_max = between(0.0f, 4.0f);
    effect.gravity = {between(-1.0f, 1.0f), between(-10.0f, 2.0f), between(-1.0f, 1.0f)};
    // About one effect in eight gets a drag of 60 or more. At a step of 1/60 that makes drag * dt
    // about 1 or above, where 1 - drag * dt is no longer positive.
    effect.drag = between(0.0f, 80.0f) < 70.0f ? between(0.0f, 3.0f) : between(60.0f, 80.0f);
    // Zero to four keys, so empty curves come up too. Times from -0.2 to 1.2 also place keys
    // outside the age range of 0 to 1.
    std::vector<CurveKey> keys(random() % 5);
    for (CurveKey& key : keys) {
        key = {between(-0.2f, 1.2f), between(0.0f, 1.0f)};
    }
    effect.size = Curve::from_keys(keys);
    std::vector<GradientStop> stops(random() % 5);
    for (GradientStop& stop : stops) {
        stop = {between(-0.2f, 1.2f), {unit(random), unit(random), unit(random), unit(random)}};
    }
    effect.color = Gradient::from_stops(stops);
    return effect;
}

// Switches the noise, forces and collision modules on at random, each with values drawn over
// its range: particles swirl, pass the attractor, bounce, slide and die on the plane.
ParticleEffect with_random_fields(std::mt19937& random, ParticleEffect effect) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto between = [&](float low, float high) { return low + (high - low) * unit(random); };
    // The three modules are switched independently, each on in about two cases of three, so all
    // eight combinations can occur.
    if (random() % 3 != 0) {
        effect.noise = {.enabled = true,
                        .strength = between(-8.0f, 8.0f),
                        .frequency = between(0.0f, 3.0f),
                        .scroll = between(-2.0f, 2.0f),
                        .octaves = 1 + static_cast<std::uint32_t>(random() % 3),
                        .seed = static_cast<std::uint32_t>(random())};
    }
    if (random() % 3 != 0) {
        // With y fixed at 1 the vortex axis cannot have zero length, whatever x and z come out as.
        // The speed limit is 0 in about half the cases.
        effect.forces = {.enabled = true,
                         .attractor = {between(-1.0f, 1.0f), between(-1.0f, 2.0f), 0.0f},
                         .attractor_strength = between(-10.0f, 10.0f),
                         .attractor_radius = between(0.0f, 4.0f),
                         .vortex_strength = between(-10.0f, 10.0f),
                         .vortex_axis = {between(-1.0f, 1.0f), 1.0f, between(-1.0f, 1.0f)},
                         .speed_limit = random() % 2 == 0 ? 0.0f : between(0.5f, 6.0f),
                         .limit_dampen = unit(random)};
    }
    if (random() % 3 != 0) {
        // The normal has y fixed at 1 for the same reason. The plane's height stays within one
        // unit of the origin, so slow or short-lived particles can reach it too.
        effect.collision = {.enabled = true,
                            .height = between(-1.0f, 0.5f),
                            .normal = {between(-0.5f, 0.5f), 1.0f, between(-0.5f, 0.5f)},
                            .bounce = unit(random),
                            .friction = unit(random),
                            .life_loss = random() % 2 == 0 ? 0.0f : unit(random),
                            .die_on_hit = random() % 4 == 0};
    }
    return effect;
}

// A random look: speed and spin curves (negative values too), scale and tint ranges, each
// alignment.
LookModules random_look(std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto between = [&](float low, float high) { return low + (high - low) * unit(random); };
    auto curve = [&] {
        // Zero to three keys; with none, the module gets a default Curve instead of one built from
        // an empty list.
        std::vector<CurveKey> keys(random() % 4);
        for (CurveKey& key : keys) {
            key = {between(-0.2f, 1.2f), between(-1.0f, 3.0f)};
        }
        return keys.empty() ? Curve{} : Curve::from_keys(keys);
    };
    LookModules look;
    look.speed_curve = curve();
    look.spin_curve = curve();
    // The two bounds are drawn apart, so the minimum can be above the maximum. The threaded path
    // has to treat such a range just as the single one does.
    if (random() % 3 != 0) {
        look.scale_min = between(0.0f, 2.0f);
        look.scale_max = between(0.0f, 2.0f);
    }
    if (random() % 3 != 0) {
        look.tint_min = {unit(random), unit(random), unit(random), unit(random)};
        look.tint_max = {unit(random), unit(random), unit(random), unit(random)};
    }
    // Casts 0, 1 or 2, so Align needs a valid value for each of the three.
    look.align = static_cast<Align>(random() % 3);
    look.stretch_factor = between(0.0f, 0.5f);
    look.stretch_min = between(0.0f, 2.0f);
    look.aspect = between(0.1f, 4.0f);
    return look;
}

// Entries hold functions and not finished systems, because the tests start fresh systems for each
// thread count. Random generators have constant seeds, so a scenario name and step number from a
// failure are enough to reach the same state again.
std::vector<Scenario> scenarios() {
    std::vector<Scenario> list;
    list.push_back({
        .name = "speed and spin curves, scale and tint ranges, alignments",
        .dt = 1.0f / 30.0f,
        .steps = 60,
        .start =
            [](ParticleSystem& system) {
                std::mt19937 random(28);
                // All four effects draw from one generator, so an extra draw in random_effect or
                // random_look changes each effect after it.
                for (const char* name : {"a", "b", "c", "d"}) {
                    ParticleEffect effect = random_effect(random, 2000.0f);
                    effect.look = random_look(random);
                    system.register_effect(name, effect);
                    system.spawn(name, {});
                }
                system.wind = {0.25f, 0.0f, 0.0f};
            },
    });
    // Uses the same effect, wind and step as the test that holds the single-threaded result to
    // exact values, so agreement here ties the threaded result to those values too. One particle
    // for several threads also means empty ranges.
    list.push_back({
        .name = "exact integration",
        .dt = 0.1f,
        .steps = 3,
        .start =
            [](ParticleSystem& system) {
                ParticleEffect effect;
                effect.lifetime_min = effect.lifetime_max = 100.0f;
                effect.burst = 1;
                effect.speed_min = effect.speed_max = 2.0f;
                effect.spin_min = effect.spin_max = 3.0f;
                effect.gravity = {0.0f, -10.0f, 0.0f};
                effect.drag = 0.5f;
                system.wind = {1.0f, 0.0f, 0.0f};
                system.register_effect("fall", effect);
                system.spawn("fall", {});
            },
    });
    // Emits one particle in each of the first four steps and runs dry in the sixth, so the last
    // comparison is between two systems without emitters.
    list.push_back({
        .name = "non-looping emitter ends",
        .dt = 0.25f,
        .steps = 6,
        .start =
            [](ParticleSystem& system) {
                ParticleEffect effect;
                effect.looping = false;
                effect.duration = 1.0f;
                effect.rate = 4.0f;
                effect.lifetime_min = effect.lifetime_max = 0.6f;
                system.register_effect("once", effect);
                system.spawn("once", {});
            },
    });
    list.push_back({
        .name = "moving emitters, an effect that goes and one that changes",
        .dt = 1.0f / 30.0f,
        .steps = 90,
        .start =
            [](ParticleSystem& system) {
                std::mt19937 random(5);
                system.register_effect("a", random_effect(random, 2000.0f));
                system.register_effect("b", random_effect(random, 2000.0f));
                system.register_effect("c", random_effect(random, 500.0f));
                // Ids follow the order of these calls: a is 1, b is 2, c is 3 and the second a is
                // 4. The motion calls below rely on that, so a spawn put in between would move the
                // wrong emitter.
                system.spawn("a", {});
                system.spawn_tinted("b", {1.0f, 0.0f, 0.0f}, {0.5f, 0.25f, 1.0f, 0.5f});
                system.spawn("c", {0.0f, 1.0f, 0.0f});
                system.spawn("a", {-1.0f, 0.0f, 0.0f});
                system.wind = {0.5f, 0.0f, -0.25f};
            },
        .before_step =
            [](ParticleSystem& system, int step) {
                const float t = static_cast<float>(step) * 0.1f;
                // Either emitter may have ended by now if its effect does not loop; the call then
                // changes nothing.
                system.set_emitter_motion(1, {std::sin(t), 0.0f, t}, {std::cos(t), 0.0f, 1.0f});
                system.set_emitter_motion(4, {-t, 0.0f, 0.0f}, {-1.0f, 0.5f, 0.0f});
                // Leaves emitter 3 without an effect. The next update drops it, and the emitters
                // after it move up in the list.
                if (step == 30) {
                    system.effects.erase("c");
                }
                // Runs ahead of the spawn below, which also happens at step 50, so the new emitter
                // starts with the new effect. A generator made on the spot gives both systems the
                // same one.
                if (step == 50) {
                    std::mt19937 random(9);
                    system.register_effect("b", random_effect(random, 3000.0f));
                }
                // True at steps 10, 30, 50 and 70.
                if (step % 20 == 10) {
                    system.spawn("b", {t, t, 0.0f});
                }
            },
    });
    // Layers: each its own emitter and group, some waiting for their delay, some disabled, the
    // effect moved as a whole, and a layer removed while it runs.
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        // The functions below run long after this loop pass has ended, so they keep copies of the
        // lambda and of seed; references would dangle.
        const auto layered = [](std::mt19937& random) {
            LayeredEffect effect;
            effect.layers.resize(1 + random() % 6);
            for (std::size_t k = 0; k < effect.layers.size(); ++k) {
                EffectLayer& layer = effect.layers[k];
                layer.name = "l" + std::to_string(k);
                layer.seed = random() % 4 == 0 ? 0u : static_cast<std::uint32_t>(random());
                layer.offset = {static_cast<float>(random() % 5) * 0.5f, 0.0f, 0.0f};
                // Delays are 0, 0.07, 0.14 or 0.21 seconds. At 1/30 a step the longest is over by
                // the seventh step, well inside the 40.
                layer.delay = static_cast<float>(random() % 4) * 0.07f;
                layer.enabled = random() % 5 != 0;
                layer.emitter = random_effect(random, 1500.0f);
            }
            return effect;
        };
        list.push_back({
            .name = "layered effects " + std::to_string(seed),
            .dt = 1.0f / 30.0f,
            .steps = 40,
            .start =
                [seed, layered](ParticleSystem& system) {
                    std::mt19937 random(100 + seed);
                    system.register_effect("x", layered(random));
                    system.register_effect("y", layered(random));
                    system.spawn("x", {});
                    system.spawn("y", {0.0f, 1.0f, 0.0f});
                    system.spawn("x", {2.0f, 0.0f, 0.0f});
                },
            .before_step =
                [seed, layered](ParticleSystem& system, int step) {
                    const float t = static_cast<float>(step) * 0.1f;
                    system.set_emitter_motion(1, {t, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
                    if (step == 20) {
                        std::mt19937 random(200 + seed);
                        LayeredEffect fewer = layered(random);
                        // Cuts y to its first layer while it runs, so emitters of any further
                        // layers lose the layer they belong to.
                        fewer.layers.resize(1);
                        system.register_effect("y", fewer);
                    }
                },
        });
    }
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        // Seeds 3, 6, 9 and 12 take steps of 0.1, the others of 1/60, so that births and deaths
        // per step also vary widely.
        list.push_back({
            .name = "random effects " + std::to_string(seed),
            .dt = seed % 3 == 0 ? 0.1f : 1.0f / 60.0f,
            .steps = 45,
            .start =
                [seed](ParticleSystem& system) {
                    std::mt19937 random(seed);
                    const std::size_t emitters = 1 + random() % 4;
                    for (std::size_t e = 0; e < emitters; ++e) {
                        // Up to four emitters share three names, so a later pass can register over
                        // a name in use, and the earlier emitter then runs with the newer effect.
                        const std::string name = "e" + std::to_string(random() % 3);
                        system.register_effect(name, random_effect(random, 3000.0f));
                        system.spawn(name, {static_cast<float>(e), 0.0f, 0.0f});
                    }
                },
        });
    }
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        list.push_back({
            .name = "random effects with field modules " + std::to_string(seed),
            .dt = seed % 3 == 0 ? 0.1f : 1.0f / 60.0f,
            .steps = 45,
            .start =
                [seed](ParticleSystem& system) {
                    std::mt19937 random(500 + seed);
                    LayeredEffect effect;
                    effect.layers.resize(1 + random() % 3);
                    for (std::size_t k = 0; k < effect.layers.size(); ++k) {
                        effect.layers[k].name = "l" + std::to_string(k);
                        // The inner call is finished before the outer body starts, so the basic
                        // effect is drawn first and its field modules after it.
                        effect.layers[k].emitter =
                            with_random_fields(random, random_effect(random, 3000.0f));
                    }
                    system.register_effect("f", effect);
                    system.spawn("f", {});
                    system.spawn("f", {1.0f, 0.5f, 0.0f});
                },
            .before_step =
                [](ParticleSystem& system, int step) {
                    const float t = static_cast<float>(step) * 0.1f;
                    // Moves the first instance only; the second stays where it was started.
                    system.set_emitter_motion(1, {t, 0.0f, -t}, {1.0f, 0.0f, -1.0f});
                },
        });
    }
    return list;
}

// Everything a step changes, compared field by field and particle lists byte for byte.
void expect_same_state(const ParticleSystem& threaded, const ParticleSystem& single) {
    // Has to come before the loop, which indexes both lists by the size of one. A failed ASSERT
    // ends only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(threaded.emitters.size(), single.emitters.size());
    for (std::size_t i = 0; i < single.emitters.size(); ++i) {
        const ActiveEmitter& a = threaded.emitters[i];
        const ActiveEmitter& b = single.emitters[i];
        EXPECT_EQ(a.id, b.id);
        // One random draw too many or too few shows here even if the particles still agree in this
        // step.
        EXPECT_EQ(a.emitter.rng, b.emitter.rng);
        EXPECT_EQ(a.emitter.active, b.emitter.active);
        EXPECT_EQ(a.emitter.time, b.emitter.time);
        EXPECT_EQ(a.emitter.rate_accumulator, b.emitter.rate_accumulator);
        EXPECT_EQ(a.emitter.distance_accumulator, b.emitter.distance_accumulator);
        ASSERT_TRUE(same_bytes(a.emitter.particles, b.emitter.particles)) << "emitter " << i;
    }
}

void expect_same_draws(const std::vector<EffectDraw>& threaded,
                       const std::vector<EffectDraw>& single) {
    // Groups are matched by position, so the threaded collect has to keep their order too.
    ASSERT_EQ(threaded.size(), single.size());
    for (std::size_t g = 0; g < single.size(); ++g) {
        EXPECT_EQ(threaded[g].texture, single[g].texture);
        EXPECT_EQ(threaded[g].sheet_columns, single[g].sheet_columns);
        EXPECT_EQ(threaded[g].sheet_rows, single[g].sheet_rows);
        EXPECT_EQ(threaded[g].blend, single[g].blend);
        ASSERT_TRUE(same_bytes(threaded[g].particles, single[g].particles)) << "group " << g;
    }
}

TEST(ThreadedSimulation, EveryStepMatchesOneThreadBitForBit) {
    for (const Scenario& scenario : scenarios()) {
        for (const std::size_t threads : thread_counts) {
            SCOPED_TRACE(scenario.name + ", threads " + std::to_string(threads));
            // Both systems get the same start, changes and steps, and only the calls with workers
            // differ. Comparing after each step makes the trace name the first step that differs,
            // before the difference spreads.
            ParticleSystem single;
            ParticleSystem threaded;
            scenario.start(single);
            scenario.start(threaded);
            ParticleThreads workers(threads);
            workers.parallel_from = 0;  // split even the smallest frames
            // Keeps timing out of the choice of path, so the test does not depend on how fast the
            // machine is.
            workers.adaptive = false;
            // Kept across the steps, so each collect has to write over the groups of the frame
            // before.
            std::vector<EffectDraw> single_draws;
            std::vector<EffectDraw> threaded_draws;
            std::size_t most = 0;
            for (int step = 0; step < scenario.steps; ++step) {
                SCOPED_TRACE(step);
                scenario.before_step(single, step);
                scenario.before_step(threaded, step);
                single.update(scenario.dt);
                threaded.update(scenario.dt, workers);
                ASSERT_NO_FATAL_FAILURE(expect_same_state(threaded, single));
                single.collect_into(single_draws);
                threaded.collect_into(threaded_draws, workers);
                ASSERT_NO_FATAL_FAILURE(expect_same_draws(threaded_draws, single_draws));
                std::size_t live = 0;
                for (const ActiveEmitter& e : single.emitters) {
                    live += e.emitter.particles.size();
                }
                most = std::max(most, live);
            }
            // Two systems without particles would agree trivially; the peak count shows that the
            // scenario had something to compare.
            EXPECT_GT(most, 0u);
        }
    }
}

// A clock whose every reading is a random time after the last: the timed comparisons then
// come out either way, and the path each size keeps changes back and forth during a run.
std::uint64_t jitter_state = 1;
// An xorshift generator drives the readings, so its state must not be 0, from which it would never
// move. Each reading is 1 to 1000000 nanoseconds after the last, so time neither stands still nor
// runs back. Both variables are plain, so two threads must not read this clock at once.
std::chrono::nanoseconds jittery_clock() {
    static std::int64_t now = 0;
    jitter_state ^= jitter_state << 13;
    jitter_state ^= jitter_state >> 7;
    jitter_state ^= jitter_state << 17;
    now += 1 + static_cast<std::int64_t>(jitter_state % 1'000'000);
    return std::chrono::nanoseconds{now};
}

TEST(ThreadedSimulation, SwitchingBetweenOneThreadAndThePoolMidRunChangesNoBit) {
    jitter_state = 1;
    bool pool_taken = false;  // some size changed from one thread to the pool ...
    bool pool_left = false;   // ... and some size back
    for (const Scenario& scenario : scenarios()) {
        // 1 is left out, since a single thread has no pool to change to.
        for (const std::size_t threads : {2u, 3u}) {
            SCOPED_TRACE(scenario.name + ", threads " + std::to_string(threads));
            ParticleSystem single;
            ParticleSystem adaptive;
            scenario.start(single);
            scenario.start(adaptive);
            ParticleThreads workers(threads);
            workers.parallel_from = 0;
            // Compared every frame, the paths alternate frame by frame.
            workers.tuning = {.probe_every = std::chrono::nanoseconds{0}, .probe_frames = 1};
            workers.clock = jittery_clock;
            std::vector<EffectDraw> single_draws;
            std::vector<EffectDraw> adaptive_draws;
            for (int step = 0; step < scenario.steps; ++step) {
                SCOPED_TRACE(step);
                scenario.before_step(single, step);
                scenario.before_step(adaptive, step);
                single.update(scenario.dt);
                // Has to be a copy, because the update below may change the choices, and the loop
                // needs the kept path of each size from before it.
                const SplitChoices before = workers.update_choices;
                adaptive.update(scenario.dt, workers);
                for (std::size_t size = 0; size < before.size(); ++size) {
                    const SplitPath was = before[size].kept;
                    const SplitPath now = workers.update_choices[size].kept;
                    // The flags gather over all scenarios and thread counts and are checked only
                    // at the end, as a single run need not change in both directions.
                    pool_taken = pool_taken || (was == SplitPath::single && now != was);
                    pool_left = pool_left || (was == SplitPath::threaded && now != was);
                }
                ASSERT_NO_FATAL_FAILURE(expect_same_state(adaptive, single));
                single.collect_into(single_draws);
                adaptive.collect_into(adaptive_draws, workers);
                ASSERT_NO_FATAL_FAILURE(expect_same_draws(adaptive_draws, single_draws));
            }
        }
    }
    EXPECT_TRUE(pool_taken);
    EXPECT_TRUE(pool_left);
}

TEST(ThreadedSimulation, CrossingTheThresholdEitherWayChangesNoBit) {
    // Fills up past the threshold, then a non-looping emitter ends and the count falls below it.
    ParticleEffect effect;
    // Gives about 667 particles a step and 20000 over the half second, well under the cap.
    effect.rate = 40000.0f;
    effect.max_particles = 100000;
    effect.looping = false;
    effect.duration = 0.5f;
    effect.lifetime_min = 0.2f;
    effect.lifetime_max = 0.9f;
    effect.speed_max = 2.0f;
    effect.shape.value = EmitterShape::Sphere{1.0f};
    effect.size = Curve::linear(0.3f, 0.0f);
    ParticleSystem single;
    single.register_effect("burst", effect);
    single.spawn("burst", {});
    // Copied after the spawn, so both systems start with the same emitter, id and seed.
    ParticleSystem threaded = single;
    // Keeps the default threshold and the timed choice. A new default has to stay below the peak
    // count and above the count near the end, or the last two checks fail.
    ParticleThreads workers(2);
    std::vector<EffectDraw> single_draws;
    std::vector<EffectDraw> threaded_draws;
    bool above = false;
    bool below_again = false;
    // The 70 steps cover about 1.17 seconds, while a late particle can live until 0.5 + 0.9 = 1.4,
    // so the loop may end with some still alive.
    for (int step = 0; step < 70 && !single.emitters.empty(); ++step) {
        SCOPED_TRACE(step);
        single.update(1.0f / 60.0f);
        threaded.update(1.0f / 60.0f, workers);
        ASSERT_NO_FATAL_FAILURE(expect_same_state(threaded, single));
        single.collect_into(single_draws);
        threaded.collect_into(threaded_draws, workers);
        ASSERT_NO_FATAL_FAILURE(expect_same_draws(threaded_draws, single_draws));
        const std::size_t live =
            single.emitters.empty() ? 0 : single.emitters[0].emitter.particles.size();
        above = above || live >= workers.parallel_from;
        // Counts only after the threshold has been reached once, so the small numbers while the
        // emitter fills up do not pass for the way down.
        below_again = below_again || (above && live < workers.parallel_from);
    }
    EXPECT_TRUE(above);
    EXPECT_TRUE(below_again);
}

// The seam the renderer writes its instances through: the groups laid end to end fill one
// buffer, and the runs the writer gets put every record where `collect` has it, each once.
TEST(ThreadedSimulation, WritersFillOneBufferInGroupOrderForEveryThreadCount) {
    for (const Scenario& scenario : scenarios()) {
        for (const std::size_t threads : thread_counts) {
            SCOPED_TRACE(scenario.name + ", threads " + std::to_string(threads));
            ParticleSystem system;
            scenario.start(system);
            ParticleThreads workers(threads);
            workers.parallel_from = 0;
            workers.adaptive = false;
            for (int step = 0; step < scenario.steps; ++step) {
                scenario.before_step(system, step);
                system.update(scenario.dt, workers);
            }
            // Collected without workers, so the reference does not come from the threaded code
            // under test.
            const std::vector<EffectDraw> draws = system.collect();
            std::vector<ParticleRender> expected;
            for (const EffectDraw& draw : draws) {
                expected.insert(expected.end(), draw.particles.begin(), draw.particles.end());
            }
            // The layout describes the particles as they are now. An update or spawn between this
            // and write_draws would make its counts and starts out of date.
            const DrawLayout layout = system.plan_draws(workers);
            const std::size_t total = layout.total;
            ASSERT_EQ(total, expected.size());
            ASSERT_EQ(layout.groups.size(), draws.size());
            std::size_t start = 0;
            for (std::size_t g = 0; g < draws.size(); ++g) {
                // Starts are running sums of the counts: groups of 5 and 3 records start at 0 and
                // 5.
                EXPECT_EQ(layout.groups[g].start, start) << "group " << g;
                EXPECT_EQ(layout.groups[g].count, draws[g].particles.size()) << "group " << g;
                EXPECT_EQ(layout.groups[g].effect->texture, draws[g].texture) << "group " << g;
                start += layout.groups[g].count;
            }
            // A marker for records that no run reaches. The random effects draw size keys from 0
            // to 1 and scales from 0 to 2, so -1 does not pass for a drawn size.
            ParticleRender unwritten;
            unwritten.size = -1.0f;
            std::vector<ParticleRender> buffer(total, unwritten);
            // Runs are written from several threads. If two of them overlapped, plain counters
            // would race and could lose the second write that the check is looking for.
            std::vector<std::atomic<int>> writes(total);
            system.write_draws(workers, layout, [&](const DrawRun& run) {
                // run.at counts from the start of its group: in a group that starts at 5, a run at
                // 2 fills the records from 7 on.
                const std::size_t first = layout.groups[run.group].start + run.at;
                render_particles_to(run.particles, run.count, run.effect->size, run.effect->color,
                                    run.tint, buffer.data() + first, &run.effect->look);
                for (std::size_t i = 0; i < run.count; ++i) {
                    ++writes[first + i];
                }
            });
            // Exactly 1 rules out gaps and double writes. Two writes of the same record would
            // leave the right bytes, so the comparison below cannot show them.
            for (std::size_t i = 0; i < total; ++i) {
                ASSERT_EQ(writes[i].load(), 1) << "record " << i;
            }
            EXPECT_TRUE(same_bytes(buffer, expected));
        }
    }
}

TEST(ThreadedSimulation, CollectReplacesWhatTheListsHeldBefore) {
    ParticleSystem system;
    std::mt19937 random(3);
    system.register_effect("a", random_effect(random, 3000.0f));
    system.register_effect("b", random_effect(random, 3000.0f));
    system.spawn("a", {});
    system.spawn("b", {});
    for (int step = 0; step < 20; ++step) {
        system.update(1.0f / 60.0f);
    }
    ParticleThreads workers(3);
    workers.parallel_from = 0;
    workers.adaptive = false;
    // Leftovers of a busier frame: more groups, longer lists, other settings.
    std::vector<EffectDraw> draws(5);
    for (EffectDraw& draw : draws) {
        draw.texture = "stale";
        draw.sheet_columns = 9;
        ParticleRender stale;
        stale.size = 5.0f;
        // With a rate limit of 3000, random_effect caps an emitter at 6000 particles, so 7000 is
        // longer than either group. Writing over the front without shortening the list would leave
        // stale records at the end.
        draw.particles.resize(7000, stale);
    }
    // At most two groups may remain of the five, with their settings replaced as well as their
    // records.
    system.collect_into(draws, workers);
    ASSERT_NO_FATAL_FAILURE(expect_same_draws(draws, system.collect()));
}

}  // namespace
}  // namespace brinmote
