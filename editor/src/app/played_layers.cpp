/*
 * Builds the effect the preview plays and carries a running spawn from one version of it to the
 * next. `layer_places` maps old layer indices to new ones; `follow_layers` renumbers the running
 * emitters by that map, registers the new effect, then spawns the layers that were not playing and
 * hands their emitters the existing name and id. `before` must be the version that the emitters'
 * layer indices still refer to.
 */
#include "editor/src/app/played_layers.h"

#include <algorithm>
#include <optional>

namespace brinmote_editor {

using brinmote::EffectLayer;
using brinmote::LayeredEffect;

LayeredEffect played_effect(const LayeredEffect& effect, const std::vector<std::string>& soloed) {
    LayeredEffect played = effect;
    const bool any_solo = std::ranges::any_of(played.layers, [&](const EffectLayer& layer) {
        return std::ranges::find(soloed, layer.name) != soloed.end();
    });
    // Soloed names that match no layer are ignored, so they cannot mute the whole effect.
    if (!any_solo) {
        return played;
    }
    for (EffectLayer& layer : played.layers) {
        layer.enabled = layer.enabled && std::ranges::find(soloed, layer.name) != soloed.end();
    }
    return played;
}

std::vector<std::size_t> layer_places(const LayeredEffect& before, const LayeredEffect& after) {
    std::vector<std::size_t> places(before.layers.size(), gone);
    std::vector<bool> taken(after.layers.size(), false);
    for (std::size_t i = 0; i < before.layers.size(); ++i) {
        const auto found =
            std::ranges::find(after.layers, before.layers[i].name, &EffectLayer::name);
        if (found != after.layers.end()) {
            const auto k = static_cast<std::size_t>(found - after.layers.begin());
            // The search returns the first match, so a duplicate name can lead to a layer already
            // taken. From [a, a] to [a, a], the second finds index 0 again, is refused here and
            // gets index 1 by position below.
            if (!taken[k]) {
                places[i] = k;
                taken[k] = true;
            }
        }
    }
    // From [a, b] to [a, c], b has no match by name and index 1 is free, so it counts as renamed.
    if (before.layers.size() == after.layers.size()) {
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (places[i] == gone && !taken[i]) {
                places[i] = i;
                taken[i] = true;
            }
        }
    }
    return places;
}

namespace {

// The spawn's position: where a running emitter of it is, less its layer's offset.
simple_vectors::Vector spawn_position(const brinmote::ParticleSystem& system, std::uint64_t id,
                                      const LayeredEffect& before) {
    for (const brinmote::ActiveEmitter& running : system.emitters) {
        if (running.id == id && running.layer < before.layers.size()) {
            return running.position - before.layers[running.layer].offset;
        }
    }
    return {};
}

}  // namespace

void follow_layers(brinmote::ParticleSystem& system, std::string_view name, std::uint64_t id,
                   const LayeredEffect& before, const LayeredEffect& after) {
    const std::vector<std::size_t> places = layer_places(before, after);
    // Must be read before the renumbering below, while `running.layer` still indexes
    // `before.layers`.
    const simple_vectors::Vector position = spawn_position(system, id, before);
    std::vector<bool> was_playing(after.layers.size(), false);
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i] != gone && before.layers[i].enabled) {
            was_playing[places[i]] = true;
        }
    }
    for (brinmote::ActiveEmitter& running : system.emitters) {
        if (running.name != name || running.id != id || running.layer >= places.size()) {
            continue;
        }
        // A removed layer's emitters are left on a layer that does not exist; the next
        // update drops them.
        running.layer = places[running.layer] == gone ? after.layers.size() : places[running.layer];
    }
    system.register_effect(name, after);

    // The layers that start playing, alone under a name of their own, then taken over.
    LayeredEffect starting = after;
    bool any = false;
    for (std::size_t k = 0; k < starting.layers.size(); ++k) {
        EffectLayer& layer = starting.layers[k];
        // Layers that were already playing are disabled in this copy, so the spawn does not ask
        // for them twice.
        layer.enabled = layer.enabled && !was_playing[k];
        any = any || layer.enabled;
    }
    if (!any) {
        return;
    }
    const std::string scratch = std::string(name) + "\n starting layers";
    system.register_effect(scratch, starting);
    const std::uint64_t started = system.spawn(scratch, position);
    system.effects.erase(scratch);
    for (brinmote::ActiveEmitter& running : system.emitters) {
        // Under the caller's id, later calls find these emitters along with the older ones.
        if (running.id == started) {
            running.name = std::string(name);
            running.id = id;
        }
    }
}

}  // namespace brinmote_editor
