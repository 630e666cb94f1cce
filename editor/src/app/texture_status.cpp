/*
 * Turns an image error into a status message: the kind of problem selects the text key, and the
 * texture's name plus any detail becomes the text's argument.
 */
#include "editor/src/app/texture_status.h"

#include "editor/src/app/editor.h"

namespace brinmote_editor {
namespace {

std::string_view problem_key(image_files::ImageProblem problem) {
    using image_files::ImageProblem;
    switch (problem) {
        case ImageProblem::not_found:
            return "texture_not_found";
        case ImageProblem::unreadable:
            return "texture_unreadable";
        case ImageProblem::not_an_image:
            return "texture_not_an_image";
        case ImageProblem::truncated:
            return "texture_truncated";
        case ImageProblem::damaged:
            return "texture_damaged";
        case ImageProblem::too_large:
            return "texture_too_large";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can
    // still warn about an unhandled one.
    return "texture_not_an_image";
}

}  // namespace

std::string texture_problem_text(const image_files::ImageError& error, std::string_view name) {
    std::string detail(name);
    if (!error.detail.empty()) {
        // Name "a.png" with detail "b" gives "a.png (b)".
        detail += " (" + error.detail + ")";
    }
    return status_text(problem_key(error.problem), detail);
}

}  // namespace brinmote_editor
