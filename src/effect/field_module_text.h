#pragma once
// The text of the `# noise`, `# forces` and `# collision` sections. The file reader hands their
// key lines here and the writer appends them after the other sections.

#include <functional>
#include <string>
#include <string_view>

#include "src/effect/field_modules.h"
#include "src/effect/particle_effect.h"

namespace brinmote {

// Told of each value that does not read or lies outside its range, with what is used instead.
using ValueNote = std::function<void(std::string message)>;

// Each reads one key line of its section into the module; false when the key is not one of the
// section's. An unreadable value takes the key's default; one out of range is brought into it.
bool read_noise_key(NoiseModule& noise, std::string_view key, std::string_view value,
                    const ValueNote& note);
bool read_forces_key(ForcesModule& forces, std::string_view key, std::string_view value,
                     const ValueNote& note);
bool read_collision_key(CollisionModule& collision, std::string_view key, std::string_view value,
                        const ValueNote& note);

// Appends a section with every key for each module that is on or differs from its defaults;
// a module at its defaults is not written, so files without them keep their bytes.
void append_field_modules(std::string& out, const ParticleEffect& effect);

}  // namespace brinmote
