#pragma once
// The shader text of a flat overlay (ground grid, wind): flat_overlay.wgsl, which declares the
// vertex output and the uniform binding, followed by the overlay's own WGSL.

#include <string>
#include <string_view>

namespace brinmote_editor {

std::string flat_overlay_source(std::string_view own);

}  // namespace brinmote_editor
