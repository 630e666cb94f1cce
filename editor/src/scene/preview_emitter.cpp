/*
 * Starts the previewed effect in a simulation and restarts it when no emitters are left; the
 * caller keeps the position and id between calls.
 */
#include "editor/src/scene/preview_emitter.h"

namespace brinmote_editor {

std::uint64_t start_preview_emitter(brinmote::ParticleSystem& system,
                                    simple_vectors::Vector position) {
    return system.spawn(preview_effect_name, position);
}

bool restart_ended_preview(brinmote::ParticleSystem& system, std::uint64_t& emitter,
                           simple_vectors::Vector position) {
    if (!system.emitters.empty()) {
        // `emitter` keeps its old id here.
        return false;
    }
    emitter = start_preview_emitter(system, position);
    return true;
}

}  // namespace brinmote_editor
