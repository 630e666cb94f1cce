#include "tools/png_output.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "document_state/file_io.h"
#include "math/srgb.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace mote_tool {
namespace {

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
        to_linear[i] = srgb::decode(static_cast<float>(i) / 255.0f);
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
            rgba[at + c] = static_cast<std::uint8_t>(std::lround(srgb::encode(straight) * 255.0f));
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

std::string staging_prefix(std::string_view output_name) {
    return "." + std::string(output_name) + std::string(k_staging_infix);
}

// A render holds a lock on its staging folder for as long as it runs; the kernel drops it when
// the process ends, however it ends. A folder whose lock can be taken belongs to no running
// render, whatever its age, and unlike a recorded process number the lock cannot be mistaken
// for a later process that got the same number, nor for a process of another container.
bool lock_folder(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Removes the staging folders of `output_name` that no running render holds. Only our own
// folders: another user's is not ours to judge.
void remove_stale_folders(const std::filesystem::path& parent, std::string_view output_name) {
    std::error_code error;
    std::filesystem::directory_iterator entries(parent, error);
    if (error) {
        return;  // making our own folder reports the problem
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        if (!is_staging_name(entry.path().filename().string(), output_name)) {
            continue;
        }
        const int fd =
            ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;  // not a folder, or not ours to open
        }
        struct stat status {};
        if (::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && lock_folder(fd)) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
        ::close(fd);
    }
}

// Where `target` is written: where a symbolic link leads, as every save writes, and only a
// regular file or a new one.
std::expected<std::string, PngWriteError> resolve_output(const std::string& target) {
    const auto resolved = document_state::write_target(target);
    if (!resolved) {
        return std::unexpected(PngWriteError{target, resolved.error().message()});
    }
    struct stat status {};
    if (::stat(resolved->c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return std::unexpected(PngWriteError{target, std::strerror(EISDIR)});
        }
        if (!S_ISREG(status.st_mode)) {
            return std::unexpected(PngWriteError{
                target, make_error_code(document_state::FileError::not_regular_file).message()});
        }
    }
    return resolved->string();
}

// Moves a staged file to `destination`; across file systems (a link that leads elsewhere) its
// bytes are written there atomically instead.
std::expected<void, std::string> move_into_place(const std::string& staged,
                                                 const std::string& destination) {
    if (::rename(staged.c_str(), destination.c_str()) == 0) {
        return {};
    }
    if (errno != EXDEV) {
        return std::unexpected(std::string(std::strerror(errno)));
    }
    const auto bytes = document_state::read_file(staged);
    if (!bytes) {
        return std::unexpected(bytes.error().message());
    }
    const auto written = document_state::write_atomic(destination, *bytes);
    if (!written) {
        return std::unexpected(written.error().message());
    }
    (void)::unlink(staged.c_str());
    return {};
}

}  // namespace

bool is_staging_name(std::string_view name, std::string_view output_name) {
    const std::string prefix = staging_prefix(output_name);
    return name.size() == prefix.size() + k_unique_length && name.starts_with(prefix);
}

std::optional<PngWriteError> check_output(const std::string& target) {
    const auto resolved = resolve_output(target);
    return resolved ? std::nullopt : std::optional(resolved.error());
}

std::expected<PngWriter, PngWriteError> PngWriter::create(const std::string& output) {
    const std::filesystem::path path(output);
    const std::filesystem::path parent =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string name = path.filename().string();
    remove_stale_folders(parent, name);
    // Another render of the same output may sweep our folder between its making and its
    // locking: then it is gone, and another is made.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string folder = (parent / (staging_prefix(name) + "XXXXXX")).string();
        if (::mkdtemp(folder.data()) == nullptr) {
            return std::unexpected(PngWriteError{output, std::strerror(errno)});
        }
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat held {};
        struct stat named {};
        if (lock_folder(fd) && ::fstat(fd, &held) == 0 && ::stat(folder.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return PngWriter(std::move(folder), fd);
        }
        ::close(fd);
    }
    return std::unexpected(PngWriteError{output, "another render keeps removing its folder"});
}

PngWriter::PngWriter(std::string folder, int folder_fd)
    : folder_(std::move(folder)),
      folder_fd_(folder_fd),
      signals_(std::make_unique<StagingSignalGuard>(folder_, folder_fd)) {}

PngWriter::PngWriter(PngWriter&& other) noexcept
    : folder_(std::exchange(other.folder_, {})),
      folder_fd_(std::exchange(other.folder_fd_, -1)),
      signals_(std::move(other.signals_)),
      targets_(std::move(other.targets_)),
      staged_(std::move(other.staged_)) {}

PngWriter::~PngWriter() {
    signals_.reset();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    if (folder_fd_ >= 0) {
        ::close(folder_fd_);  // and with it the lock, once the folder is gone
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
    const std::size_t number = targets_.size();
    std::string temporary = folder_ + "/" + std::to_string(number) + ".png";
    if (signals_) {
        signals_->set_staged(number + 1);
    }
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
    // Every target is checked before the first one moves: all or nothing.
    std::vector<std::string> destinations;
    destinations.reserve(targets_.size());
    for (const std::string& target : targets_) {
        auto resolved = resolve_output(target);
        if (!resolved) {
            return std::unexpected(resolved.error());
        }
        destinations.push_back(std::move(*resolved));
    }
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        if (auto moved = move_into_place(staged_[i], destinations[i]); !moved) {
            staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
            targets_.erase(targets_.begin(), targets_.begin() + static_cast<std::ptrdiff_t>(i));
            return std::unexpected(PngWriteError{targets_.front(), moved.error()});
        }
    }
    staged_.clear();
    targets_.clear();
    return {};
}

}  // namespace mote_tool
