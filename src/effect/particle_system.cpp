/*
 * Keeps a table of layered effects by name and a list of running emitters, one per enabled layer
 * of each spawn, and steps and draws them. Each update looks an emitter's effect up again by name,
 * counts down its delay, emits, moves and removes particles, then packs the emitters still in use
 * to the front of the list. Drawing groups emitters by effect layer, so emitters of the same layer
 * share one draw. The variants taking a ParticleThreads number the particles across all emitters
 * and give each thread a slice of those numbers, through ranges that planning fills and writing
 * reads.
 */
#include "src/effect/particle_system.h"

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <utility>

#include "src/effect/field_kernels.h"
#include "src/effect/particle_kernels.h"
#include "src/effect/particle_threads.h"
#include "src/effect/prewarm.h"
#include "src/effect/random.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

// The largest std::size_t, which no index into the plan's slot lists can reach.
constexpr std::size_t not_drawn = static_cast<std::size_t>(-1);

// Since == treats -0 as 0, an offset of -0 counts as the origin too; one with a NaN component does
// not.
bool is_origin(Vector v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Where a layer's emitter stands. A layer in the effect's place takes the position as it is,
// bit for bit (a -0 stays -0).
Vector layer_position(Vector position, Vector offset) {
    return is_origin(offset) ? position : position + offset;
}

// Works out the draw groups of the running emitters into `plan`: a slot per layer of each
// effect drawn, the effects in the order of their first emitter, and a group per slot that
// has an emitter, in slot order. Only grows the plan's lists.
void plan_groups(const ParticleSystem& system, DrawPlan& plan) {
    // emitter_slot gets one entry per emitter, drawn or not, so it can be indexed by the emitter's
    // position in the list. slot_effect points into the effects table, so a plan holds only until
    // an effect's layers or the emitter list change.
    plan.blocks.clear();
    plan.slot_group.clear();
    plan.slot_effect.clear();
    plan.emitter_slot.clear();
    const auto by_effect = [](const std::pair<const LayeredEffect*, std::size_t>& block,
                              const LayeredEffect* effect) {
        // std::less gives a total order over unrelated pointers, which a plain < does not promise;
        // the binary search depends on it.
        return std::less<const LayeredEffect*>{}(block.first, effect);
    };
    for (const ActiveEmitter& running : system.emitters) {
        const auto found = system.effects.find(running.name);
        // The same three conditions as in running_effect, tested here because the slot needs the
        // effect itself and not just its layer's emitter settings.
        if (found == system.effects.end() || running.layer >= found->second.layers.size() ||
            !found->second.layers[running.layer].enabled) {
            plan.emitter_slot.push_back(not_drawn);
            continue;
        }
        const LayeredEffect* effect = &found->second;
        auto block = std::lower_bound(plan.blocks.begin(), plan.blocks.end(), effect, by_effect);
        if (block == plan.blocks.end() || block->first != effect) {
            // A new effect takes a run of slots at the end, one per layer: with 3 layers in the
            // first effect and 2 in the second, they get slots 0 to 2 and 3 to 4. blocks is sorted
            // by address, so an insertion may shift its entries, but each carries its first slot
            // along and slots already given out stay put.
            const std::size_t first = plan.slot_group.size();
            block = plan.blocks.insert(block, {effect, first});
            plan.slot_group.resize(first + effect->layers.size(), 0);
            plan.slot_effect.resize(first + effect->layers.size(), nullptr);
        }
        const std::size_t slot = block->second + running.layer;
        plan.slot_group[slot] = 1;
        plan.slot_effect[slot] = &effect->layers[running.layer].emitter;
        plan.emitter_slot.push_back(slot);
    }
    // Until here slot_group holds only 0 or 1. The marks become group numbers counted from 1, so
    // that 0 can go on meaning a slot without an emitter: 1 0 1 1 turns into 1 0 2 3, with 3
    // groups. Readers subtract 1 to get an index.
    plan.groups = 0;
    for (std::size_t& group : plan.slot_group) {
        if (group != 0) {
            group = ++plan.groups;
        }
    }
}

void describe(EffectDraw& draw, const ParticleEffect& drawn) {
    draw.texture = drawn.texture;
    draw.sheet_columns = drawn.sheet_columns;
    draw.sheet_rows = drawn.sheet_rows;
    draw.blend = drawn.blend;
}

}  // namespace

