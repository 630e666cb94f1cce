#include "editor/src/ui/preview_view.h"

#include <imgui.h>

#include <array>

#include "editor/src/ui/figures_readout.h"
#include "editor/src/ui/playback_controls.h"
#include "gui/paint_callback.h"

namespace brinmote_editor {

std::optional<ScreenRect> preview_view(Preview& preview, Editor& editor, float frame_time,
                                       std::chrono::steady_clock::time_point frame_start) {
    preview.judge_resolution(editor, frame_time, frame_start);
    const ImVec2 space = ImGui::GetContentRegionAvail();
    if (space.x < 1.0f || space.y < 1.0f) {
        return std::nullopt;  // no room: the preview pauses for this frame
    }
    ImGui::InvisibleButton("preview", space,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImGuiIO& io = ImGui::GetIO();
    const float scale = io.DisplayFramebufferScale.x;

    PreviewInput input;
    input.size = pixel_size(max.x - min.x, max.y - min.y, scale);
    input.points_high = max.y - min.y;
    input.frame_time = frame_time;
    const std::array<float, 2> delta{io.MouseDelta.x, io.MouseDelta.y};
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        (io.KeyShift ? input.pan : input.drag) = delta;
    }
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Middle)) {
        input.pan = delta;
    }
    if (ImGui::IsItemHovered()) {
        input.wheel = io.MouseWheel;
    }
    // A press, a release, a held control or text on its way, anywhere but on the preview: the
    // frames answering it do not wait for a slow preview.
    const bool on_preview = ImGui::IsItemActive() || ImGui::IsItemHovered();
    bool pressing = false;
    for (int button = 0; button < IM_ARRAYSIZE(io.MouseDown); ++button) {
        pressing = pressing || io.MouseDown[button] || io.MouseReleased[button];
    }
    for (int key = 0; key < IM_ARRAYSIZE(io.KeysDown); ++key) {
        pressing = pressing || io.KeysDown[key];
    }
    input.busy =
        (!on_preview && (pressing || ImGui::IsAnyItemActive())) || io.InputQueueCharacters.Size > 0;
    if (ImGui::IsItemHovered() && ImGui::IsMousePosValid()) {
        input.hover =
            std::array<float, 2>{(io.MousePos.x - min.x) * scale, (io.MousePos.y - min.y) * scale};
    }

    preview.frame(editor, input);
    if (auto image = preview.image()) {
        motestudio::add_paint_callback(ImGui::GetWindowDrawList(), min, max, std::move(image));
    }
    // The bar first, so that the readout shows a click on it in the same frame. Top left,
    // clear of the axes in the top-right corner and of the panel's reopen button.
    const float bar_inset = editor.show_controls ? 8.0f : 48.0f;
    playback_overlay(editor.playback, ImVec2(min.x + bar_inset, min.y + 8.0f));
    if (editor.show_figures) {
        figures_overlay(preview.figures(editor), max);
    }
    return ScreenRect{min, max};
}

}  // namespace brinmote_editor
