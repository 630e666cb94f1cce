#pragma once
// `mote render --compare`: the golden image read before rendering, the rendered image compared
// with it, and the findings.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "image/rgba_image.h"
#include "tools/image_comparison.h"
#include "tools/png_output.h"
#include "tools/render_options.h"

namespace mote_tool {

struct Golden {
    std::string path;
    image_files::RgbaImage image;
    std::string output;      // the rendered image it is compared with
    std::string difference;  // where the picture of the differences goes
};

// Reads `options.compare` and checks, before anything is rendered, that the rendered image can be
// compared with it: the sizes agree, and neither the image nor the picture of its differences
// would be written over the golden one. The error is one line.
std::expected<Golden, std::string> prepare_comparison(const RenderOptions& options);

// Compares the rendered image with the golden one; where they differ, stages the picture of the
// differences with the rendered images, so both land together or neither does.
std::expected<ImageComparison, PngWriteError> compare_with_golden(
    const Golden& golden, std::span<const std::uint8_t> rendered, int tolerance, PngWriter& writer);

// After the images were written: says how they differ on standard output (exit status 1), or
// removes the picture of differences an earlier run left (exit status 0).
int finish_comparison(const Golden& golden, const ImageComparison& comparison, int tolerance);

}  // namespace mote_tool
