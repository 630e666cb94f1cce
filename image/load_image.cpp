/*
 * Reads an image file whole and decodes it, with failures of either step reported as an
 * ImageError. load_image_file translates the reader's error code, or passes the bytes to
 * decode_image, which turns the decoder's variant into an expected.
 */
#include "image/load_image.h"

#include <cerrno>
#include <string>
#include <utility>
#include <variant>

#include "document_state/file_error.h"
#include "document_state/file_io.h"
#include "image/decode_image.h"

namespace image_files {

std::expected<RgbaImage, ImageError> decode_image(std::span<const std::uint8_t> bytes) {
    auto decoded = decode_rgba(bytes);
    if (auto* error = std::get_if<ImageError>(&decoded)) {
        return std::unexpected(std::move(*error));
    }
    // The variant is a named object, so without the move its pixels would be copied.
    return std::move(std::get<RgbaImage>(decoded));
}

std::expected<RgbaImage, ImageError> load_image_file(const std::filesystem::path& path) {
    auto bytes = document_state::read_file(path);
    if (!bytes) {
        const std::error_code code = bytes.error();
        if (code == std::errc::no_such_file_or_directory) {
            return std::unexpected(ImageError{ImageProblem::not_found, ""});
        }
        if (code == document_state::FileError::too_large) {
            return std::unexpected(ImageError{ImageProblem::too_large, "file over 64 MiB"});
        }
        // A code without a problem of its own keeps its message as the detail.
        return std::unexpected(ImageError{ImageProblem::unreadable, code.message()});
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    return decode_image({data, bytes->size()});
}

}  // namespace image_files
