#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "math/simple_vectors.h"
#include "src/effect/particle_effect.h"

namespace brinmote {

// A file holds at most this many layers; the reader ignores the rest.
inline constexpr std::size_t max_layers = 64;

// One layer of an effect: a complete emitter, placed and timed within the effect.
struct EffectLayer {
    std::string name;               // unique within the effect; empty only for a lone layer
    simple_vectors::Vector offset;  // the layer's origin relative to the effect's position
    float delay = 0.0f;             // seconds after the effect starts before the layer starts
    bool enabled = true;            // a disabled layer is kept but neither run nor drawn
    std::uint32_t seed = 0;         // mixed into every spawn's seed; 0 takes the spawn's own
    bool prewarm = false;           // starts in its steady state (see `prewarm_steps`)
    ParticleEffect emitter;

    friend bool operator==(const EffectLayer&, const EffectLayer&) = default;
};

// An effect of one or more layers, run together and drawn in order (later over earlier).
// A file without layer headers is one unnamed layer at the effect's position, so a
// `ParticleEffect` converts to the layered effect that its text reads as.
struct LayeredEffect {
    std::vector<EffectLayer> layers = {EffectLayer{}};

    LayeredEffect() = default;
    // Implicit: one emitter is an effect of one layer.
    LayeredEffect(ParticleEffect single) { layers.front().emitter = std::move(single); }

    // Reads .particle text with or without layer headers. Never fails, like
    // `ParticleEffect::parse`, and always gives at least one layer.
    static LayeredEffect parse(std::string_view text);

    friend bool operator==(const LayeredEffect&, const LayeredEffect&) = default;
};

// The canonical text: a lone unnamed layer in its place with the spawn's own seed is written
// without a layer header, exactly as its `ParticleEffect`; anything else as one `# layer`
// block per layer. Deterministic.
std::string to_text(const LayeredEffect& effect);

// Whether `effect` is written without a layer header.
bool is_lone_layer(const LayeredEffect& effect);

// The effect as the reader gives it back from its text: names trimmed and unique (an empty
// one becomes "layer N", a repeated one gets " 2", " 3"... appended), delays finite and not
// negative, at most `max_layers` layers, at least one.
LayeredEffect normalised(LayeredEffect effect);

// `wanted` itself when `taken(wanted)` is false, else the first of "wanted 2", "wanted 3"... that
// is not taken: the one rule by which the reader, `normalised` and the editor keep names unique.
template <class Taken>
std::string unique_layer_name(std::string_view wanted, const Taken& taken) {
    std::string name(wanted);
    for (std::size_t n = 2; taken(std::string_view(name)); ++n) {
        name = std::string(wanted) + ' ' + std::to_string(n);
    }
    return name;
}

// The seed of a layer without a `seed` setting: a fixed hash of its name; 0 for no name,
// so the lone layer of a file without layers runs on the spawn's own seed.
std::uint32_t layer_name_seed(std::string_view name);

// The seed a layer's emitter starts from in a spawn that drew `spawn_seed`. A layer seed of 0
// gives the spawn seed itself; any other mixes the two so that layers draw unrelated numbers.
std::uint32_t layer_spawn_seed(std::uint32_t spawn_seed, std::uint32_t layer_seed);

}  // namespace brinmote