void ParticleSystem::register_effect(std::string_view name, const LayeredEffect& effect) {
    const auto it = effects.find(name);
    if (it != effects.end()) {
        // Emitters hold the effect's name and a layer index, not a pointer, so those already
        // running follow the new definition from the next update. One whose layer is now disabled
        // or past the end is dropped there with its particles.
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
    // The id is used up even when the name is unknown, so the caller gets a number that matches no
    // emitter. The seed advances only for a known effect, so a failed spawn leaves later random
    // sequences as they were.
    const std::uint64_t id = next_id++;
    const auto found = effects.find(name);
    if (found == effects.end()) {
        return id;
    }
    seed = next_seed(seed);
    const std::vector<EffectLayer>& layers = found->second.layers;
    for (std::size_t k = 0; k < layers.size(); ++k) {
        const EffectLayer& layer = layers[k];
        if (!layer.enabled) {
            continue;
        }
        Emitter emitter;
        emitter.tint = tint;
        // Each layer's generator starts from the spawn's seed combined with the layer's own seed,
        // and skipped layers do not advance the spawn's seed. Switching one layer off therefore
        // leaves the others' starting states alone.
        emitter.rng = emitter_state(layer_spawn_seed(seed, layer.seed));
        emitters.push_back(ActiveEmitter{
            .name = std::string(name),
            .emitter = std::move(emitter),
            .id = id,
            .position = layer_position(position, layer.offset),
            .velocity = {},
            .layer = k,
            .wait = layer.delay,
            .prewarm = layer.prewarm,
        });
        // A layer without a delay is prewarmed at once, with the wind of this moment. A delayed
        // one gets there in update, once still_waiting reports that its wait is over.
        if (!(layer.delay > 0.0f)) {
            finish_prewarm(emitters.back(), layer.emitter, wind);
        }
    }
    return id;
}

// One id covers every layer of a spawn, so the loop does not stop at the first match. Each emitter
// adds its own layer's offset again, which means callers pass the effect's position, not a
// layer's. An unknown id changes nothing.
void ParticleSystem::set_emitter_motion(std::uint64_t id, Vector position, Vector velocity) {
    for (ActiveEmitter& running : emitters) {
        if (running.id != id) {
            continue;
        }
        const auto found = effects.find(running.name);
        const bool placed = found != effects.end() && running.layer < found->second.layers.size();
        running.position =
            placed ? layer_position(position, found->second.layers[running.layer].offset)
                   : position;
        running.velocity = velocity;
    }
}

// Null means the emitter has nothing to run: its effect is gone, its layer index is past the end
// or the layer is disabled. The updates take null as the order to drop the emitter. The pointer
// leads into the effects table, so do not keep it across a register_effect.
const ParticleEffect* ParticleSystem::running_effect(const ActiveEmitter& running) const {
    const auto found = effects.find(running.name);
    if (found == effects.end() || running.layer >= found->second.layers.size()) {
        return nullptr;
    }
    const EffectLayer& layer = found->second.layers[running.layer];
    return layer.enabled ? &layer.emitter : nullptr;
}

namespace {

// Counts what the emitters hold, including those whose layer has been disabled since, as they keep
// their particles until the next update.
template <typename Counted>
std::size_t count_live(const std::vector<ActiveEmitter>& emitters, Counted counted) {
    std::size_t live = 0;
    for (const ActiveEmitter& running : emitters) {
        live += counted(running) ? running.emitter.particles.size() : 0;
    }
    return live;
}

}  // namespace

std::size_t ParticleSystem::live_particles() const {
    return count_live(emitters, [](const ActiveEmitter&) { return true; });
}

std::size_t ParticleSystem::live_particles(std::string_view name) const {
    return count_live(emitters, [&](const ActiveEmitter& running) { return running.name == name; });
}

std::size_t ParticleSystem::live_particles(std::string_view name, std::size_t layer) const {
    return count_live(emitters, [&](const ActiveEmitter& running) {
        return running.name == name && running.layer == layer;
    });
}

namespace {

// Counts a waiting layer's delay down by `dt`: true while it still waits, else `dt` becomes
// the part of the step after the delay. A delay that ends exactly with a step starts the layer
// with the next step: a step of no time would leave its clock at 0 and fire its burst twice.
bool still_waiting(ActiveEmitter& running, float& dt) {
    if (!(running.wait > 0.0f)) {
        return false;
    }
    // With a wait of 0.5 and steps of 0.25, the second step brings the wait to exactly 0 and still
    // counts as waiting, and the third runs in full. With a wait of 0.375 the second step leaves
    // -0.125, so the layer starts in that step with dt = 0.125.
    running.wait -= dt;
    if (running.wait >= 0.0f) {
        return true;
    }
    dt = -running.wait;
    running.wait = 0.0f;
    return false;
}

}  // namespace

void ParticleSystem::update(float dt) {
    // Emitters that stay are moved down over those that go, so their order, and with it the order
    // of draws and records, is unchanged. kept never exceeds i, so no emitter is overwritten
    // before it has been visited.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        ActiveEmitter& running = emitters[i];
        const ParticleEffect* effect = running_effect(running);
        if (effect == nullptr) {
            continue;
        }
        // A copy per emitter, because still_waiting shortens it for a layer that starts partway
        // through the step.
        float step = dt;
        if (!still_waiting(running, step)) {
            finish_prewarm(running, *effect, wind);
            running.emitter.update(*effect, step, running.position, running.velocity, wind);
        }
        // An emitter that has stopped stays until its last particle is gone.
        if (running.emitter.active || !running.emitter.particles.empty()) {
            // Skips moving an emitter onto itself, which could empty its particle list.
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
    // Written to although the method is const: the plan is kept between calls to reuse its lists.
    // Two collections from one system must therefore not overlap in time.
    DrawPlan& plan = draw_plan;
    plan_groups(*this, plan);
    if (draws.size() < plan.groups) {
        draws.resize(plan.groups);
    }
    for (EffectDraw& draw : draws) {
        // clear keeps each list's capacity, so a caller that passes the same draws every frame
        // seldom allocates.
        draw.particles.clear();
    }
    for (std::size_t slot = 0; slot < plan.slot_group.size(); ++slot) {
        if (plan.slot_group[slot] != 0) {
            describe(draws[plan.slot_group[slot] - 1], *plan.slot_effect[slot]);
        }
    }
    // Appending in emitter order fixes the order of records within a group; the threaded version
    // reaches the same order through offsets.
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        const std::size_t slot = plan.emitter_slot[i];
        if (slot != not_drawn) {
            emitters[i].emitter.render_into(*plan.slot_effect[slot],
                                            draws[plan.slot_group[slot] - 1].particles);
        }
    }
    draws.resize(plan.groups);
}

namespace {

// The update with the particles' ageing, removal and motion shared by `threads` from
// `threads.parallel_from` particles on; returns the threads it ran on.
std::size_t update_shared(ParticleSystem& system, float dt, ParticleThreads& threads) {
    // Gets one entry per emitter, even for those without an effect or still waiting, so that
    // ranges[i] belongs to emitter i in the final pass. Those entries have a count of 0 and take
    // no particle numbers.
    std::vector<EmitterRange>& ranges = threads.ranges;
    ranges.clear();
    ranges.reserve(system.emitters.size());  // before anything changes, should it run out of memory
    std::size_t total = 0;
    for (std::size_t i = 0; i < system.emitters.size(); ++i) {
        ActiveEmitter& running = system.emitters[i];
        EmitterRange range{.emitter = i,
                           .first = total,
                           .count = 0,
                           .effect = system.running_effect(running),
                           .motion = {}};
        float step = dt;
        if (range.effect != nullptr && !still_waiting(running, step)) {
            finish_prewarm(running, *range.effect, system.wind);
            // Emission stays on the calling thread and comes before the count is taken, so new
            // particles are numbered, aged and moved with the rest. The returned motion is what
            // the later integration applies.
            range.motion = running.emitter.emit(*range.effect, step, running.position,
                                                running.velocity, system.wind);
            range.count = running.emitter.particles.size();
        }
        ranges.push_back(range);
        total += range.count;
    }

    std::size_t n = total < threads.parallel_from ? 1 : threads.pool.size();
    if (n > 1 && threads.dead.size() < total) {
        // By now delays have been counted down and particles emitted, so the step cannot be
        // started over. A failed allocation is absorbed here and the step finished another way.
        try {
            threads.dead.resize(total);
        } catch (const std::bad_alloc&) {
            n = 1;  // then on this thread alone, which needs no list
        }
    }
    if (n == 1) {
        for (const EmitterRange& range : ranges) {
            std::vector<Particle>& particles = system.emitters[range.emitter].emitter.particles;
            if (range.effect != nullptr && !particles.empty()) {
                particles.resize(integrate_step(particles.data(), particles.size(), range.motion));
            }
        }
    } else {
        auto job = [&](std::size_t k) {
            const Slice slice = slice_of(total, k, n);
            // Each thread writes its dead from the start of its own slice. It cannot find more
            // than the slice holds, so threads never write into each other's part and need no
            // lock.
            std::size_t* dead = threads.dead.data() + slice.begin;
            std::size_t found = 0;
            for_each_part(
                ranges, slice, [&](const EmitterRange& range, std::size_t begin, std::size_t end) {
                    Particle* particles = system.emitters[range.emitter].emitter.particles.data();
                    // Indices are recorded in the numbering across all emitters, hence range.first
                    // + begin. Removal waits until all threads are done, since a slice may end in
                    // the middle of an emitter whose other particles another thread is still
                    // moving.
                    found += integrate_step_marking(particles + begin, end - begin, range.motion,
                                                    range.first + begin, dead + found);
                });
            threads.dead_counts[k] = found;
        };
        threads.pool.run(job);
        // The threads' lists joined in thread order are every dead index in increasing order.
        std::size_t joined = 0;
        // If the slices are 0 to 4 and 5 to 9 and the threads found {1, 4} and {7}, the list is
        // packed to 1 4 7. slice_of must get the same total and n as in the job, or the starts
        // would not match.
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
            // Both the ranges and the dead list rise, so one walk shares the list out. With 4
            // particles in the first emitter and 6 in the second, dead 1 4 7 splits into {1} and
            // {4, 7}; less the second's first of 4, those are its particles 0 and 3.
            std::size_t end = next;
            while (end < joined && threads.dead[end] < range.first + range.count) {
                ++end;
            }
            std::vector<Particle>& particles = system.emitters[range.emitter].emitter.particles;
            const std::span<const std::size_t> died(threads.dead.data() + next, end - next);
            particles.resize(remove_marked(particles.data(), particles.size(), died, range.first));
            next = end;
        }
    }

    // Packing comes last because the ranges refer to emitters by position, and moving one earlier
    // would make them point at others.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < system.emitters.size(); ++i) {
        ActiveEmitter& running = system.emitters[i];
        if (ranges[i].effect == nullptr) {
            continue;
        }
        if (running.emitter.active || !running.emitter.particles.empty()) {
            if (kept != i) {
                system.emitters[kept] = std::move(running);
            }
            ++kept;
        }
    }
    system.emitters.erase(system.emitters.begin() + static_cast<std::ptrdiff_t>(kept),
                          system.emitters.end());
    // The number actually used, which can be 1 even when the caller asked for more.
    return n;
}

}  // namespace

