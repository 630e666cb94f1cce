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

// Why a file cannot be loaded as one emitter: it holds layers, which would be lost on saving.
struct EffectLoadError {
    std::string reason;

    const std::string& text() const { return reason; }
};

}  // namespace brinmote

template <>
struct document_state::FileFormat<brinmote::ParticleEffect> {
    using LoadError = brinmote::EffectLoadError;

    // Bytes that are not valid UTF-8 read as empty text, giving the default effect. A file of
    // layers is refused: one emitter holds only its first layer, and saving it would lose the
    // rest. The path plays no part.
    static std::expected<brinmote::ParticleEffect, LoadError> load(
        std::string_view bytes, const std::filesystem::path& /*path*/) {
        const std::string_view text = text::is_valid_utf8(bytes) ? bytes : std::string_view{};
        brinmote::LayeredEffect layered = brinmote::LayeredEffect::parse(text);
        if (!brinmote::is_lone_layer(layered)) {
            return std::unexpected(LoadError{
                "an effect of layers (" + std::to_string(layered.layers.size()) +
                "), which only mote edits so far ('mote split' writes one file per layer)"});
        }
        return std::move(layered.layers.front().emitter);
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
