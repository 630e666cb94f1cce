#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace image_files {

// Why an image file cannot be used.
enum class ImageProblem : std::uint8_t {
    not_found,     // no file at the path
    unreadable,    // the file exists but cannot be read (permissions, a folder, a FIFO)
    not_an_image,  // no PNG, JPEG or TGA
    truncated,     // the data ends before the image does
    damaged,       // a PNG, JPEG or TGA whose data the decoder refuses
    too_large,     // more pixels than the limits allow
};

struct ImageError {
    ImageProblem problem = ImageProblem::not_an_image;
    // What the problem alone does not say: the pixel size of a file that is too large, the
    // operating system's reason or the decoder's. May be empty.
    std::string detail;

    friend bool operator==(const ImageError&, const ImageError&) = default;
};

// The English words for `problem`: "texture not found", "not an image" ...
std::string_view problem_text(ImageProblem problem);

// The English message about texture `name`: "texture not found: smoke.png", with the detail in
// parentheses after the name when there is one.
std::string error_message(const ImageError& error, std::string_view name);

}  // namespace image_files