void ParticleSystem::update(float dt, ParticleThreads& threads) {
    if (threads.pool.size() == 1) {
        update(dt);
        return;
    }
    // One thread runs the plain update, which emits and moves each emitter's particles in one
    // pass over them.
    run_split(threads, threads.update_choices, live_particles(), [&](std::size_t n) {
        if (n == 1) {
            update(dt);
            return n;
        }
        return update_shared(*this, dt, threads);
    });
}

DrawLayout ParticleSystem::plan_draws(ParticleThreads& threads) const {
    // Fills threads.ranges and threads.groups for a later write_draws, which must get the same
    // ParticleThreads. No update or other plan may come between, since they refill the ranges and
    // can change the particle lists.
    DrawPlan& plan = draw_plan;
    plan_groups(*this, plan);
    std::vector<EmitterRange>& ranges = threads.ranges;
    std::vector<DrawGroup>& groups = threads.groups;
    ranges.clear();
    groups.assign(plan.groups, DrawGroup{});
    for (std::size_t slot = 0; slot < plan.slot_group.size(); ++slot) {
        if (plan.slot_group[slot] != 0) {
            groups[plan.slot_group[slot] - 1].effect = plan.slot_effect[slot];
        }
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        const std::size_t slot = plan.emitter_slot[i];
        if (slot == not_drawn) {
            continue;
        }
        const std::size_t group = plan.slot_group[slot] - 1;
        const std::size_t count = emitters[i].emitter.particles.size();
        // first numbers particles across all drawn emitters, for slicing; offset counts those of
        // the same group before this emitter. Emitters of 3, 5 and 2 particles in groups 0, 1 and
        // 0 get firsts 0, 3 and 8 and offsets 0, 0 and 3.
        ranges.push_back(EmitterRange{
            .emitter = i,
            .first = total,
            .count = count,
            .effect = plan.slot_effect[slot],
            .motion = {},
            .group = group,
            .offset = groups[group].count,
        });
        groups[group].count += count;
        total += count;
    }
    // Each group starts where the one before ends, so the groups fill one array of total records
    // without gaps. In the example above, both groups count 5 and start at 0 and 5.
    std::size_t start = 0;
    for (DrawGroup& group : groups) {
        group.start = start;
        start += group.count;
    }
    return {groups, total};
}

