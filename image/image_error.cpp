/*
 * Builds the English message for an image that could not be used: fixed words for the problem,
 * then the caller's name for the texture, then the detail if it is not empty.
 */
#include "image/image_error.h"

namespace image_files {

std::string_view problem_text(ImageProblem problem) {
    switch (problem) {
        case ImageProblem::not_found:
            return "texture not found";
        case ImageProblem::unreadable:
            return "texture not readable";
        case ImageProblem::not_an_image:
            return "not an image";
        case ImageProblem::truncated:
            return "truncated image";
        case ImageProblem::damaged:
            return "damaged image";
        case ImageProblem::too_large:
            return "too large";
    }
    // Each enumerator returns inside the switch, so only a value outside the enumeration gets
    // here.
    return "not an image";
}

std::string error_message(const ImageError& error, std::string_view name) {
    std::string message(problem_text(error.problem));
    message += ": ";
    message += name;
    if (!error.detail.empty()) {
        message += " (" + error.detail + ")";
    }
    return message;
}

}  // namespace image_files
