/*
 * Draws two checkboxes and a resolution combo box that write straight into the Editor, so a choice
 * takes effect at once and nothing is reported back to the caller.
 */
#include "editor/src/ui/preview_display.h"

#include <imgui.h>

#include <cfloat>
#include <string>

#include "editor/src/locale/locale.h"
#include "editor/src/ui/widgets.h"

namespace brinmote_editor {
namespace {

void resolution_combo(Editor& editor) {
    row_label("preview_resolution");
    ImGui::SameLine();
    // Read before the list is drawn, so a pick made in this frame shows on the closed box from the
    // next one.
    const std::string face(t(resolution_key(editor.resolution)));
    // The rest of the line: ImGui's default width does not count the label beside it.
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::BeginCombo("##preview_resolution", face.c_str())) {
        for (const PreviewResolution resolution : preview_resolutions) {
            const std::string_view key = resolution_key(resolution);
            if (ImGui::Selectable(localised_label(key).c_str(), resolution == editor.resolution)) {
                editor.resolution = resolution;
            }
        }
        ImGui::EndCombo();
    }
}

}  // namespace

void preview_display_controls(Editor& editor) {
    checkbox("show_grid", editor.show_grid);
    checkbox("show_outline", editor.show_outline);
    resolution_combo(editor);
}

}  // namespace brinmote_editor
