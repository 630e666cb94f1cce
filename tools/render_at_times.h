#pragma once
// `mote render`'s drawing for other subcommands: an effect at chosen moments, through the same
// camera, simulation and overlays as the frames `mote render` writes.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "src/effect/layered_effect.h"
#include "tools/render_options.h"

namespace mote_tool {

// The effect `times` seconds after it starts (each rounded to whole steps of `options.dt`), as
// straight-alpha RGBA images of `options.width` x `options.height`, in the order of `times`.
// `input` is the effect's file, where its textures are looked for. Of the options, the size,
// background, camera, overlays, step and threads count; the times must be finite and not
// negative.
std::expected<std::vector<std::vector<std::uint8_t>>, std::string> render_at_times(
    const brinmote::LayeredEffect& effect, const std::string& input, const RenderOptions& options,
    std::span<const float> times);

}  // namespace mote_tool
