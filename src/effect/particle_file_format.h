#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "document_state/file_format.h"
#include "src/effect/layered_effect.h"
#include "src/effect/particle_effect.h"
#include "text/utf8.h"

namespace brinmote {

// Loading an effect never fails; the error type exists for the document interface only.
struct EffectLoadError {};

}  // namespace brinmote

template <>
struct document_state::FileFormat<brinmote::ParticleEffect> {
    using LoadError = brinmote::EffectLoadError;

    // Bytes that are not valid UTF-8 read as empty text, giving the default effect. The path
    // plays no part.
    static std::expected<brinmote::ParticleEffect, LoadError> load(
        std::string_view bytes, const std::filesystem::path& /*path*/) {
        return brinmote::ParticleEffect::parse(text::is_valid_utf8(bytes) ? bytes
                                                                          : std::string_view{});
    }

    static std::string store(const brinmote::ParticleEffect& effect) {
        return brinmote::to_text(effect);
    }
};

// The same for a file of several layers; a file without layers is one unnamed layer.
template <>
struct document_state::FileFormat<brinmote::LayeredEffect> {
    using LoadError = brinmote::EffectLoadError;

    static std::expected<brinmote::LayeredEffect, LoadError> load(
        std::string_view bytes, const std::filesystem::path& /*path*/) {
        return brinmote::LayeredEffect::parse(text::is_valid_utf8(bytes) ? bytes
                                                                         : std::string_view{});
    }

    static std::string store(const brinmote::LayeredEffect& effect) {
        return brinmote::to_text(effect);
    }
};
