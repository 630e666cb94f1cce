#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "math/simple_vectors.h"
#include "src/effect/emitter.h"
#include "src/effect/gradient.h"
#include "src/effect/particle.h"
#include "src/effect/particle_effect.h"

namespace brinmote {

// One running emitter of a registered effect.
struct ActiveEmitter {
    std::string name;  // the registered effect it runs
    Emitter emitter;
    std::uint64_t id = 0;
    simple_vectors::Vector position;  // world position, where new particles start
    simple_vectors::Vector velocity;  // world units per second; only counts distance emission
};

// One draw group: every particle of one effect, with how the effect is drawn.
struct EffectDraw {
    std::string texture;
    std::vector<ParticleRender> particles;
    std::uint32_t sheet_columns = 1;
    std::uint32_t sheet_rows = 1;
    BlendMode blend = BlendMode::Alpha;
};

// Runs effects: effects are registered by name, emitters of them are started at a position,
// moved, advanced by the frame time, and collected as one draw group per effect.
// The same calls give the same particles, bit for bit, on every build and for every number of
// threads the per-particle work is shared by.
struct ParticleThreads;

struct ParticleSystem {
    std::vector<ActiveEmitter> emitters;  // in the order they were started
    std::map<std::string, ParticleEffect, std::less<>> effects;
    std::uint64_t next_id = 1;    // id of the next started emitter; ids are never reused
    std::uint32_t seed = 1;       // state of the sequence of emitter seeds
    simple_vectors::Vector wind;  // acceleration added to every effect's gravity

    // Stores a copy of `effect` under `name`, replacing an earlier one. Running emitters of
    // that name use it from their next update on; their particles keep their state.
    void register_effect(std::string_view name, const ParticleEffect& effect);

    // Starts an emitter of the effect registered as `name` at `position` and returns its id.
    // The id is used up even when no such effect is registered; then nothing starts.
    std::uint64_t spawn(std::string_view name, simple_vectors::Vector position);
    std::uint64_t spawn_tinted(std::string_view name, simple_vectors::Vector position,
                               const Color& tint);

    // Moves the first emitter with that id; does nothing when there is none.
    void set_emitter_motion(std::uint64_t id, simple_vectors::Vector position,
                            simple_vectors::Vector velocity);

    // Advances every emitter by `dt` seconds. Emitters whose effect is no longer registered
    // and emitters that have stopped and have no particles left are removed.
    void update(float dt);
    // The same, with the particles' ageing, removal and motion shared by `threads`; emission
    // stays in order on the calling thread.
    void update(float dt, ParticleThreads& threads);

    // One draw group per effect that has running emitters: their particles in emitter order
    // and, within an emitter, in particle order. The order of the groups is unspecified.
    std::vector<EffectDraw> collect() const;

    // The same into `draws`, reusing the storage it already holds: no allocation once the
    // groups are as large as before.
    void collect_into(std::vector<EffectDraw>& draws) const;
    // The same, with the draw records written by `threads`.
    void collect_into(std::vector<EffectDraw>& draws, ParticleThreads& threads) const;

    // The layout `collect_into` fills, without writing a record, for writers of the same
    // records in another form: `threads.ranges` gets each drawn emitter's particles with their
    // group and their offset in it, `threads.group_sizes` and `threads.group_effects` each
    // group's count and effect, in the order of the groups. Returns the particles drawn.
    std::size_t plan_draws(ParticleThreads& threads) const;
};

}  // namespace brinmote
