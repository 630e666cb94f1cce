/*
 * Picks a few live particles at a regular stride across all emitters of one effect and turns them
 * into points on its size curve. A separate running average of the cost tells the caller whether
 * doing so is still cheap enough.
 */
#include "editor/src/app/live_sizes.h"

#include <algorithm>

namespace brinmote_editor {
namespace {

// Each frame's cost counts this much against the ones before.
constexpr double k_smoothing = 0.05;
constexpr std::chrono::duration<double> k_budget = std::chrono::microseconds(100);

}  // namespace

void sample_live_sizes(const brinmote::ParticleSystem& system, std::string_view name,
                       std::size_t count, std::vector<brinmote::CurveKey>& points) {
    points.clear();
    if (!system.effects.contains(name) || count == 0) {
        return;
    }
    const std::size_t total = system.live_particles(name);
    // For 100 particles and a count of 12 the stride is 8, taking indices 0, 8 and so on up to 88.
    // The minimum of 1 keeps the loop advancing when there are fewer particles than asked for.
    const std::size_t step = std::max<std::size_t>(1, total / count);
    std::size_t next = 0;  // index of the next particle to take, over all emitters
    std::size_t passed = 0;
    for (const brinmote::ActiveEmitter& running : system.emitters) {
        const brinmote::ParticleEffect* effect = system.running_effect(running);
        if (running.name != name || effect == nullptr) {
            continue;
        }
        const auto& particles = running.emitter.particles;
        // `next` carries over between emitters, so the stride does not restart at each one;
        // subtracting `passed` gives the index within this emitter.
        for (; next < passed + particles.size() && points.size() < count; next += step) {
            const brinmote::Particle& particle = particles[next - passed];
            const float age = std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f);
            points.push_back({age, effect->size.sample(age)});
        }
        passed += particles.size();
    }
}

bool LiveSizesCost::within_budget(std::chrono::duration<double> frame_cost) {
    // A single 1 ms frame lifts an average of zero to 0.05 ms, still within budget, whereas a
    // steady 0.2 ms exceeds it at the 14th frame.
    smoothed += (frame_cost - smoothed) * k_smoothing;
    return smoothed <= k_budget;
}

}  // namespace brinmote_editor
