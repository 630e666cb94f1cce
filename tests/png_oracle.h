#pragma once
// stb_image's own PNG decoding, the one textures went through before our decoder: the tests
// compare our pixels and reasons with it byte for byte. Include in one test source only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/format_checks.h"

#include "image/stb_image_static.h"

namespace png_oracle {

// What stb_image makes of a whole PNG in memory: its RGBA pixels, or the reason it refuses it
// ("unknown image type" when it refuses the header, as the image module asks it first).
struct Outcome {
    std::vector<std::uint8_t> pixels;
    std::optional<std::string> refusal;
};

inline Outcome stb_decode(const std::vector<std::uint8_t>& bytes) {
    // Without empty data chunks, as the image module handed PNGs to stb_image: it copies an
    // empty one to a null pointer.
    const auto cleaned = image_files::png_without_empty_data(bytes);
    const std::vector<std::uint8_t>& file = cleaned ? *cleaned : bytes;
    int width = 0;
    int height = 0;
    int channels = 0;
    const int size = static_cast<int>(file.size());
    if (stbi_info_from_memory(file.data(), size, &width, &height, &channels) == 0) {
        return {{}, std::string("unknown image type")};
    }
    stbi_uc* pixels = stbi_load_from_memory(file.data(), size, &width, &height, &channels, 4);
    if (pixels == nullptr) {
        return {{}, std::string(stbi_failure_reason())};
    }
    Outcome outcome{{pixels, pixels + std::size_t(width) * std::size_t(height) * 4}, std::nullopt};
    stbi_image_free(pixels);
    return outcome;
}

}  // namespace png_oracle
