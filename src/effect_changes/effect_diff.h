#pragma once
// The differences between two effects by meaning, one line each, grouped by layer and section:
//   emit.rate: 80 -> 120            a value changed
//   + emit.burst: 10                a key that only the second effect writes
//   - emit.radius: 0.5              a key that only the first effect writes
//   + layer sparks                  a layer only in the second effect
//   - layer smoke                   a layer only in the first effect
//   layer flames: moved 1 -> 2      a layer in another place (positions from 1)
// Keys inside named layers start with the layer's name: "flames: emit.rate: 45 -> 50",
// "+ flames: emit.burst: 10". An empty value shows as "". Layers are matched by name.

#include <string>
#include <vector>

#include "src/effect/layered_effect.h"
#include "src/effect_changes/effect_entries.h"

namespace effect_changes {

std::vector<std::string> describe_differences(EffectEntries a, EffectEntries b);

std::vector<std::string> describe_differences(const brinmote::LayeredEffect& a,
                                              const brinmote::LayeredEffect& b);

}  // namespace effect_changes
