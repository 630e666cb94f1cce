/*
 * Steps a particle system forward and brings it to any step count by putting back a held state and
 * running the steps that remain. Stepping adds snapshots to the timeline, sorted by step and
 * bounded by a byte budget; seeking picks among them, the start state and the system as it stands.
 * The timeline's step count stands for the state of the system, so once a timeline has started the
 * system must advance through step_timeline or seek.
 */
#include "src/effect/timeline.h"

#include <algorithm>
#include <iterator>

namespace brinmote {

SimulationState capture(const ParticleSystem& system) {
    return {system.emitters, system.next_id, system.seed, system.wind};
}

void restore(ParticleSystem& system, const SimulationState& state) {
    // Element-wise assignment keeps each particle list's capacity: no allocation when the
    // lists are already as long.
    system.emitters = state.emitters;
    system.next_id = state.next_id;
    system.seed = state.seed;
    system.wind = state.wind;
}

std::size_t state_bytes(const SimulationState& state) {
    // Counts elements by size, not capacity, so spare room in the vectors is left out of the
    // budget.
    std::size_t bytes = sizeof(SimulationState) + state.emitters.size() * sizeof(ActiveEmitter);
    for (const ActiveEmitter& running : state.emitters) {
        bytes += running.name.size() + running.emitter.particles.size() * sizeof(Particle);
    }
    return bytes;
}

Timeline start_timeline(const ParticleSystem& system) {
    Timeline timeline;
    timeline.start = capture(system);
    return timeline;
}

namespace {

auto at_or_after(std::vector<Snapshot>& snapshots, std::uint64_t step) {
    return std::ranges::lower_bound(snapshots, step, {}, &Snapshot::step);
}

void drop_oldest(Timeline& timeline) {
    const auto oldest = std::ranges::min_element(timeline.snapshots, {}, &Snapshot::taken);
    // The bytes come off first, since the erase invalidates `oldest`.
    timeline.snapshot_bytes -= oldest->bytes;
    timeline.snapshots.erase(oldest);
}

void take_snapshot(Timeline& timeline, const ParticleSystem& system) {
    const auto place = at_or_after(timeline.snapshots, timeline.step);
    // After a seek backwards, stepping passes over steps whose snapshots are still held; those are
    // kept as they are.
    if (place != timeline.snapshots.end() && place->step == timeline.step) {
        return;
    }
    SimulationState state = capture(system);
    const std::size_t bytes = state_bytes(state);
    // A state larger than the whole budget would push out every snapshot and then itself.
    if (bytes > timeline.memory_limit) {
        return;
    }
    const std::uint64_t step = timeline.step;
    timeline.snapshots.insert(place, Snapshot{step, timeline.taken++, bytes, std::move(state)});
    timeline.snapshot_bytes += bytes;
    // The new snapshot has the highest `taken` and fits the limit alone, so the loop ends before
    // it reaches that one or an empty list.
    while (timeline.snapshot_bytes > timeline.memory_limit) {
        drop_oldest(timeline);
    }
}

}  // namespace

void step_timeline(Timeline& timeline, ParticleSystem& system, ParticleThreads& threads) {
    system.update(k_fixed_step, threads);
    ++timeline.step;
    if (timeline.snapshot_every != 0 && timeline.step % timeline.snapshot_every == 0) {
        take_snapshot(timeline, system);
    }
}

std::uint64_t seek(Timeline& timeline, ParticleSystem& system, ParticleThreads& threads,
                   std::uint64_t step) {
    // The latest held state at or before `step`: the start, a snapshot, or the system itself.
    std::uint64_t from = 0;
    const SimulationState* restored = &timeline.start;
    // Searching for `step + 1` gives the first snapshot past the target, so the one before it is
    // the latest usable. With snapshots at 30, 60 and 90 and a target of 60, `after` is 90 and
    // `found` is 60.
    auto after = at_or_after(timeline.snapshots, step + 1);
    if (after != timeline.snapshots.begin()) {
        const Snapshot& found = *std::prev(after);
        from = found.step;
        restored = &found.state;
    }
    // With a snapshot at 60 and the system at 70, a target of 80 runs 10 steps on from 70, while a
    // target of 65 restores 60 and runs 5.
    if (timeline.step <= step && timeline.step >= from) {
        from = timeline.step;
    } else {
        restore(system, *restored);
        timeline.step = from;
    }
    // Stepping can insert and drop snapshots, so `after` and `restored` must not be used from here
    // on.
    while (timeline.step < step) {
        step_timeline(timeline, system, threads);
    }
    return step - from;
}

}  // namespace brinmote
