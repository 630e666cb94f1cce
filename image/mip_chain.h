#pragma once

#include <vector>

#include "image/rgba_image.h"

namespace image_files {

// The smaller levels of a texture's mip chain, each half the size of the one before (rounded
// down, at least 1) down to 1 × 1; `image` itself, level 0, is not among them. Each pixel is the
// average of the 2 × 2 pixels above it (the last row or column counted again where a side is
// odd), taken the way the GPU blends: colour in linear light and weighted by alpha, so that
// sRGB-encoded texels keep their brightness and fully transparent pixels give no colour to
// their neighbours. A uniform area keeps its exact bytes.
std::vector<RgbaImage> mip_chain(const RgbaImage& image);

}  // namespace image_files
