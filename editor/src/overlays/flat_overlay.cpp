/*
 * Builds an overlay's complete WGSL as a new string, copying both parts.
 */
#include "editor/src/overlays/flat_overlay.h"

#include "embedded/flat_overlay_wgsl.h"

namespace brinmote_editor {

std::string flat_overlay_source(std::string_view own) {
    return std::string(flat_overlay_wgsl) + std::string(own);
}

}  // namespace brinmote_editor
