#pragma once

#include "image/rgba_image.h"

namespace brinmote_editor {

using image_files::RgbaImage;

// The editor's "grid" texture: 4 x 4 cells of 64 x 64 pixels, each an antialiased disc that grows
// and turns through the hues from cell 0 (top-left) to cell 15 (bottom-right). Played as a 4 x 4
// sheet it makes sheet animation easy to see.
RgbaImage grid_sheet();

}  // namespace brinmote_editor