namespace {

// Hands the runs of `layout` to `write`, shared by `n` threads.
void write_runs(const ParticleSystem& system, ParticleThreads& threads, const DrawLayout& layout,
                std::size_t n, const DrawWriter& write) {
    const std::size_t total = layout.total;
    auto job = [&](std::size_t k) {
        for_each_part(threads.ranges, slice_of(total, k, n),
                      [&](const EmitterRange& range, std::size_t begin, std::size_t end) {
                          const Emitter& emitter = system.emitters[range.emitter].emitter;
                          // A slice can cut an emitter in two, giving two runs with the same group
                          // and tint. begin counts within the emitter, so at is the run's place
                          // within its group, not in the whole layout. Runs never share a place,
                          // but write may be called from several threads at once.
                          write(DrawRun{.particles = emitter.particles.data() + begin,
                                        .count = end - begin,
                                        .effect = range.effect,
                                        .tint = emitter.tint,
                                        .group = range.group,
                                        .at = range.offset + begin});
                      });
    };
    if (n == 1) {
        job(0);
    } else {
        threads.pool.run(job);
    }
}

}  // namespace

void ParticleSystem::write_draws(ParticleThreads& threads, const DrawLayout& layout,
                                 const DrawWriter& write) const {
    run_split(threads, threads.draw_choices, layout.total, [&](std::size_t n) {
        write_runs(*this, threads, layout, n, write);
        return n;
    });
}

