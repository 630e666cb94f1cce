/*
 * Holds a rendered image against a golden one in three steps that share one Golden.
 * prepare_comparison fills it before anything is drawn, so a bad path or a wrong size costs no
 * rendering. compare_with_golden then takes the finished pixels and hands the picture of the
 * differences to the caller's PngWriter, which the caller commits. finish_comparison comes last
 * and turns the counts into text and an exit status. The second step relies on the size check made
 * in the first.
 */
#include "tools/render_comparison.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "image/image_error.h"
#include "image/load_image.h"

namespace mote_tool {
namespace {

namespace fs = std::filesystem;

// There is no default case: an ImageProblem without a case here leaves the wording empty, and the
// message would begin with ": ". The loader's detail, if it gives one, follows the path in
// brackets.
std::string golden_problem(const image_files::ImageError& error, const std::string& path) {
    using image_files::ImageProblem;
    std::string words;
    switch (error.problem) {
        case ImageProblem::not_found:
            words = "golden image not found";
            break;
        case ImageProblem::unreadable:
            words = "golden image not readable";
            break;
        case ImageProblem::not_an_image:
            words = "golden file is not an image";
            break;
        case ImageProblem::truncated:
            words = "golden image truncated";
            break;
        case ImageProblem::damaged:
            words = "golden image damaged";
            break;
        case ImageProblem::too_large:
            words = "golden image too large";
            break;
    }
    words += ": " + path;
    if (!error.detail.empty()) {
        words += " (" + error.detail + ")";
    }
    return words;
}

// Whether writing `target` would replace `golden`: the same file, through a link or another
// spelling of its path included.
bool replaces(const std::string& target, const std::string& golden) {
    // Asks the file system whether both names reach one file, which settles links. It can only say
    // yes when the files exist, and a failure counts as no.
    std::error_code error;
    if (fs::equivalent(target, golden, error)) {
        return true;
    }
    // For paths not yet there, the spellings are compared once resolved: with a folder "out",
    // "out/../a.png" and "a.png" come out equal. If either cannot be resolved, the answer is no.
    std::error_code first;
    std::error_code second;
    const fs::path a = fs::weakly_canonical(target, first);
    const fs::path b = fs::weakly_canonical(golden, second);
    return !first && !second && a == b;
}

std::string size_text(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::expected<Golden, std::string> prepare_comparison(const RenderOptions& options) {
    Golden golden;
    golden.path = *options.compare;
    // A sheet is written to the output path as given, while a single frame has its "%d" filled
    // with 0, so "fire%d.png" is compared as "fire0.png".
    golden.output = options.sheet ? options.output : frame_path(options.output, 0);
    golden.difference = difference_image_path(golden.output);
    for (const std::string& target : {golden.output, golden.difference}) {
        if (replaces(target, golden.path)) {
            return std::unexpected("--compare " + golden.path + ": writing " + target +
                                   " would replace the golden image");
        }
    }
    // Without this check a bad place for the picture would show up only after rendering, and only
    // in runs where pixels differ.
    if (const auto problem = check_output(golden.difference)) {
        return std::unexpected("cannot write " + problem->path + ": " + problem->reason);
    }
    auto image = image_files::load_image_file(golden.path);
    if (!image) {
        return std::unexpected(golden_problem(image.error(), golden.path));
    }
    // The golden image must match the whole picture, not one frame: 128x128 frames on a 4x3 sheet
    // need a golden image of 512x384.
    const std::uint32_t columns = options.sheet ? (*options.sheet)[0] : 1;
    const std::uint32_t rows = options.sheet ? (*options.sheet)[1] : 1;
    const std::uint32_t width = options.width * columns;
    const std::uint32_t height = options.height * rows;
    if (image->width != width || image->height != height) {
        return std::unexpected("golden image " + golden.path + " is " +
                               size_text(image->width, image->height) + ", the image rendered " +
                               size_text(width, height) + " (--size" +
                               (options.sheet ? " and --sheet give" : " gives") + " its size)");
    }
    golden.image = std::move(*image);
    return golden;
}

std::expected<ImageComparison, PngWriteError> compare_with_golden(
    const Golden& golden, std::span<const std::uint8_t> rendered, int tolerance,
    PngWriter& writer) {
    // The golden image's size serves for both buffers, so `rendered` must hold exactly that many
    // pixels.
    ImageComparison comparison = compare_images(rendered, golden.image.pixels, golden.image.width,
                                                golden.image.height, tolerance);
    if (comparison.differing > 0) {
        auto staged = writer.stage(golden.difference, comparison.picture, golden.image.width,
                                   golden.image.height);
        if (!staged) {
            return std::unexpected(staged.error());
        }
    }
    return comparison;
}

int finish_comparison(const Golden& golden, const ImageComparison& comparison, int tolerance) {
    if (comparison.differing == 0) {
        // A picture left by an earlier failing run would tell of differences no longer there.
        std::error_code error;
        // symlink_status does not follow a link, so a link at this path stays, as does a folder. A
        // failed removal is ignored: the images still match.
        if (fs::is_regular_file(fs::symlink_status(golden.difference, error))) {
            fs::remove(golden.difference, error);
        }
        return 0;
    }
    // Widened before multiplying, since 65536 x 65536 would wrap to 0 in 32 bits.
    const std::uint64_t pixels = std::uint64_t{golden.image.width} * golden.image.height;
    // `first` is read only past the early return, so compare_images has to set it whenever it
    // counts a differing pixel.
    const PixelDifference& first = *comparison.first;
    const PixelDifference& largest = comparison.largest;
    std::printf(
        "%s: %llu of %llu pixels %s from %s by more than %d; the first at %u,%u; the largest "
        "difference %d at %u,%u; the differences in red: %s\n",
        golden.output.c_str(), static_cast<unsigned long long>(comparison.differing),
        static_cast<unsigned long long>(pixels), comparison.differing == 1 ? "differs" : "differ",
        golden.path.c_str(), tolerance, first.x, first.y, largest.amount, largest.x, largest.y,
        golden.difference.c_str());
    return 1;
}

}  // namespace mote_tool
