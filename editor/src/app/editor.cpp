#include "editor/src/app/editor.h"

#include <filesystem>
#include <utility>

#include "editor/src/locale/locale.h"

namespace brinmote_editor {

std::string_view motion_key(PreviewMotion motion) {
    switch (motion) {
        case PreviewMotion::Static:
            return "motion_static";
        case PreviewMotion::Circle:
            return "motion_circle";
        case PreviewMotion::Line:
            return "motion_line";
        case PreviewMotion::Figure8:
            return "motion_figure8";
        case PreviewMotion::MouseFollow:
            return "motion_mouse_follow";
    }
    return "motion_static";
}

brinmote::ParticleEffect default_effect() {
    // Start from what empty text reads as, so every field not set here keeps the reader's
    // fallback.
    brinmote::ParticleEffect effect = brinmote::ParticleEffect::parse("");
    effect.texture = "circle";
    effect.blend = brinmote::BlendMode::Additive;
    effect.looping = true;
    effect.rate = 80.0f;
    effect.shape.value = brinmote::EmitterShape::Cone{.radius = 0.1f, .angle = 28.0f};
    effect.lifetime_min = 0.6f;
    effect.lifetime_max = 1.0f;
    effect.speed_min = 2.0f;
    effect.speed_max = 3.5f;
    effect.spin_min = -2.0f;
    effect.spin_max = 2.0f;
    effect.gravity = {0.0f, -2.0f, 0.0f};
    effect.drag = 0.1f;
    effect.size = brinmote::Curve::linear(0.3f, 0.0f);
    effect.color = brinmote::Gradient::linear({1.0f, 0.85f, 0.4f, 1.0f}, {1.0f, 0.3f, 0.1f, 0.0f});
    return effect;
}

std::string status_text(std::string_view key, std::string_view detail) {
    std::string text(t(key));
    text += ": ";
    text += detail;
    return text;
}

void Editor::load() {
    auto opened = EffectDocument::open(std::filesystem::path(path));
    if (!opened) {
        status = status_text("status_load_failed", opened.error().text());
        return;
    }
    document = std::move(*opened);
    effect_changed = true;
    status = status_text("status_loaded", path);
}

void Editor::save() {
    auto saved = document.save_as(std::filesystem::path(path));
    if (!saved) {
        status = status_text("status_save_failed", saved.error().text());
        return;
    }
    status = status_text("status_saved", path);
    // The file holds the new text either way, but the user should know what is missing.
    for (const auto& [key, problem] : {std::pair{"status_no_backup", &saved->no_backup},
                                       std::pair{"status_not_flushed", &saved->not_flushed}}) {
        if (*problem) {
            status += " (" + status_text(key, **problem) + ")";
        }
    }
}

void Editor::reset_view() {
    yaw = initial_yaw;
    pitch = initial_pitch;
}

}  // namespace brinmote_editor
