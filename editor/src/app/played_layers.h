#pragma once
// Which layers of the edited effect the preview plays, and how running emitters follow the
// layers when they are added, removed, reordered, muted or soloed, so that such an operation
// restarts nothing and changes no other layer's particles.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "math/simple_vectors.h"
#include "src/effect/layered_effect.h"
#include "src/effect/particle_system.h"

namespace brinmote_editor {

// The effect as the preview plays it: every layer in its place with its own seed, disabled
// unless it is enabled and, while any layer is soloed, soloed. Keeping the muted layers in
// place keeps every layer's index and seed, so muting one leaves the others' particles alone.
brinmote::LayeredEffect played_effect(const brinmote::LayeredEffect& effect,
                                      const std::vector<std::string>& soloed);

// Where each layer of `before` is in `after`: the layer of the same name, or, for a layer
// renamed in place (the same count of layers, no other match), the one at its position;
// `gone` for a layer that was removed.
inline constexpr std::size_t gone = static_cast<std::size_t>(-1);
std::vector<std::size_t> layer_places(const brinmote::LayeredEffect& before,
                                      const brinmote::LayeredEffect& after);

// Registers `after` (as played) under `name` in place of `before`: the running emitters of
// spawn `id` move with their layers, those of removed layers stop, and a layer that starts
// playing (added, enabled, unmuted by a solo) starts now, under the same id, at the spawn's
// position (the next motion update puts it where the others are).
void follow_layers(brinmote::ParticleSystem& system, std::string_view name, std::uint64_t id,
                   const brinmote::LayeredEffect& before, const brinmote::LayeredEffect& after);

}  // namespace brinmote_editor
