#pragma once
// A preview pass spread over several passes into the same target, for a software GPU on which
// one pass of many large particles takes longer than a frame may: each part draws the next range
// of the instances over what the parts before it drew, in the same order, so that any blending
// gives the image one pass would.

#include <cstdint>
#include <string_view>

#include "editor/src/scene/preview_scene.h"

namespace brinmote_editor {

// Which of a pass's instances one part draws, and whether it opens or closes the pass.
struct PassPart {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    bool opens = true;   // clears the target and draws what lies under the particles
    bool closes = true;  // draws what lies over them
};

// The part `part` of the pass `render_preview_pass` draws with the same arguments, submitted.
// Overlays under the particles (wind veil, grid) come with the opening part, those over them
// (outlines, axes) with the closing one.
void render_preview_part(WGPUDevice device, WGPUQueue queue, WGPUTextureView view, PixelSize size,
                         WGPUColor clear, std::string_view label,
                         const brinmote::ParticleRenderer& particles, PreviewOverlays overlays,
                         PassPart part);

}  // namespace brinmote_editor
