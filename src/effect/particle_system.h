#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "math/simple_vectors.h"
#include "src/effect/draw_layout.h"
#include "src/effect/emitter.h"
#include "src/effect/gradient.h"
#include "src/effect/layered_effect.h"
#include "src/effect/particle.h"
#include "src/effect/particle_effect.h"

namespace brinmote {

// One running emitter of one layer of a registered effect. A spawn starts one per enabled
// layer, all with the spawn's id.
struct ActiveEmitter {
    std::string name;  // the registered effect it runs
    Emitter emitter;
    std::uint64_t id = 0;
    simple_vectors::Vector position;  // world position, where new particles start
    simple_vectors::Vector velocity;  // world units per second; only counts distance emission
    std::size_t layer = 0;            // the layer of the effect it runs
    float wait = 0.0f;                // seconds until the layer starts (its delay)
    bool prewarm = false;             // to be advanced to its steady state when it starts
};

// What `collect` works out before it writes a record, kept between frames so that a steady
// frame allocates nothing however many groups there are. Its contents mean nothing outside.
struct DrawPlan {
    // The registered effects drawn, by address, each with its first slot; a slot per layer.
    std::vector<std::pair<const LayeredEffect*, std::size_t>> blocks;
    std::vector<std::size_t> slot_group;             // 0: no emitter, else the group + 1
    std::vector<const ParticleEffect*> slot_effect;  // the layer's emitter parameters
    std::vector<std::size_t> emitter_slot;           // per running emitter; npos: not drawn
    std::size_t groups = 0;
};

// One draw group: every particle of one layer of one effect, with how the layer is drawn.
struct EffectDraw {
    std::string texture;
    std::vector<ParticleRender> particles;
    std::uint32_t sheet_columns = 1;
    std::uint32_t sheet_rows = 1;
    BlendMode blend = BlendMode::Alpha;
};

// Runs effects: effects are registered by name, emitters of them are started at a position,
// moved, advanced by the frame time, and collected as one draw group per layer.
// The same calls give the same particles, bit for bit, on every build and for every number of
// threads the per-particle work is shared by.
struct ParticleThreads;

struct ParticleSystem {
    std::vector<ActiveEmitter> emitters;  // in the order they were started
    std::map<std::string, LayeredEffect, std::less<>> effects;
    std::uint64_t next_id = 1;    // id of the next started emitter; ids are never reused
    std::uint32_t seed = 1;       // state of the sequence of emitter seeds
    simple_vectors::Vector wind;  // acceleration added to every effect's gravity

    // Stores a copy of `effect` under `name`, replacing an earlier one. Running emitters of
    // that name use it from their next update on (each its layer, by position); their
    // particles keep their state. An effect of one emitter is an effect of one layer.
    void register_effect(std::string_view name, const LayeredEffect& effect);

    // Starts the effect registered as `name` at `position`: one emitter per enabled layer at
    // `position` plus the layer's offset, each starting after the layer's delay. One seed is
    // drawn per spawn; each layer mixes it with its own. Returns the id all of them share.
    // The id is used up even when no such effect is registered; then nothing starts.
    std::uint64_t spawn(std::string_view name, simple_vectors::Vector position);
    std::uint64_t spawn_tinted(std::string_view name, simple_vectors::Vector position,
                               const Color& tint);

    // Moves every emitter with that id, each to `position` plus its layer's offset; does
    // nothing when there is none.
    void set_emitter_motion(std::uint64_t id, simple_vectors::Vector position,
                            simple_vectors::Vector velocity);

    // Advances every emitter by `dt` seconds. A layer still waiting for its delay counts the
    // time down and starts with what is left of the step. Emitters whose effect or layer is
    // no longer registered or enabled, and emitters that have stopped and have no particles
    // left, are removed: an effect has ended when none of its emitters is left.
    void update(float dt);
    // The same, with the particles' ageing, removal and motion shared by `threads`; emission
    // stays in order on the calling thread.
    void update(float dt, ParticleThreads& threads);

    // The particles alive in every emitter; in the emitters of the effect `name`; in those of
    // its layer `layer`.
    std::size_t live_particles() const;
    std::size_t live_particles(std::string_view name) const;
    std::size_t live_particles(std::string_view name, std::size_t layer) const;

    // The emitter parameters `running` runs on; none when its effect is gone or its layer is
    // gone or disabled.
    const ParticleEffect* running_effect(const ActiveEmitter& running) const;

    // One draw group per layer of an effect that has running emitters: their particles in
    // emitter order and, within an emitter, in particle order. The groups of one effect come
    // in layer order, so that later layers are drawn over earlier ones; effects in the order
    // of their first running emitter.
    std::vector<EffectDraw> collect() const;

    // The same into `draws`, reusing the storage it already holds: no allocation once the
    // groups are as large as before.
    void collect_into(std::vector<EffectDraw>& draws) const;
    // The same, with the draw records written by `threads`.
    void collect_into(std::vector<EffectDraw>& draws, ParticleThreads& threads) const;

    // What `collect_into` fills, for writers of the same records in another form: the draw
    // groups in order with their places in one buffer of all the drawn particles. The layout
    // lives in `threads` (with each drawn emitter's range) until the next call.
    DrawLayout plan_draws(ParticleThreads& threads) const;

    // Hands every particle of `layout`, the last `plan_draws`, to `write` in runs of one
    // emitter's particles, shared by `threads` from `threads.parallel_from` particles on.
    void write_draws(ParticleThreads& threads, const DrawLayout& layout,
                     const DrawWriter& write) const;

    // Scratch of `collect`: not part of the system's state.
    mutable DrawPlan draw_plan;
};

}  // namespace brinmote
