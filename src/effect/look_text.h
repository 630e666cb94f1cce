#pragma once
// The look keys in the .particle text: `speed_curve` under "# life", `scale` under "# size",
// `tint_min` and `tint_max` under "# color", `spin_curve` under "# spin", and the "# render"
// section. Kept apart from the reader and writer of the older keys, which call in here.

#include <functional>
#include <string>
#include <string_view>

#include "src/effect/look_modules.h"

namespace brinmote {

// Told of each value the reader replaces or ignores, as lint reports it.
using LookNote = std::function<void(std::string message)>;

// Reads one key line of `section` ("life", "size", "color", "spin", "render") into `look`;
// false when the key is not a look key of that section.
bool read_look_key(std::string_view section, std::string_view key, std::string_view value,
                   LookModules& look, const LookNote& note);

// The look lines of `section`, each ending in "\n"; nothing for the ones at their defaults.
std::string look_lines(std::string_view section, const LookModules& look);

}  // namespace brinmote
