#include "src/effect/particle_system.h"

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <unordered_map>
#include <utility>

#include "src/effect/particle_kernels.h"
#include "src/effect/particle_threads.h"
#include "src/effect/random.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

// Group numbers of effect names, in order of first appearance. A handful of effects is the
// rule, so a short list searched in order comes first; past that a hash map takes over.
class GroupIndex {
  public:
    // The group of `name` and whether it was new.
    std::pair<std::size_t, bool> find_or_add(std::string_view name) {
        if (count_ <= few_.size()) {
            for (std::size_t k = 0; k < count_; ++k) {
                if (few_[k] == name) {
                    return {k, false};
                }
            }
            if (count_ < few_.size()) {
                few_[count_] = name;
                return {count_++, true};
            }
            for (std::size_t k = 0; k < few_.size(); ++k) {
                many_.emplace(few_[k], k);
            }
        }
        const auto [it, added] = many_.emplace(name, count_);
        if (added) {
            ++count_;
        }
        return {it->second, added};
    }

    std::size_t size() const { return count_; }

  private:
    std::array<std::string_view, 16> few_;
    std::unordered_map<std::string_view, std::size_t> many_;
    std::size_t count_ = 0;
};

}  // namespace

void ParticleSystem::register_effect(std::string_view name, const ParticleEffect& effect) {
    const auto it = effects.find(name);
    if (it != effects.end()) {
        it->second = effect;
    } else {
        effects.emplace(std::string(name), effect);
    }
}

std::uint64_t ParticleSystem::spawn(std::string_view name, Vector position) {
    return spawn_tinted(name, position, opaque_white);
}

std::uint64_t ParticleSystem::spawn_tinted(std::string_view name, Vector position,
                                           const Color& tint) {
    const std::uint64_t id = next_id++;
    if (!effects.contains(name)) {
        return id;
    }
    seed = next_seed(seed);
    Emitter emitter;
    emitter.tint = tint;
    emitter.rng = emitter_state(seed);
    emitters.push_back(ActiveEmitter{
        .name = std::string(name),
        .emitter = std::move(emitter),
        .id = id,
        .position = position,
        .velocity = {},
    });
    return id;
}

void ParticleSystem::set_emitter_motion(std::uint64_t id, Vector position, Vector velocity) {
    const auto it = std::find_if(emitters.begin(), emitters.end(),
                                 [id](const ActiveEmitter& e) { return e.id == id; });
    if (it != emitters.end()) {
        it->position = position;
        it->velocity = velocity;
    }
}

void ParticleSystem::update(float dt) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        ActiveEmitter& running = emitters[i];
        const auto effect = effects.find(running.name);
        if (effect == effects.end()) {
            continue;
        }
        running.emitter.update(effect->second, dt, running.position, running.velocity, wind);
        if (running.emitter.active || !running.emitter.particles.empty()) {
            if (kept != i) {
                emitters[kept] = std::move(running);
            }
            ++kept;
        }
    }
    emitters.erase(emitters.begin() + static_cast<std::ptrdiff_t>(kept), emitters.end());
}

std::vector<EffectDraw> ParticleSystem::collect() const {
    std::vector<EffectDraw> draws;
    collect_into(draws);
    return draws;
}

void ParticleSystem::collect_into(std::vector<EffectDraw>& draws) const {
    for (EffectDraw& draw : draws) {
        draw.particles.clear();
    }
    GroupIndex groups;
    for (const ActiveEmitter& running : emitters) {
        const auto effect = effects.find(running.name);
        if (effect == effects.end()) {
            continue;
        }
        const auto [group, added] = groups.find_or_add(running.name);
        if (group == draws.size()) {
            draws.emplace_back();
        }
        EffectDraw& draw = draws[group];
        if (added) {
            const ParticleEffect& drawn = effect->second;
            draw.texture = drawn.texture;
            draw.sheet_columns = drawn.sheet_columns;
            draw.sheet_rows = drawn.sheet_rows;
            draw.blend = drawn.blend;
        }
        running.emitter.render_into(effect->second, draw.particles);
    }
    draws.resize(groups.size());
}