void ParticleSystem::collect_into(std::vector<EffectDraw>& draws, ParticleThreads& threads) const {
    if (threads.pool.size() == 1) {
        collect_into(draws);
        return;
    }
    // The choice rests on live_particles(), which also counts particles that will not be drawn;
    // the slices are cut from the layout's own total.
    run_split(threads, threads.collect_choices, live_particles(), [&](std::size_t n) {
        if (n == 1) {
            collect_into(draws);
            return n;
        }
        const DrawLayout layout = plan_draws(threads);
        // Each group's list is sized once and then filled in place: emptied and appended to,
        // it would be written twice, and a list only grows by the particles it gained.
        draws.resize(layout.groups.size());
        for (std::size_t g = 0; g < draws.size(); ++g) {
            describe(draws[g], *layout.groups[g].effect);
            // All lists get their final size before any thread starts, because a resize during the
            // writing could move records that others are filling. Old records need no clearing, as
            // the runs cover every place.
            draws[g].particles.resize(layout.groups[g].count);
        }
        write_runs(*this, threads, layout, n, [&draws](const DrawRun& run) {
            render_particles_to(run.particles, run.count, run.effect->size, run.effect->color,
                                run.tint, draws[run.group].particles.data() + run.at,
                                &run.effect->look);
        });
        return n;
    });
}

}  // namespace brinmote
