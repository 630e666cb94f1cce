#include "src/effect/particle_system.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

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

}  // namespace brinmote