void ParticleSystem::update(float dt, ParticleThreads& threads) {
    if (threads.pool.size() == 1) {
        update(dt);
        return;
    }
    std::vector<EmitterRange>& ranges = threads.ranges;
    ranges.clear();
    ranges.reserve(emitters.size());  // before anything changes, should it run out of memory
    std::size_t total = 0;
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        ActiveEmitter& running = emitters[i];
        const auto effect = effects.find(running.name);
        EmitterRange range{
            .emitter = i, .first = total, .count = 0, .effect = nullptr, .motion = {}};
        if (effect != effects.end()) {
            range.effect = &effect->second;
            range.motion =
                running.emitter.emit(effect->second, dt, running.position, running.velocity, wind);
            range.count = running.emitter.particles.size();
        }
        ranges.push_back(range);
        total += range.count;
    }

    bool split = total >= threads.parallel_from;
    if (split && threads.dead.size() < total) {
        try {
            threads.dead.resize(total);
        } catch (const std::bad_alloc&) {
            split = false;  // then on this thread alone, which needs no list
        }
    }
    if (split) {
        const std::size_t n = threads.pool.size();
        auto job = [&](std::size_t k) {
            const Slice slice = slice_of(total, k, n);
            std::size_t* dead = threads.dead.data() + slice.begin;
            std::size_t found = 0;
            for_each_part(
                ranges, slice, [&](const EmitterRange& range, std::size_t begin, std::size_t end) {
                    Particle* particles = emitters[range.emitter].emitter.particles.data();
                    found += integrate_particles_marking(
                        particles + begin, end - begin, range.motion.dt, range.motion.step,
                        range.motion.damping, range.first + begin, dead + found);
                });
            threads.dead_counts[k] = found;
        };
        threads.pool.run(job);
        // The threads' lists joined in thread order are every dead index in increasing order.
        std::size_t joined = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t* from = threads.dead.data() + slice_of(total, k, n).begin;
            std::copy(from, from + threads.dead_counts[k], threads.dead.data() + joined);
            joined += threads.dead_counts[k];
        }
        std::size_t next = 0;
        for (const EmitterRange& range : ranges) {
            if (range.effect == nullptr) {
                continue;
            }
            std::size_t end = next;
            while (end < joined && threads.dead[end] < range.first + range.count) {
                ++end;
            }
            std::vector<Particle>& particles = emitters[range.emitter].emitter.particles;
            const std::span<const std::size_t> died(threads.dead.data() + next, end - next);
            particles.resize(remove_marked(particles.data(), particles.size(), died, range.first));
            next = end;
        }
    } else {
        for (const EmitterRange& range : ranges) {
            std::vector<Particle>& particles = emitters[range.emitter].emitter.particles;
            if (range.effect != nullptr && !particles.empty()) {
                particles.resize(integrate_particles(particles.data(), particles.size(),
                                                     range.motion.dt, range.motion.step,
                                                     range.motion.damping));
            }
        }
    }

    std::size_t kept = 0;
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        ActiveEmitter& running = emitters[i];
        if (ranges[i].effect == nullptr) {
            continue;
        }
        if (running.emitter.active || !running.emitter.particles.empty()) {
            if (kept != i) {
                emitters[kept] = std::move(running);
            }
            ++kept;
        }
    }
    emitters.erase(emitters.begin() + static_cast<std::ptrdiff_t>(kept), emitters.end());
}

std::size_t ParticleSystem::plan_draws(ParticleThreads& threads) const {
    std::vector<EmitterRange>& ranges = threads.ranges;
    std::vector<std::size_t>& group_sizes = threads.group_sizes;
    std::vector<const ParticleEffect*>& group_effects = threads.group_effects;
    ranges.clear();
    group_sizes.clear();
    group_effects.clear();
    GroupIndex groups;
    std::size_t total = 0;
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        const ActiveEmitter& running = emitters[i];
        const auto effect = effects.find(running.name);
        if (effect == effects.end()) {
            continue;
        }
        const auto [group, added] = groups.find_or_add(running.name);
        if (added) {
            group_sizes.push_back(0);
            group_effects.push_back(&effect->second);
        }
        const std::size_t count = running.emitter.particles.size();
        ranges.push_back(EmitterRange{
            .emitter = i,
            .first = total,
            .count = count,
            .effect = &effect->second,
            .motion = {},
            .group = group,
            .offset = group_sizes[group],
        });
        group_sizes[group] += count;
        total += count;
    }
    return total;
}

void ParticleSystem::collect_into(std::vector<EffectDraw>& draws, ParticleThreads& threads) const {
    std::size_t total = 0;
    for (const ActiveEmitter& running : emitters) {
        total += running.emitter.particles.size();
    }
    if (threads.pool.size() == 1 || total < threads.parallel_from) {
        collect_into(draws);
        return;
    }
    total = plan_draws(threads);
    // Each group's list is sized once and then filled in place: emptied and appended to, it
    // would be written twice, and a list only grows by the particles it gained.
    const std::size_t groups = threads.group_sizes.size();
    draws.resize(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        EffectDraw& draw = draws[g];
        const ParticleEffect& drawn = *threads.group_effects[g];
        draw.texture = drawn.texture;
        draw.sheet_columns = drawn.sheet_columns;
        draw.sheet_rows = drawn.sheet_rows;
        draw.blend = drawn.blend;
        draw.particles.resize(threads.group_sizes[g]);
    }
    const std::size_t n = threads.pool.size();
    auto job = [&](std::size_t k) {
        for_each_part(threads.ranges, slice_of(total, k, n),
                      [&](const EmitterRange& range, std::size_t begin, std::size_t end) {
                          const Emitter& emitter = emitters[range.emitter].emitter;
                          ParticleRender* records =
                              draws[range.group].particles.data() + range.offset;
                          render_particles_to(emitter.particles.data() + begin, end - begin,
                                              range.effect->size, range.effect->color, emitter.tint,
                                              records + begin);
                      });
    };
    threads.pool.run(job);
}

}  // namespace brinmote
