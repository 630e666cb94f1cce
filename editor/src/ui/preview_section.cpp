#include "editor/src/ui/preview_section.h"

#include <imgui.h>

#include <string>
#include <string_view>

#include "editor/src/locale/locale.h"
#include "editor/src/ui/playback_controls.h"
#include "editor/src/ui/preview_display.h"
#include "editor/src/ui/widgets.h"

namespace brinmote_editor {
namespace {

void motion_combo(Editor& editor) {
    const std::string face(t(motion_key(editor.motion)));
    if (ImGui::BeginCombo("##motion", face.c_str())) {
        for (const PreviewMotion motion : preview_motions) {
            const std::string_view key = motion_key(motion);
            if (ImGui::Selectable(localised_label(key).c_str(), motion == editor.motion)) {
                editor.motion = motion;
            }
        }
        ImGui::EndCombo();
    }
}

// The preview's settings are the editor's own, never saved: they are held in their ranges, also
// when they are set from elsewhere.
void setting_slider(std::string_view key, float& value, float min, float max) {
    clamp_into_range(value, min, max);
    slider(key, value, {.drag_min = min, .drag_max = max, .valid_min = min, .valid_max = max});
}

bool is_path_motion(PreviewMotion motion) {
    return motion == PreviewMotion::Circle || motion == PreviewMotion::Line ||
           motion == PreviewMotion::Figure8;
}

}  // namespace

// Nothing here reports a change: preview settings are not part of the effect.
void preview_section(Editor& editor) {
    heading("preview");
    label("preview_hint");

    motion_combo(editor);
    // The motion as the combo box left it, so a new choice shows its slider in the same frame.
    if (editor.motion == PreviewMotion::MouseFollow) {
        setting_slider("follow_delay", editor.follow_delay, 0.01f, 1.0f);
    } else if (is_path_motion(editor.motion)) {
        setting_slider("path_speed", editor.path_speed, 0.0f, 4.0f);
    }

    setting_slider("wind_x", editor.wind[0], -8.0f, 8.0f);
    setting_slider("wind_y", editor.wind[1], -8.0f, 8.0f);
    setting_slider("wind_z", editor.wind[2], -8.0f, 8.0f);

    row_label("background");
    ImGui::SameLine();
    linear_color_button("##background", editor.background);

    checkbox("show_axes", editor.show_axes);
    preview_display_controls(editor);
    playback_settings(editor);

    // The mouse-follow camera does not orbit.
    if (editor.motion != PreviewMotion::MouseFollow) {
        label("orbit_hint");
        label("camera_hint");
        if (button("reset_view")) {
            editor.reset_view();
        }
    }
}

}  // namespace brinmote_editor
