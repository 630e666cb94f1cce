#pragma once
// Seeking a running simulation to an exact moment: the state after a number of fixed steps
// from a start, found by restoring the nearest earlier snapshot and stepping on from there.
// Snapshots are taken while stepping at regular effect times, within a memory budget.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "math/simple_vectors.h"
#include "src/effect/fixed_step.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"

namespace brinmote {

// Everything an update reads or changes besides the registered effects: the running emitters
// (particles, random states, clocks, delays), the id and seed sequences and the wind.
struct SimulationState {
    std::vector<ActiveEmitter> emitters;
    std::uint64_t next_id = 1;
    std::uint32_t seed = 1;
    simple_vectors::Vector wind;
};

SimulationState capture(const ParticleSystem& system);
// Puts `state` back into `system`, reusing the storage its emitters already hold.
void restore(ParticleSystem& system, const SimulationState& state);
// The memory `state` holds, roughly: its particles, emitters and names.
std::size_t state_bytes(const SimulationState& state);

struct Snapshot {
    std::uint64_t step = 0;   // fixed steps from the start
    std::uint64_t taken = 0;  // order of taking, for dropping the oldest first
    std::size_t bytes = 0;
    SimulationState state;
};

inline constexpr std::uint64_t k_snapshot_every = k_steps_per_second / 2;  // half a second
inline constexpr std::size_t k_snapshot_memory = std::size_t{256} << 20;   // 256 MiB

// The fixed-step history of one simulation from its start. The registered effects must stay as
// they were at the start: after a change, start a new timeline.
struct Timeline {
    std::uint64_t step = 0;  // fixed steps the simulation has taken since the start
    std::uint64_t snapshot_every = k_snapshot_every;
    std::size_t memory_limit = k_snapshot_memory;  // for the snapshots; the start is kept apart
    SimulationState start;                         // never dropped
    std::vector<Snapshot> snapshots;               // by step, increasing
    std::size_t snapshot_bytes = 0;
    std::uint64_t taken = 0;
};

// A timeline whose start is `system` as it is now (typically just after the spawn).
Timeline start_timeline(const ParticleSystem& system);

// One fixed step of 1/60 s, and a snapshot when the new step is due one.
void step_timeline(Timeline& timeline, ParticleSystem& system, ParticleThreads& threads);

// Brings `system` to the state after `step` fixed steps from the start: on from where it is
// when no snapshot lies closer, else from the latest snapshot at or before `step` (or the
// start). Returns the steps it ran: fewer than `snapshot_every` whenever the snapshot it needed
// is still held. Bit for bit the state of stepping from the start, for any number of threads.
std::uint64_t seek(Timeline& timeline, ParticleSystem& system, ParticleThreads& threads,
                   std::uint64_t step);

}  // namespace brinmote
