#pragma once
// The emitter the preview plays (the editor's and `mote render`'s alike): the previewed effect
// started at a position, and started again once a non-looping effect has ended.

#include <cstdint>
#include <string_view>

#include "math/simple_vectors.h"
#include "src/effect/particle_system.h"

namespace brinmote_editor {

// The name the previewed effect is registered under in the simulation.
inline constexpr std::string_view preview_effect_name = "preview";

// Starts the previewed effect at `position` (every enabled layer); the id its emitters share.
std::uint64_t start_preview_emitter(brinmote::ParticleSystem& system,
                                    simple_vectors::Vector position);

// Once every emitter has ended, starts the previewed effect again at `position`, with
// `emitter` taking the new id. True when it did.
bool restart_ended_preview(brinmote::ParticleSystem& system, std::uint64_t& emitter,
                           simple_vectors::Vector position);

}  // namespace brinmote_editor
