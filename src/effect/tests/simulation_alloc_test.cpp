// Counts heap allocations through the global operator new of this test executable, to show that
// a running simulation at steady state allocates nothing per frame.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace brinmote {
namespace {

// Every feature that runs per frame: rate and distance emission, a shape with draws,
// interpolated size and colour, gravity, wind and drag, deaths, several emitters and effects.
ParticleEffect busy_effect(float rate, EmitterShape shape) {
    ParticleEffect effect;
    effect.rate = rate;
    effect.rate_distance = 3.0f;
    effect.max_particles = 5000;
    effect.shape = shape;
    effect.lifetime_min = 0.5f;
    effect.lifetime_max = 1.5f;
    effect.speed_min = 1.0f;
    effect.speed_max = 3.0f;
    effect.spin_min = -2.0f;
    effect.spin_max = 2.0f;
    effect.gravity = {0.0f, -2.0f, 0.0f};
    effect.drag = 0.1f;
    effect.size = Curve::linear(0.3f, 0.0f);
    effect.color = Gradient::linear({1.0f, 0.85f, 0.4f, 1.0f}, {1.0f, 0.3f, 0.1f, 0.0f});
    return effect;
}

// Steps a busy system into its steady state, then counts the allocations of 300 more frames,
// on the calling thread alone or shared by `threads`. `extra` more effects run beside the two
// busy ones, each a draw group of its own.
long steady_state_allocations(ParticleThreads* threads, int extra = 0) {
    ParticleSystem system;
    system.register_effect("cone", busy_effect(800.0f, {EmitterShape::Cone{0.1f, 28.0f}}));
    system.register_effect("sphere", busy_effect(500.0f, {EmitterShape::Sphere{1.0f}}));
    const std::uint64_t moving = system.spawn("cone", {});
    system.spawn("sphere", {1.0f, 0.0f, 0.0f});
    system.spawn("cone", {-1.0f, 0.0f, 0.0f});
    for (int k = 0; k < extra; ++k) {
        const std::string name = "extra " + std::to_string(k);
        system.register_effect(name, busy_effect(20.0f, {EmitterShape::Sphere{0.5f}}));
        system.spawn(name, {0.0f, static_cast<float>(k), 0.0f});
    }
    system.wind = {0.5f, 0.0f, 0.0f};
    std::vector<EffectDraw> draws;

    const float dt = 1.0f / 60.0f;
    auto frame = [&](int k) {
        const float phase = static_cast<float>(k) * dt;
        system.set_emitter_motion(moving, {phase, 0.0f, 0.0f}, {1.0f, 0.0f, 0.5f});
        if (threads != nullptr) {
            system.update(dt, *threads);
            system.collect_into(draws, *threads);
        } else {
            system.update(dt);
            system.collect_into(draws);
        }
    };
    for (int k = 0; k < 600; ++k) {  // ten seconds: every list has reached its size
        frame(k);
    }
    EXPECT_EQ(draws.size(), 2u + static_cast<std::size_t>(extra));
    EXPECT_GT(draws[0].particles.size() + draws[1].particles.size(), 1000u);

    const long before = allocations.load();
    for (int k = 600; k < 900; ++k) {
        frame(k);
    }
    return allocations.load() - before;
}

TEST(SimulationAllocations, SteadyStateUpdateAndCollectIntoAllocateNothing) {
    EXPECT_EQ(steady_state_allocations(nullptr), 0);
}

TEST(SimulationAllocations, ThreadedSteadyStateAllocatesNothing) {
    for (const std::size_t count : {2u, 3u, 8u}) {
        ParticleThreads threads(count);
        threads.parallel_from = 0;  // every frame split, whatever the machine
        threads.adaptive = false;
        EXPECT_EQ(steady_state_allocations(&threads), 0) << count << " threads";
    }
}

TEST(SimulationAllocations, ChoosingThePathFrameByFrameAllocatesNothing) {
    ParticleThreads threads(2);
    threads.parallel_from = 0;
    threads.tuning.probe_every = std::chrono::nanoseconds{0};  // the paths alternate
    EXPECT_EQ(steady_state_allocations(&threads), 0);
}

// Many effects (or layers) make many draw groups; finding a particle's group must not allocate
// however many there are.
TEST(SimulationAllocations, ManyDrawGroupsAllocateNothing) {
    for (const int extra : {15, 40}) {
        EXPECT_EQ(steady_state_allocations(nullptr, extra), 0) << extra + 2 << " groups";
        ParticleThreads threads(2);
        threads.parallel_from = 0;
        threads.adaptive = false;
        EXPECT_EQ(steady_state_allocations(&threads, extra), 0) << extra + 2 << " groups, threaded";
    }
}

TEST(SimulationAllocations, CounterSeesAllocations) {
    const long before = allocations.load();
    ParticleSystem system;
    system.register_effect("x", ParticleEffect{});
    EXPECT_GT(allocations.load() - before, 0);
}

}  // namespace
}  // namespace brinmote
