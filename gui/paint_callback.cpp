#include "gui/paint_callback.h"

#include <imgui_internal.h>

#include <cassert>
#include <deque>

namespace motestudio {
namespace {

// Entries of the current frame. Owned by the ImGui context through two hooks: cleared when the
// next frame starts (the previous frame's draw data is gone then) and deleted at shutdown.
struct FrameEntries {
    std::deque<PaintCallbackEntry> entries;  // a deque keeps addresses stable while growing
};

const ImGuiID k_hook_owner = ImHashStr("motestudio_paint_callbacks");

// Never called: its address marks the draw commands that carry a PaintCallbackEntry.
void paint_callback_marker(const ImDrawList*, const ImDrawCmd*) {
    assert(false && "paint callbacks run in the GUI renderer, not through ImGui");
}

void clear_entries(ImGuiContext*, ImGuiContextHook* hook) {
    static_cast<FrameEntries*>(hook->UserData)->entries.clear();
}

void delete_entries(ImGuiContext*, ImGuiContextHook* hook) {
    delete static_cast<FrameEntries*>(hook->UserData);
    hook->UserData = nullptr;
}

FrameEntries& frame_entries(ImGuiContext& context) {
    for (ImGuiContextHook& hook : context.Hooks) {
        if (hook.Owner == k_hook_owner && hook.Type == ImGuiContextHookType_NewFramePre) {
            return *static_cast<FrameEntries*>(hook.UserData);
        }
    }
    auto* entries = new FrameEntries;
    ImGuiContextHook hook;
    hook.Owner = k_hook_owner;
    hook.UserData = entries;
    hook.Type = ImGuiContextHookType_NewFramePre;
    hook.Callback = clear_entries;
    ImGui::AddContextHook(&context, &hook);
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = delete_entries;
    ImGui::AddContextHook(&context, &hook);
    return *entries;
}

}  // namespace

void add_paint_callback(ImDrawList* draw_list, ImVec2 min, ImVec2 max,
                        std::shared_ptr<PaintCallback> callback) {
    ImGuiContext* context = ImGui::GetCurrentContext();
    assert(context != nullptr && draw_list != nullptr && callback != nullptr);
    FrameEntries& frame = frame_entries(*context);
    frame.entries.push_back(PaintCallbackEntry{min, max, std::move(callback)});
    draw_list->AddCallback(paint_callback_marker, &frame.entries.back());
}

const PaintCallbackEntry* paint_callback_entry(const ImDrawCmd& command) {
    if (command.UserCallback != paint_callback_marker) {
        return nullptr;
    }
    return static_cast<const PaintCallbackEntry*>(command.UserCallbackData);
}

}  // namespace motestudio
