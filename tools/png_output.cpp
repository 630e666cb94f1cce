#include "tools/png_output.h"

#include <stdlib.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace mote_tool {
namespace {

float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

struct StbFree {
    void operator()(unsigned char* p) const { std::free(p); }
};

// Writes `bytes` to a new file at `path`; a file it created but could not finish is removed
// again. The error is the errno of the failed step.
std::expected<void, int> write_file(const std::string& path, std::span<const unsigned char> bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return std::unexpected(errno);
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    bool closed = std::fclose(file) == 0;
    if (written && !closed) {
        error = errno;
    }
    if (!written || !closed) {
        std::remove(path.c_str());
        return std::unexpected(error);
    }
    return {};
}

}  // namespace

void unpremultiply_srgb(std::span<std::uint8_t> rgba) {
    std::array<float, 256> to_linear{};
    for (int i = 0; i < 256; ++i) {
        to_linear[i] = srgb_to_linear(static_cast<float>(i) / 255.0f);
    }
    for (std::size_t at = 0; at + 3 < rgba.size(); at += 4) {
        std::uint8_t alpha = rgba[at + 3];
        if (alpha == 255) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            if (alpha == 0) {
                rgba[at + c] = 0;
                continue;
            }
            float straight = std::min(to_linear[rgba[at + c]] * 255.0f / alpha, 1.0f);
            rgba[at + c] =
                static_cast<std::uint8_t>(std::lround(linear_to_srgb(straight) * 255.0f));
        }
    }
}

std::vector<std::uint8_t> tile_frames(std::span<const std::vector<std::uint8_t>> frames,
                                      std::uint32_t width, std::uint32_t height,
                                      std::uint32_t columns, std::uint32_t rows) {
    std::size_t row_bytes = std::size_t{width} * 4;
    std::size_t sheet_row_bytes = row_bytes * columns;
    std::vector<std::uint8_t> sheet(sheet_row_bytes * height * rows, 0);
    for (std::size_t n = 0; n < frames.size() && n < std::size_t{columns} * rows; ++n) {
        std::size_t cell_x = n % columns;
        std::size_t cell_y = n / columns;
        for (std::uint32_t y = 0; y < height; ++y) {
            std::memcpy(&sheet[(cell_y * height + y) * sheet_row_bytes + cell_x * row_bytes],
                        &frames[n][y * row_bytes], row_bytes);
        }
    }
    return sheet;
}

namespace {

constexpr std::string_view k_staging_infix = ".render-";
constexpr std::size_t k_unique_length = 6;  // the XXXXXX of mkdtemp
// A render writes a frame far more often than this; an older folder is left from a dead one.
constexpr auto k_stale_after = std::chrono::minutes(1);

std::string staging_prefix(std::string_view output_name) {
    return "." + std::string(output_name) + std::string(k_staging_infix);
}

void remove_stale_folders(const std::filesystem::path& parent, std::string_view output_name) {
    std::error_code error;
    std::filesystem::directory_iterator entries(parent, error);
    if (error) {
        return;  // making our own folder reports the problem
    }
    const auto stale_before = std::filesystem::file_time_type::clock::now() - k_stale_after;
    for (const std::filesystem::directory_entry& entry : entries) {
        std::error_code ignored;
        if (!is_staging_name(entry.path().filename().string(), output_name) ||
            !entry.is_directory(ignored) || entry.is_symlink(ignored)) {
            continue;
        }
        const auto written = entry.last_write_time(ignored);
        if (!ignored && written < stale_before) {
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

}  // namespace

bool is_staging_name(std::string_view name, std::string_view output_name) {
    const std::string prefix = staging_prefix(output_name);
    return name.size() == prefix.size() + k_unique_length && name.starts_with(prefix);
}

std::expected<PngWriter, PngWriteError> PngWriter::create(const std::string& output) {
    const std::filesystem::path path(output);
    const std::filesystem::path parent =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string name = path.filename().string();
    remove_stale_folders(parent, name);
    std::string folder = (parent / (staging_prefix(name) + "XXXXXX")).string();
    if (::mkdtemp(folder.data()) == nullptr) {
        return std::unexpected(PngWriteError{output, std::strerror(errno)});
    }
    return PngWriter(std::move(folder));
}

PngWriter::PngWriter(PngWriter&& other) noexcept
    : folder_(std::exchange(other.folder_, {})),
      targets_(std::move(other.targets_)),
      staged_(std::move(other.staged_)) {}

PngWriter::~PngWriter() {
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::expected<void, PngWriteError> PngWriter::stage(const std::string& path,
                                                    std::span<const std::uint8_t> rgba,
                                                    std::uint32_t width, std::uint32_t height) {
    int length = 0;
    std::unique_ptr<unsigned char, StbFree> png(
        stbi_write_png_to_mem(rgba.data(), static_cast<int>(width * 4), static_cast<int>(width),
                              static_cast<int>(height), 4, &length));
    if (png == nullptr) {
        return std::unexpected(PngWriteError{path, "the PNG encoder failed"});
    }
    // Numbered rather than named after the output: the output's name may already be long.
    std::string temporary = folder_ + "/" + std::to_string(targets_.size()) + ".png";
    std::expected<void, int> written =
        write_file(temporary, {png.get(), static_cast<std::size_t>(length)});
    if (!written) {
        return std::unexpected(PngWriteError{path, std::strerror(written.error())});
    }
    targets_.push_back(path);
    staged_.push_back(std::move(temporary));
    return {};
}

std::expected<void, PngWriteError> PngWriter::commit() {
    for (const std::string& target : targets_) {
        std::error_code ignored;
        if (std::filesystem::is_directory(target, ignored)) {
            return std::unexpected(PngWriteError{target, std::strerror(EISDIR)});
        }
    }
    while (!staged_.empty()) {
        std::error_code error;
        std::filesystem::rename(staged_.front(), targets_.front(), error);
        if (error) {
            return std::unexpected(PngWriteError{targets_.front(), error.message()});
        }
        staged_.erase(staged_.begin());
        targets_.erase(targets_.begin());
    }
    return {};
}

}  // namespace mote_tool
